/*
 * Runs the monitor as a child whose standard output comes back through a pipe, and reads that
 * output line by line under deadlines. The constructor copies the parent's environment, optionally
 * without the display variables, and starts the child. ReadLine buffers raw bytes in pending_ and
 * hands out one complete line at a time. Each line is recorded in RawOutput as written and in
 * Output with any leading timestamp removed. WaitForLine and Wait are built on ReadLine, and the
 * destructor kills and reaps a child that is still running.
 */
#include "monitor_process.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "test_util.h"

extern char** environ;

namespace veltrix_test {

namespace {

using Clock = std::chrono::steady_clock;

// Matches by prefix including the '=', so only these exact names count: DISPLAY=:0 matches,
// DISPLAY_X=1 does not.
bool IsDisplayVariable(const char* entry) {
  for (const char* name : {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="}) {
    if (std::strncmp(entry, name, std::strlen(name)) == 0) return true;
  }
  return false;
}

}  // namespace

bool HasTimeStamp(const std::string& line) {
  // "2026-12-12 15:40:02 "
  static const char kShape[] = "dddd-dd-dd dd:dd:dd ";
  // kShape is 20 characters plus its NUL, so lines shorter than 20 cannot match; each 'd' needs a
  // digit, and every other position needs the same character.
  if (line.size() < sizeof(kShape) - 1) return false;
  for (size_t i = 0; i + 1 < sizeof(kShape); ++i) {
    const bool digit = line[i] >= '0' && line[i] <= '9';
    if (kShape[i] == 'd' ? !digit : line[i] != kShape[i]) return false;
  }
  return true;
}

std::string WithoutTimeStamp(const std::string& line) {
  // 20 is the length of the shape checked above, trailing space included.
  return HasTimeStamp(line) ? line.substr(20) : line;
}

std::string MonitorProgram() { return VELTRIX_MONITOR_PATH; }
std::string MonitorGuiProgram() { return VELTRIX_MONITOR_GUI_PATH; }

MonitorProcess::MonitorProcess(const std::vector<std::string>& args, bool without_display)
    : MonitorProcess(MonitorProgram(), args, without_display) {}

MonitorProcess::MonitorProcess(const std::string& program, const std::vector<std::string>& args,
                               bool without_display) {
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> envp;
  for (char** e = environ; *e != nullptr; ++e) {
    if (!without_display || !IsDisplayVariable(*e)) envp.push_back(*e);
  }
  envp.push_back(nullptr);
  pid_ = qxdbf_test::StartWithOutputPipe(argv, envp.data(), out_);
}

MonitorProcess::~MonitorProcess() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (out_ >= 0) close(out_);
}

std::optional<std::string> MonitorProcess::ReadLine(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (true) {
    // A complete line already in the buffer is answered before any new read, so one read that
    // brings several lines serves several calls.
    const size_t newline = pending_.find('\n');
    if (newline != std::string::npos) {
      std::string line = pending_.substr(0, newline);
      pending_.erase(0, newline + 1);
      raw_output_.push_back(line);
      line = WithoutTimeStamp(line);
      output_.push_back(line);
      return line;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (out_ < 0) return std::nullopt;
    pollfd p{out_, POLLIN, 0};
    // The remaining time is clamped at zero, so a passed deadline still polls once without
    // waiting.
    if (poll(&p, 1, static_cast<int>(std::max<long long>(left.count(), 0))) <= 0) {
      // A poll that ends early, before the deadline, is simply retried.
      if (left.count() <= 0) return std::nullopt;
      continue;
    }
    char buffer[512];
    const ssize_t n = read(out_, buffer, sizeof(buffer));
    // End of output or a read error closes the pipe; bytes after the last newline stay in pending_
    // and are never answered.
    if (n <= 0) {
      close(out_);
      out_ = -1;
      return std::nullopt;
    }
    pending_.append(buffer, static_cast<size_t>(n));
  }
}

bool MonitorProcess::WaitForLine(const std::string& line, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (true) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    const std::optional<std::string> next = ReadLine(left);
    // One deadline spans all reads; lines that do not match are consumed and still land in Output.
    if (!next) return false;
    if (*next == line) return true;
  }
}

void MonitorProcess::Signal(int signal_number) {
  // Does nothing once the child has been reaped.
  if (pid_ > 0) kill(pid_, signal_number);
}

int MonitorProcess::Wait(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (pid_ > 0) {
    // Keep reading, so that it never blocks on a full pipe.
    while (ReadLine(std::chrono::milliseconds(0))) {
    }
    int status = 0;
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      pid_ = -1;
      // After the exit, the rest of the pipe is read until it ends or stays quiet for 100 ms.
      while (ReadLine(std::chrono::milliseconds(100))) {
      }
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // On timeout the child is left running and pid_ kept, so the destructor kills it.
    if (Clock::now() >= deadline) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return -1;
}

}  // namespace veltrix_test
