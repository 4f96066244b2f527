/*
 * RunChildren forks the children, which share three pipes with the parent: ready, go and result.
 * Each child runs the work, which calls ChildClock::Start to write 'r' on the ready pipe and block
 * until the go pipe reaches end of file, then Stop to turn its call-count snapshot into a
 * difference. The child then writes its counts on the result pipe and exits. The parent collects
 * one ready byte per child, closes the go pipe to release them all, waits for every child, and
 * sums one counts record per child. A bad ready byte, a missing answer, a nonzero exit or a short
 * result raises std::runtime_error once the waits are done.
 */
#include "child_runs.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <stdexcept>
#include <vector>

#include "bench_util.h"

namespace qxdbf_bench {

namespace {

// Loops because a pipe read may return fewer bytes than asked; end of file (0) or an error (-1)
// gives false, so a writer that exits early shows as a failure.
bool ReadExactly(int fd, void* buffer, size_t size) {
  auto* bytes = static_cast<char*>(buffer);
  while (size > 0) {
    const ssize_t n = ::read(fd, bytes, size);
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// The child's side: work, then its call counts on `result_fd`. Never
// returns: _exit keeps the parent's objects (its scratch directory) alive.
[[noreturn]] void RunChild(int index, int ready_fd, int go_fd, int result_fd,
                           const std::function<void(int, ChildClock&)>& work) {
  int status = 0;
  ChildClock clock(ready_fd, go_fd);
  try {
    work(index, clock);
    const qxdbf::PlatformCallCounts& calls = clock.Calls();
    if (::write(result_fd, &calls, sizeof calls) != static_cast<ssize_t>(sizeof calls)) status = 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "child %d: %s\n", index, e.what());
    status = 1;
  }
  // A child that fails before it is ready still answers, or the others
  // would wait for it forever.
  if (!clock.Started()) {
    // The parent counts this as an answer but marks the run failed, since only 'r' means ready.
    const char failed = 'f';
    if (::write(ready_fd, &failed, 1) != 1) status = 1;
  }
  ::_exit(status);
}

// Close sets the end to -1, so closing an end twice, or again in the destructor, does nothing.
struct Pipe {
  int fds[2] = {-1, -1};
  Pipe() {
    if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
  }
  ~Pipe() { CloseBoth(); }
  void Close(int end) {
    if (fds[end] >= 0) ::close(fds[end]);
    fds[end] = -1;
  }
  void CloseBoth() {
    Close(0);
    Close(1);
  }
};

}  // namespace

void ChildClock::Start() {
  started_ = true;
  const char ready = 'r';
  char go = 0;
  if (::write(ready_fd_, &ready, 1) != 1) throw std::runtime_error("ready pipe failed");
  // The parent closes the go pipe once every child is ready: EOF is the start.
  if (::read(go_fd_, &go, 1) != 0) throw std::runtime_error("go pipe failed");
  // The snapshot is taken after the release, so waiting for the other children is not counted;
  // Stop replaces it with the difference.
  calls_ = qxdbf::ThreadPlatformCalls();
}

void ChildClock::Stop() {
  const qxdbf::PlatformCallCounts& now = qxdbf::ThreadPlatformCalls();
  calls_ = {now.reads - calls_.reads, now.writes - calls_.writes, now.sizes - calls_.sizes,
            now.locks - calls_.locks, now.others - calls_.others};
}

ChildrenRun RunChildren(int count, const std::function<void(int, ChildClock&)>& work) {
  Pipe ready, go, result;
  std::vector<pid_t> children;
  for (int i = 0; i < count; ++i) {
    // Flushed so the children do not inherit output still waiting in the parent's stdio buffers.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
      // Every child must drop its copy of the go write end, or the parent's close would never
      // bring end of file to anyone.
      ready.Close(0);
      go.Close(1);
      result.Close(0);
      RunChild(i, ready.fds[1], go.fds[0], result.fds[1], work);
    }
    children.push_back(pid);
  }
  // With its own write ends closed, the parent's reads see end of file once every child has
  // exited.
  ready.Close(1);
  go.Close(0);
  result.Close(1);
  int answers = 0;
  bool failed = false;
  // Stops after `count` bytes, or early at end of file when every ready writer is gone.
  for (char byte; answers < count && ReadExactly(ready.fds[0], &byte, 1); ++answers)
    failed = failed || byte != 'r';
  const double start = NowSeconds();
  // This closes the last go write end, so every child's blocked read returns 0 together.
  go.Close(1);
  failed = failed || answers < count;
  for (const pid_t pid : children) {
    int status = 0;
    // Every child is waited for even after a failure, so none is left unreaped.
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
      failed = true;
  }
  ChildrenRun run;
  run.seconds = NowSeconds() - start;
  // The counts are read only when nothing failed; they arrive in any order, which the sums do not
  // depend on.
  for (int i = 0; i < count && !failed; ++i) {
    qxdbf::PlatformCallCounts calls;
    if (!ReadExactly(result.fds[0], &calls, sizeof calls)) failed = true;
    run.calls.reads += calls.reads;
    run.calls.writes += calls.writes;
    run.calls.sizes += calls.sizes;
    run.calls.locks += calls.locks;
    run.calls.others += calls.others;
  }
  if (failed) throw std::runtime_error("a child process failed");
  return run;
}

}  // namespace qxdbf_bench
