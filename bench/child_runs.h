// Timing work done by several processes at once: the benchmark forks its
// children, lets each get ready (open its table), starts them together and
// stops the clock when the last one has finished.
#pragma once

#include <functional>

#include "dbf/platform_file.h"

namespace qxdbf_bench {

// Handed to each child's work: Start() when it is ready to be timed (it
// returns when every child is ready), Stop() when the timed part is over.
// The engine's system calls between the two are what the child reports.
class ChildClock {
 public:
  ChildClock(int ready_fd, int go_fd) : ready_fd_(ready_fd), go_fd_(go_fd) {}
  void Start();
  void Stop();
  const qxdbf::PlatformCallCounts& Calls() const { return calls_; }
  bool Started() const { return started_; }

 private:
  bool started_ = false;
  int ready_fd_;
  int go_fd_;
  qxdbf::PlatformCallCounts calls_;
};

struct ChildrenRun {
  double seconds = 0;                // from the common start to the last exit
  qxdbf::PlatformCallCounts calls;   // summed over the children
};

// Forks `count` children; child `index` (0 .. count-1) runs work(index,
// clock) and exits. Raises std::runtime_error when a child fails (throws,
// or exits before it is ready) or a fork or pipe fails.
ChildrenRun RunChildren(int count, const std::function<void(int index, ChildClock& clock)>& work);

}  // namespace qxdbf_bench
