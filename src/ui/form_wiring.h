// Connects the front end's events to the bridge core's handlers (the
// window's in window_wiring.h). Every call
// into the core goes through the top-level handler (top_level_handler.h), as
// a Qt slot must not let an error escape.
#pragma once

#include <functional>

#include "bridge/form1.h"
#include "bridge/monitor_status.h"
#include "ui/headless_ui.h"
#include "ui/monitor_timers.h"

namespace veltrix::ui {

// Runs after every timer handler, errors or not (the status file's update).
using AfterTimer = std::function<void()>;

// Timer 1 → Timer1Timer, timer 2 → Timer2Timer; errors shown through `ui`.
void WireTimers(MonitorTimers& timers, MonitorUi& ui, TForm1& form, const AfterTimer& after_timer = {});
void WireHeadless(HeadlessUi& ui, TForm1& form, MonitorUi* errors_ui = nullptr,
                  const AfterTimer& after_timer = {});

// A stop asked for by SIGINT or SIGTERM: "Fechar", logged as "Encerrado
// pelo sistema" when it is carried out (nothing pending); refused as
// "Fechar" is otherwise.
void StopBySignal(MonitorUi& ui, TForm1& form);

// What follows every timer run: the status file written, the window's
// status strip set, and a stop by signal that was refused carried out once
// nothing is pending any more (`stop_requested` is set by the caller when
// the signal came).
AfterTimer StatusAfterTimer(MonitorStatus& status, TForm1& form, MonitorUi& ui, const bool& stop_requested);

}  // namespace veltrix::ui
