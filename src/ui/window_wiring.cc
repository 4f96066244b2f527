/*
 * Sets each window callback to the matching TForm1 handler inside RunHandled, so errors from any
 * handler appear through one MonitorUi.
 */
#include "ui/window_wiring.h"

#include "ui/top_level_handler.h"

namespace veltrix::ui {

void WireWindow(MonitorWindow& window, TForm1& form, MonitorUi* errors_ui, const AfterTimer& after_timer) {
  // Captured by reference: the window, the form and errors_ui must outlive the window's callbacks.
  MonitorUi& ui = errors_ui ? *errors_ui : window;
  WireTimers(window.Timers(), ui, form, after_timer);
  window.OnButtonAtuClick = [&ui, &form] { RunHandled(ui, [&form] { form.ButtonAtuClick(); }); };
  window.OnButton1Click = [&ui, &form] { RunHandled(ui, [&form] { form.Button1Click(); }); };
  window.OnFormClick = [&ui, &form] { RunHandled(ui, [&form] { form.FormClick(); }); };
  window.OnTrayIconMessage = [&ui, &form](int message) {
    RunHandled(ui, [&form, message] { form.TrayIconMessage(message); });
  };
}

}  // namespace veltrix::ui
