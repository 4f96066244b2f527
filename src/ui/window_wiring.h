// Connects the monitor window's events to the bridge core's handlers.
#pragma once

#include "bridge/form1.h"
#include "ui/form_wiring.h"
#include "ui/monitor_window.h"

namespace veltrix::ui {

// The timers, "Atualizar" → ButtonAtuClick, "Fechar" → Button1Click, a click
// on the window or the log → FormClick, the tray icon → TrayIconMessage.
// Errors are shown through `errors_ui` when given, else the window.
void WireWindow(MonitorWindow& window, TForm1& form, MonitorUi* errors_ui = nullptr,
                const AfterTimer& after_timer = {});

}  // namespace veltrix::ui
