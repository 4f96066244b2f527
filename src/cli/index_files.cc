/*
 * Pulls every "--index FILE" pair out of an argument list, keeping the other arguments in order,
 * and adds those files as indexes of a table that has not opened yet.
 */
#include "cli/index_files.h"

#include "dbf/errors.h"
#include "ntx/ntx_indexes.h"

namespace qxdbf_cli {

std::vector<std::string> TakeIndexFiles(std::vector<std::string>& args) {
  std::vector<std::string> files;
  std::vector<std::string> rest;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] != "--index") {
      rest.push_back(args[i]);
      continue;
    }
    // A trailing --index with no file after it raises instead of being kept as an operand.
    if (i + 1 >= args.size()) throw qxdbf::EQxDBFBadArgument("--index needs an index file");
    files.push_back(args[++i]);
  }
  // The caller's list keeps only the arguments that were not part of an --index pair.
  args = std::move(rest);
  return files;
}

void AttachIndexes(qxdbf::TQxDBFNTX& table, const std::vector<std::string>& files) {
  for (const std::string& file : files) qxntx::Indexes(table).Add(file);
}

}  // namespace qxdbf_cli
