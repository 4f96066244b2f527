#include "pos/fb_client.h"

#include <ibase.h>

#include "pos/fb_status.h"

namespace veltrix {

namespace {

// How long the shutdown may wait for the library's own work, in ms.
constexpr unsigned kShutdownTimeout = 5000;
// The reason given to the library's shutdown; positive values are the
// program's own.
constexpr int kProgramExit = 1;

void (*g_on_signal)() = nullptr;

int RefuseSignalShutdown(const int reason, const int, void*) {
  if (reason != fb_shutrsn_signal) return 0;
  if (g_on_signal != nullptr) g_on_signal();
  return 1;  // with fb_shut_confirmation: the library does not shut down
}

}  // namespace

void KeepClientFromSignals(void (*on_signal)()) {
  g_on_signal = on_signal;
  ISC_STATUS_ARRAY status;
  fb_shutdown_callback(status, RefuseSignalShutdown, fb_shut_confirmation, nullptr);
  CheckStatus(status);
}

bool ShutDownClient() { return fb_shutdown(kShutdownTimeout, kProgramExit) == 0; }

}  // namespace veltrix
