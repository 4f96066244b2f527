// The --index FILE.ntx options of the writing commands: the indexes a
// change keeps current.
#pragma once

#include <string>
#include <vector>

#include "dbf/dbf_ntx.h"

namespace qxdbf_cli {

// Takes every "--index FILE" pair out of `args` and answers the files.
// Raises EQxDBFBadArgument for a --index without a file.
std::vector<std::string> TakeIndexFiles(std::vector<std::string>& args);
// Adds the files as indexes of `table` (before it opens): it then opens
// them with itself and keeps their keys current on every write.
void AttachIndexes(qxdbf::TQxDBFNTX& table, const std::vector<std::string>& files);

}  // namespace qxdbf_cli
