// A test hook for the crash tests of the engine's files: the process kills
// itself with SIGKILL at a named step of a change, as a power cut or
// `kill -9` would stop it there.
//
// VELTRIX_KILL_AT=STEP kills at the first time STEP is reached,
// VELTRIX_KILL_AT=STEP@N at the N-th time. Without the variable (as in
// every normal run) a kill point does nothing. The steps:
//
//   ntx.build.finished  an index build's output is complete, not yet in place
//   ntx.copy.marked     an in-place rebuild marked the header, no page copied
//   ntx.copy.pages      an in-place rebuild copied the pages, header not final
//   swap.decided        a FileSwap's journal is in place, no file renamed
//   swap.renamed        a FileSwap renamed one more of its files
#pragma once

namespace qxdbf {

void KillPoint(const char* step);

}  // namespace qxdbf
