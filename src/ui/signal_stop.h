// SIGINT and SIGTERM as events of the Qt event loop.
//
// The two signals are blocked in every thread of the process from the start
// of main (HoldSignals), so no signal handler ever runs: neither one of ours
// nor the one the database client library installs when a database is first
// attached (that one would shut the library down in a thread of its own and
// exit the process from there, racing the main thread's exit). The kernel
// keeps them pending, and a signalfd read from the event loop's thread takes
// them: OnStop is called there, between two events, where the bridge core may
// be entered. One instance at a time per process.
#pragma once

#include <QSocketNotifier>

#include <csignal>
#include <functional>
#include <memory>

namespace veltrix::ui {

class SignalStop {
 public:
  // Starts taking the two signals; raises std::system_error when it cannot.
  // REQUIRES: HoldSignals was called before any thread was started.
  SignalStop();
  // Stops taking them; they stay blocked, so that a stop signal arriving
  // while the process shuts down waits instead of killing it.
  ~SignalStop();
  SignalStop(const SignalStop&) = delete;
  SignalStop& operator=(const SignalStop&) = delete;

  // Called once for each batch of stop requests that arrived since the last
  // call.
  std::function<void()> OnStop;

  // Wakes the live instance as a signal would; safe from any thread (the
  // database client library's refused shutdown reports through it a signal
  // it caught, should a thread of its own ever take one).
  static void Notify();

  // Blocks SIGINT and SIGTERM in the calling thread and in every thread it
  // starts from now on. Called first thing in main.
  static void HoldSignals();

 private:
  void Drain();

  int signal_fd_ = -1;
  int read_fd_ = -1;
  int write_fd_ = -1;
  std::unique_ptr<QSocketNotifier> signal_notifier_;
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace veltrix::ui
