// Building NTX indexes from qxdbf: the methods by name, the progress line,
// and the two commands.
#pragma once

#include <string>
#include <vector>

#include "ntx/ntx_format.h"
#include "ntx/ntx_index.h"

namespace qxdbf_cli {

// `index create TABLE FILE.ntx --key EXPR [--for EXPR] [--unique]
// [--descend] [--method NAME]`
int IndexCreateCommand(const std::vector<std::string>& args);
// `reindex TABLE FILE.ntx... [--method NAME]`
int ReindexCommand(const std::vector<std::string>& args);

// The names --method takes, in the order the usage lists them.
const std::vector<std::string>& MethodNames();
// Builds `index` (its table open) by the method named; the index ends open
// and inactive. `method` empty: the fastest the benchmark measured that
// serves the index (the quick sorter refuses unique indexes).
void BuildIndex(qxntx::TQxNTXIndex& index, const std::string& method);

// The header of an index file that may be damaged below its header; false
// when it cannot be read or names no key expression.
bool ReadIndexHeader(const std::string& path, qxntx::NtxHeader& header);

// While `index` builds, a line on standard error shows the percent of
// records read, then of the tree written; nothing when standard error is
// not a terminal.
void ShowProgress(qxntx::TQxNTXIndex& index, const std::string& label);

}  // namespace qxdbf_cli
