/*
 * Routes the two timers and signal stops to TForm1's handlers through RunHandled, so errors reach
 * the given front end. StatusAfterTimer's hook captures references, so the status, form, ui and
 * flag must outlive the timers.
 */
#include "ui/form_wiring.h"

#include "ui/top_level_handler.h"

namespace veltrix::ui {

void WireTimers(MonitorTimers& timers, MonitorUi& ui, TForm1& form, const AfterTimer& after_timer) {
  timers.OnTimer1Timer = [&ui, &form, after_timer] {
    RunHandled(ui, [&form] { form.Timer1Timer(); });
    // Runs even after a failed handler, since RunHandled has already dealt with the error.
    if (after_timer) after_timer();
  };
  timers.OnTimer2Timer = [&ui, &form, after_timer] {
    RunHandled(ui, [&form] { form.Timer2Timer(); });
    if (after_timer) after_timer();
  };
}

void WireHeadless(HeadlessUi& ui, TForm1& form, MonitorUi* errors_ui, const AfterTimer& after_timer) {
  WireTimers(ui.Timers(), errors_ui ? *errors_ui : ui, form, after_timer);
}

void StopBySignal(MonitorUi& ui, TForm1& form) {
  RunHandled(ui, [&ui, &form] {
    // Logged only when nothing is pending, that is, when Button1Click will really close.
    if (!form.State().Pending()) ui.AppendLog("Encerrado pelo sistema");
    form.Button1Click();
  });
}

AfterTimer StatusAfterTimer(MonitorStatus& status, TForm1& form, MonitorUi& ui, const bool& stop_requested) {
  return [&status, &form, &ui, &stop_requested] {
    status.NoteTick();
    status.Write(form.State());
    ui.SetStatusStrip(status.StripText(form.State()));
    // Retries a refused signal stop after each tick until nothing is pending.
    if (stop_requested && !form.State().Pending()) StopBySignal(ui, form);
  };
}

}  // namespace veltrix::ui
