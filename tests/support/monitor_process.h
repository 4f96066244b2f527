// veltrix-monitor started as a real child process: its standard output read
// line by line with deadlines (a hung monitor fails the test instead of
// hanging it), signals sent to it, its exit status collected.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace veltrix_test {

class MonitorProcess {
 public:
  // Starts the monitor with `args`; with `without_display` the child gets an
  // environment without DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM.
  MonitorProcess(const std::vector<std::string>& args, bool without_display);
  // The same with another build of the monitor (MonitorGuiProgram()).
  MonitorProcess(const std::string& program, const std::vector<std::string>& args, bool without_display);
  // Kills the child when it is still running, and reaps it.
  ~MonitorProcess();
  MonitorProcess(const MonitorProcess&) = delete;
  MonitorProcess& operator=(const MonitorProcess&) = delete;

  // The next line without its newline; nullopt when none arrives in time or
  // the output has ended.
  std::optional<std::string> ReadLine(std::chrono::milliseconds timeout);
  // Reads until a line equal to `line` arrives; false when it does not in time.
  bool WaitForLine(const std::string& line, std::chrono::milliseconds timeout);
  // Every line read so far, without the date and time the headless
  // monitor puts before each line (ReadLine answers them so too).
  const std::vector<std::string>& Output() const { return output_; }
  // The same lines as the monitor wrote them.
  const std::vector<std::string>& RawOutput() const { return raw_output_; }

  void Signal(int signal_number);
  // Its exit status; -1 when it did not exit normally within `timeout`.
  int Wait(std::chrono::milliseconds timeout);

 private:
  int pid_ = -1;
  int out_ = -1;
  std::string pending_;
  std::vector<std::string> output_;
  std::vector<std::string> raw_output_;
};

// Whether a log line starts with the local date and time
// ("2026-12-12 15:40:02 "); the line without them.
bool HasTimeStamp(const std::string& line);
std::string WithoutTimeStamp(const std::string& line);

// Path of the monitor built beside the tests: the headless build, and the
// build with the window.
std::string MonitorProgram();
std::string MonitorGuiProgram();

}  // namespace veltrix_test
