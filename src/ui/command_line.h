// The monitor's command line and the choice between window and headless run:
//   veltrix-monitor [DATA_DIR] [DATABASE] [MODE] [--headless] [--log-times]
//                   [--status-file PATH] [--config PATH] | --version | --help
#pragma once

#include <string>
#include <vector>

namespace veltrix::ui {

inline constexpr const char* kHeadlessOption = "--headless";

struct CommandLine {
  // The positional arguments, in order, handed to the bridge core.
  std::vector<std::string> args;
  // "--headless" was given (anywhere on the line).
  bool headless = false;
  // "--log-times": headless log lines carry the local date and time even
  // when standard output is the systemd journal (which stamps them itself).
  bool log_times = false;
  // "--status-file PATH": where the one-line status goes; empty for none.
  std::string status_file;
  // "--config PATH": the legacy indexes' configuration; empty for
  // veltrix.ini in the data directory.
  std::string config_file;
  bool version = false;  // "--version"
  bool help = false;     // "--help"
  // An option the monitor does not know, --status-file or --config without a path, or a
  // mode word the bridge does not know.
  std::string error;
};

CommandLine ParseCommandLine(int argc, const char* const* argv);

// What --help prints.
std::string HelpText();

// Whether a display server is named in the environment (DISPLAY or
// WAYLAND_DISPLAY), or a Qt platform chosen explicitly (QT_QPA_PLATFORM, for
// example "offscreen"). Checked before any application object exists, since
// a widget application that finds no display aborts the process.
bool DisplayConfigured();

// Whether standard output is the systemd journal (JOURNAL_STREAM names its
// device and inode), which stamps every line with its own time.
bool StdoutIsJournal();

}  // namespace veltrix::ui
