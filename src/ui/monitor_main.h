// The monitor program's body, shared by its two builds: veltrix-monitor
// (headless only, Qt Core alone, for servers) and veltrix-monitor-gui (the
// window and tray icon, running headless when no display can be reached).
//
//   PROGRAM [DATA_DIR] [DATABASE] [MODE] [--headless] [--log-times]
//           [--status-file PATH] | --version | --help
//
// Without positional arguments the bridge runs on a demo made afresh under
// ./veltrix-demo. SIGINT and SIGTERM act as "Fechar".
#pragma once

#include <functional>
#include <string>

#include "bridge/form1.h"
#include "bridge/monitor_status.h"

namespace veltrix::ui {

// What the window build adds: runs the bridge in a window on the given
// arguments and answers the exit status. `demo_line` is logged first when
// not empty; `stop_requested` is shared with the status updates after each
// timer run.
using WindowRun = std::function<int(int& argc, char** argv, const std::vector<std::string>& args,
                                    const std::string& demo_line, MonitorStatus& status, bool& stop_requested)>;

// FormCreate, the start timer and the event loop of `app`, on whichever
// front end: SIGINT and SIGTERM reach "Fechar" through the loop. A stop by
// signal that "Fechar" refused (sales or write-downs pending) is remembered
// in `stop_requested`, and carried out after the first timer run that
// leaves nothing pending (whatever is still pending at a hard kill is in
// the transfer journal).
int RunBridge(MonitorUi& ui, TForm1& form, const std::string& demo_line, bool& stop_requested,
              const std::function<void()>& show_window, const std::function<bool()>& terminated);

// The whole program; `window` is empty in the headless build.
int MonitorMain(int argc, char** argv, const WindowRun& window);

}  // namespace veltrix::ui
