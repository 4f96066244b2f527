#include "ui/monitor_timers.h"

#include <cstdio>
#include <cstdlib>

namespace veltrix::ui {

namespace {

// VELTRIX_TIMER_INTERVALS_MS=START,CYCLE replaces the two intervals: the
// process tests run the real monitor through its start sequence and a few
// ticks in a second instead of minutes.
void ReadTestIntervals(int& start, int& cycle) {
  const char* text = std::getenv("VELTRIX_TIMER_INTERVALS_MS");
  int a = 0;
  int b = 0;
  if (text != nullptr && std::sscanf(text, "%d,%d", &a, &b) == 2 && a > 0 && b > 0) {
    start = a;
    cycle = b;
  }
}

}  // namespace

MonitorTimers::MonitorTimers() {
  int start = kStartTimerInterval;
  int cycle = kCycleTimerInterval;
  ReadTestIntervals(start, cycle);
  timer1_.setInterval(start);
  timer1_.setSingleShot(true);
  timer2_.setInterval(cycle);
  QObject::connect(&timer1_, &QTimer::timeout, [this] {
    if (OnTimer1Timer) OnTimer1Timer();
  });
  QObject::connect(&timer2_, &QTimer::timeout, [this] {
    if (OnTimer2Timer) OnTimer2Timer();
  });
}

QTimer& MonitorTimers::TimerOf(MonitorTimer timer) { return timer == MonitorTimer::kStart ? timer1_ : timer2_; }

const QTimer& MonitorTimers::Timer(MonitorTimer timer) const {
  return timer == MonitorTimer::kStart ? timer1_ : timer2_;
}

void MonitorTimers::SetEnabled(MonitorTimer timer, bool enabled) {
  QTimer& t = TimerOf(timer);
  if (enabled && !t.isActive()) t.start();
  if (!enabled) t.stop();
}

bool MonitorTimers::Enabled(MonitorTimer timer) const { return Timer(timer).isActive(); }

}  // namespace veltrix::ui
