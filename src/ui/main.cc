// veltrix-monitor-gui: the monitor in its window with the tray icon, or
// headless where no display can be reached. See monitor_main.h.
#include <QApplication>

#include <iostream>
#include <string>
#include <vector>

#include "bridge/form1.h"
#include "ui/form_wiring.h"
#include "ui/monitor_main.h"
#include "ui/monitor_window.h"
#include "ui/status_ui.h"
#include "ui/window_wiring.h"

namespace {

int RunWindow(int& argc, char** argv, const std::vector<std::string>& args, const std::string& demo_line,
              veltrix::MonitorStatus& monitor_status, bool& stop_requested) {
  QApplication app(argc, argv);
  // The window lives hidden in the tray most of the time: closing a
  // message box then must not end the program.
  QApplication::setQuitOnLastWindowClosed(false);
  veltrix::ui::MonitorWindow window("Veltrix Monitor");
  veltrix::ui::StatusTrackingUi ui(window, monitor_status);
  veltrix::TForm1 form(ui, args);
  veltrix::ui::WireWindow(window, form, &ui, veltrix::ui::StatusAfterTimer(monitor_status, form, ui, stop_requested));
  if (!demo_line.empty()) std::cout << demo_line << std::endl;
  return veltrix::ui::RunBridge(ui, form, demo_line, stop_requested, [&window] { window.ShowWindow(); },
                                [&window] { return window.TerminateRequested(); });
}

}  // namespace

int main(int argc, char** argv) { return veltrix::ui::MonitorMain(argc, argv, RunWindow); }
