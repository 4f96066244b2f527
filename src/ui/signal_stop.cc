/*
 * Turns SIGINT and SIGTERM into calls of OnStop on the event loop's thread. Pending signals are
 * read from a signalfd, and Notify's wake-ups from a non-blocking pipe whose write end is
 * published in g_write_fd. A QSocketNotifier on each descriptor calls Drain, which empties both
 * and calls OnStop once.
 */
#include "ui/signal_stop.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <system_error>

namespace veltrix::ui {

namespace {

// The wake-up pipe's write end; -1 when no instance is alive.
std::atomic<int> g_write_fd{-1};

[[noreturn]] void RaiseErrno(const char* what) { throw std::system_error(errno, std::generic_category(), what); }

sigset_t StopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

}  // namespace

SignalStop::SignalStop() {
  const sigset_t set = StopSignals();
  // A signalfd takes only signals that are blocked, which is why HoldSignals must run first.
  signal_fd_ = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
  if (signal_fd_ < 0) RaiseErrno("SignalStop: signalfd");
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
    // close may overwrite errno, so the pipe2 error is restored before RaiseErrno reads it.
    const int saved = errno;
    close(signal_fd_);
    errno = saved;
    RaiseErrno("SignalStop: pipe");
  }
  read_fd_ = fds[0];
  write_fd_ = fds[1];
  g_write_fd = write_fd_;

  signal_notifier_ = std::make_unique<QSocketNotifier>(signal_fd_, QSocketNotifier::Read);
  QObject::connect(signal_notifier_.get(), &QSocketNotifier::activated, [this] { Drain(); });
  notifier_ = std::make_unique<QSocketNotifier>(read_fd_, QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { Drain(); });
}

void SignalStop::Notify() {
  // errno is saved and restored so that a caller's errno survives the write.
  const int saved_errno = errno;
  const int fd = g_write_fd;
  if (fd >= 0) {
    const char byte = 1;
    // A full pipe already holds a pending wake-up: losing this byte is fine.
    [[maybe_unused]] const ssize_t written = write(fd, &byte, 1);
  }
  errno = saved_errno;
}

void SignalStop::HoldSignals() {
  const sigset_t set = StopSignals();
  // Threads inherit the mask, so only threads created after this call have the signals blocked.
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

SignalStop::~SignalStop() {
  // Cleared first, so a concurrent Notify stops using the descriptor before it is closed.
  g_write_fd = -1;
  signal_notifier_.reset();
  notifier_.reset();
  close(signal_fd_);
  close(read_fd_);
  close(write_fd_);
}

void SignalStop::Drain() {
  // Both reads repeat until the non-blocking descriptor is empty, so several signals or bytes lead
  // to a single OnStop.
  signalfd_siginfo info[8];
  while (read(signal_fd_, info, sizeof info) > 0) {
  }
  char buffer[64];
  while (read(read_fd_, buffer, sizeof(buffer)) > 0) {
  }
  if (OnStop) OnStop();
}

}  // namespace veltrix::ui
