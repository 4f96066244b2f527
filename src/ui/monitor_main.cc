#include "ui/monitor_main.h"

#include <QCoreApplication>

#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "demo/demo_data.h"
#include "pos/fb_client.h"
#include "ui/command_line.h"
#include "ui/display_probe.h"
#include "ui/form_wiring.h"
#include "ui/headless_ui.h"
#include "ui/signal_stop.h"
#include "ui/status_ui.h"
#include "ui/top_level_handler.h"

namespace veltrix::ui {

namespace {

constexpr const char* kApplicationTitle = "Veltrix Monitor";

// "--config PATH" of the command line, for RunBridge: the window build
// creates its bridge on the positional arguments alone.
std::string index_config_path;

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

}  // namespace

int RunBridge(MonitorUi& ui, TForm1& form, const std::string& demo_line, bool& stop_requested,
              const std::function<void()>& show_window, const std::function<bool()>& terminated) {
  SignalStop stop;
  stop.OnStop = [&ui, &form, &stop_requested] {
    stop_requested = true;
    StopBySignal(ui, form);
  };
  if (!demo_line.empty()) ui.AppendLog(demo_line);
  form.SetIndexConfigPath(index_config_path);
  RunHandled(ui, [&form] { form.FormCreate(); });
  show_window();
  ui.SetTimerEnabled(MonitorTimer::kStart, true);
  if (terminated()) return 0;
  return QCoreApplication::exec();
}

int MonitorMain(int argc, char** argv, const WindowRun& window) {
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
    index_config_path = line.config_file;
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
    const bool headless = !window || line.headless || !veltrix::ui::DisplayConfigured() ||
                          !veltrix::ui::DisplayReachable(no_display);
    if (headless) {
      QCoreApplication app(argc, argv);
      veltrix::ui::HeadlessUi screen(std::cout, kApplicationTitle,
                                     line.log_times || !veltrix::ui::StdoutIsJournal());
      veltrix::ui::StatusTrackingUi ui(screen, monitor_status);
      if (!no_display.empty()) ui.AppendLog("Erro: " + no_display + "; executando sem janela");
      TForm1 form(ui, line.args);
      veltrix::ui::WireHeadless(screen, form, &ui,
                                veltrix::ui::StatusAfterTimer(monitor_status, form, ui, stop_requested));
      status = RunBridge(ui, form, demo_line, stop_requested, [] {}, [&screen] { return screen.TerminateRequested(); });
    } else {
      status = window(argc, argv, line.args, demo_line, monitor_status, stop_requested);
    }
    veltrix::ShutDownClient();
    return status;
  } catch (const std::exception& e) {
    std::cerr << "veltrix-monitor: " << e.what() << std::endl;
    return 1;
  }
}

}  // namespace veltrix::ui
