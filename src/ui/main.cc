// veltrix-monitor [DATA_DIR] [DATABASE] [MODE] [--headless] [--log-times]
//                 [--status-file PATH] | --version | --help
//
// Without positional arguments the bridge runs on a demo made afresh under
// ./veltrix-demo. Without a display (or with --headless) it runs without
// widgets and writes its log to standard output; SIGINT and SIGTERM then act
// as "Fechar".
#include <QApplication>
#include <QCoreApplication>

#include <exception>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "demo/demo_data.h"
#include "pos/fb_client.h"
#include "bridge/form1.h"
#include "bridge/monitor_status.h"
#include "ui/command_line.h"
#include "ui/display_probe.h"
#include "ui/form_wiring.h"
#include "ui/headless_ui.h"
#include "ui/monitor_window.h"
#include "ui/signal_stop.h"
#include "ui/status_ui.h"
#include "ui/top_level_handler.h"

namespace {

using veltrix::MonitorTimer;
using veltrix::MonitorUi;
using veltrix::TForm1;

constexpr const char* kApplicationTitle = "Veltrix Monitor";

// The point-of-sale schema for the demo: installed beside the program
// (<prefix>/share/veltrix-monitor/pos.sql), else the source tree's.
std::string SchemaPath(const char* argv0) {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::canonical("/proc/self/exe", error);
  const std::filesystem::path program = error ? std::filesystem::path(argv0) : self;
  const std::filesystem::path installed = program.parent_path().parent_path() / "share/veltrix-monitor/pos.sql";
  if (std::filesystem::exists(installed, error)) return installed.string();
  return VELTRIX_SCHEMA_PATH;
}

// FormCreate, the start timer and the event loop, on whichever front end.
// SIGINT and SIGTERM reach "Fechar" through the loop, also when the
// database client library caught them.
// A stop by signal that "Fechar" refused (sales or write-downs pending) is
// remembered: the program ends after the first timer run that leaves
// nothing pending, so that a service manager's stop completes on its own
// once the work is done (whatever is still pending at a hard kill is in
// the transfer journal).
int RunBridge(QCoreApplication& app, MonitorUi& ui, TForm1& form, const std::string& demo_line, bool& stop_requested,
              const std::function<void()>& show_window, const std::function<bool()>& terminated) {
  veltrix::ui::SignalStop stop;
  stop.OnStop = [&ui, &form, &stop_requested] {
    stop_requested = true;
    veltrix::ui::StopBySignal(ui, form);
  };
  if (!demo_line.empty()) ui.AppendLog(demo_line);
  veltrix::ui::RunHandled(ui, [&form] { form.FormCreate(); });
  show_window();
  ui.SetTimerEnabled(MonitorTimer::kStart, true);
  if (terminated()) return 0;
  return app.exec();
}

}  // namespace

int main(int argc, char** argv) {
  veltrix::ui::SignalStop::HoldSignals();
  try {
    veltrix::KeepClientFromSignals(&veltrix::ui::SignalStop::Notify);
    veltrix::ui::CommandLine line = veltrix::ui::ParseCommandLine(argc, argv);
    if (!line.error.empty()) {
      std::cerr << "veltrix-monitor: " << line.error << "\n" << veltrix::ui::HelpText();
      return 2;
    }
    if (line.help) {
      std::cout << veltrix::ui::HelpText();
      return 0;
    }
    if (line.version) {
      std::cout << "veltrix-monitor " << VELTRIX_VERSION << std::endl;
      return 0;
    }
    std::string demo_line;
    if (line.args.empty()) {
      const std::string base = (std::filesystem::current_path() / "veltrix-demo").string();
      try {
        const veltrix::DemoPaths demo = veltrix::CreateDemo(base, SchemaPath(argv[0]));
        line.args = {demo.data_directory, demo.database};
        demo_line = "Demo: " + base;
      } catch (const std::exception& e) {
        std::cerr << "veltrix-monitor: " << e.what() << std::endl;
        return 1;
      }
    }

    // The bridge (and with it every connection) is gone before the client
    // library is shut down, and the library before the process exits.
    int status = 0;
    // Every log line passes the status on its way to the screen; the file
    // is written after every timer run.
    veltrix::MonitorStatus monitor_status(line.status_file);
    bool stop_requested = false;
    // A display that cannot be reached would make the widget application
    // abort: the monitor then runs as on a server, and says why.
    std::string no_display;
    const bool headless =
        line.headless || !veltrix::ui::DisplayConfigured() || !veltrix::ui::DisplayReachable(no_display);
    if (headless) {
      QCoreApplication app(argc, argv);
      veltrix::ui::HeadlessUi screen(std::cout, kApplicationTitle,
                                     line.log_times || !veltrix::ui::StdoutIsJournal());
      veltrix::ui::StatusTrackingUi ui(screen, monitor_status);
      if (!no_display.empty()) ui.AppendLog("Erro: " + no_display + "; executando sem janela");
      TForm1 form(ui, line.args);
      veltrix::ui::WireHeadless(screen, form, &ui, veltrix::ui::StatusAfterTimer(monitor_status, form, ui, stop_requested));
      status = RunBridge(app, ui, form, demo_line, stop_requested, [] {}, [&screen] { return screen.TerminateRequested(); });
    } else {
      QApplication app(argc, argv);
      // The window lives hidden in the tray most of the time: closing a
      // message box then must not end the program.
      QApplication::setQuitOnLastWindowClosed(false);
      veltrix::ui::MonitorWindow window(kApplicationTitle);
      veltrix::ui::StatusTrackingUi ui(window, monitor_status);
      TForm1 form(ui, line.args);
      veltrix::ui::WireWindow(window, form, &ui, veltrix::ui::StatusAfterTimer(monitor_status, form, ui, stop_requested));
      if (!demo_line.empty()) std::cout << demo_line << std::endl;
      status = RunBridge(app, ui, form, demo_line, stop_requested, [&window] { window.ShowWindow(); },
                         [&window] { return window.TerminateRequested(); });
    }
    veltrix::ShutDownClient();
    return status;
  } catch (const std::exception& e) {
    std::cerr << "veltrix-monitor: " << e.what() << std::endl;
    return 1;
  }
}
