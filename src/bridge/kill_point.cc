/*
 * Kills the process at the N-th arrival at the step VELTRIX_KILL_AT names, counting arrivals
 * across calls.
 */
#include "bridge/kill_point.h"

#include <signal.h>

#include <cstdlib>
#include <string>

namespace veltrix {

void KillPoint(const char* step) {
  static const char* const wanted = std::getenv("VELTRIX_KILL_AT");
  if (wanted == nullptr) return;
  static int reached = 0;
  const std::string setting = wanted;
  const size_t at = setting.find('@');
  const std::string name = setting.substr(0, at);
  // Without "@" N is 1; an unreadable N gives 0, which is never reached.
  const int nth = at == std::string::npos ? 1 : std::atoi(setting.c_str() + at + 1);
  if (name != step) return;
  if (++reached == nth) raise(SIGKILL);
}

}  // namespace veltrix
