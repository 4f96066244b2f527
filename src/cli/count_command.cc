// qxdbf count FILE [--filter EXPR [--nocase] [--no-partial]] [--deleted]
// [--oem] [--raw]: how many records a dump would print.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/cli_commands.h"
#include "cli/cli_options.h"
#include "cli/table_open.h"
#include "cli/usage_error.h"
#include "dbf/dbf_ntx.h"

namespace qxdbf_cli {

int CountCommand(const std::vector<std::string>& args) {
  CliOptions options;
  if (!ParseOptions(args, {"--deleted", "--oem", "--raw", "--filter", "--nocase", "--no-partial"}, options) ||
      options.operands.size() != 1)
    throw CliUsageError("give one FILE");
  qxdbf::TQxDBFNTX table;
  table.SetDBFFileName(options.operands[0]);
  table.AccessMode().SetAccessMode(qxdbf::kReadShared);
  table.SetOEM(options.raw && options.oem);
  table.SetSetDeleted(!options.deleted);
  table.Open();
  options.UseTablePage(table.CodePageByte());
  long count = 0;
  if (options.filter.empty() && options.deleted) {
    count = table.RecordCount();  // every record, nothing to test
  } else {
    ApplyFilter(table, options);
    for (table.First(); !table.Eof(); table.Next()) ++count;
  }
  table.Close();
  std::printf("%ld\n", count);
  return 0;
}

}  // namespace qxdbf_cli
