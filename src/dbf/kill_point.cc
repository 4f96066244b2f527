/*
 * Kills the process when a named step is reached the configured number of times; the setting is
 * read from the environment only once.
 */
#include "dbf/kill_point.h"

#include <cstdlib>
#include <string>

#include "dbf/platform_file.h"

namespace qxdbf {

void KillPoint(const char* step) {
  static const char* const wanted = std::getenv("VELTRIX_KILL_AT");
  if (wanted == nullptr) return;
  static int reached = 0;
  const std::string setting = wanted;
  const size_t at = setting.find('@');
  if (setting.compare(0, at, step) != 0) return;
  const int nth = at == std::string::npos ? 1 : std::atoi(setting.c_str() + at + 1);
  if (++reached == nth) KillThisProcess();
}

}  // namespace qxdbf
