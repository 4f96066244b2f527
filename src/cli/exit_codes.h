// The exit status of every qxdbf command: what a script reads to decide
// whether to go on, fix its input, try again later or rebuild an index.
#pragma once

namespace qxdbf_cli {

constexpr int kExitDone = 0;
// Nothing found (a seek, a locate), or a fault in the data or the files: a
// value a field cannot take, a damaged table, a file that cannot be opened.
constexpr int kExitFailed = 1;
// The command line is wrong: an unknown command or option, a missing operand.
constexpr int kExitUsage = 2;
// A lock another program held was not had within --wait seconds; nothing
// was stored, and the same command may be run again later.
constexpr int kExitLockNotHad = 3;
// A record was stored but an index given with --index could not take its
// key: rebuild the index, and do not repeat the write.
constexpr int kExitIndexNotUpdated = 4;

// The lines `qxdbf --help` and every command's help end with.
constexpr const char* kExitStatusHelp =
    "exit status: 0 done; 1 nothing found, or a fault in the data or the files;\n"
    "  2 wrong usage; 3 a lock another program holds was not had in time (nothing\n"
    "  stored); 4 stored, but an --index was not updated (run qxdbf reindex, do not\n"
    "  repeat the write)\n";

}  // namespace qxdbf_cli
