// qxdbf: an administrator's look into a DBF table. Each command is one
// line of the table below; command_table.cc does the rest.
#include <string>
#include <vector>

#include "cli/cli_commands.h"
#include "cli/command_help.h"
#include "cli/command_table.h"
#include "cli/index_build.h"
#include "cli/maintenance_commands.h"
#include "expr/table_filter.h"

namespace {

using namespace qxdbf_cli;
using Args = std::vector<std::string>;

const std::vector<CliCommand>& Commands() {
  static const std::vector<CliCommand> commands = {
      {"info", InfoCommand, "header, record count and field descriptors of a table", kInfoHelp},
      {"create", CreateCommand, "a new, empty table from a field list or another table", kCreateHelp},
      {"schema", SchemaCommand, "the fields of a table in the form create takes", kSchemaHelp},
      {"dump", DumpCommand, "the records as CSV, TSV or JSON", kDumpHelp},
      {"import", ImportCommand, "append the rows of a CSV, TSV or JSON file", kImportHelp},
      {"count", CountCommand, "how many records a dump would print", kCountHelp},
      {"eval", EvalCommand, "the value of an expression for every record", kEvalHelp},
      {"append", AppendCommand, "append records beside other programs", kAppendHelp},
      {"set", SetCommand, "change fields of one record", kSetHelp},
      {"delete", [](const Args& a) { return MarkCommand(a, true); }, "set the deletion mark of a record",
       kDeleteHelp},
      {"recall", [](const Args& a) { return MarkCommand(a, false); }, "clear the deletion mark of a record",
       kRecallHelp},
      {"lock", LockCommand, "hold a lock for some seconds", kLockHelp},
      {"locate", LocateCommand, "the first record whose fields hold values", kLocateHelp},
      {"lookup", LookupCommand, "fields of the record locate finds", kLookupHelp},
      {"index", IndexCommand, "info, verify, keys and create of NTX indexes", kIndexHelp},
      {"reindex", ReindexCommand, "rebuild index files in place", kReindexHelp},
      {"check", CheckCommand, "what is wrong with a table, its memo file and indexes", kCheckHelp},
      {"repair", RepairCommand, "mend a table's header, end and indexes after a backup", kRepairHelp},
      {"pack", PackCommand, "remove the deleted records after a backup", kPackHelp},
      {"zap", ZapCommand, "remove every record after a backup", kZapHelp},
  };
  return commands;
}

}  // namespace

int main(int argc, char** argv) {
  qxexpr::RegisterTableFilters();
  return RunCommandLine(Commands(), std::vector<std::string>(argv + 1, argv + argc));
}
