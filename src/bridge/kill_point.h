// A test hook for the crash tests: the process kills itself with SIGKILL at
// a named step of a transfer, as a power cut or `kill -9` would stop it.
//
// VELTRIX_KILL_AT=STEP kills at the first time STEP is reached,
// VELTRIX_KILL_AT=STEP@N at the N-th time. Without the variable (as in
// every normal run) a kill point does nothing.
#pragma once

namespace veltrix {

void KillPoint(const char* step);

}  // namespace veltrix
