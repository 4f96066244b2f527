// qxdbf: an administrator's look into a DBF table. Each command is one
// line of the table below; command_table.cc does the rest.
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "cli/cli_cipher.h"
#include "cli/cli_commands.h"
#include "cli/command_help.h"
#include "cli/command_table.h"
#include "cli/exit_codes.h"
#include "cli/index_build.h"
#include "cli/maintenance_commands.h"
#include "expr/table_filter.h"

namespace {

using namespace qxdbf_cli;
using Args = std::vector<std::string>;

// Built once, on the first call, and shared after that. delete and recall both run MarkCommand,
// with true and false for the mark. The crypt lambda reads CommandCipher() only when it runs,
// which is after main has stored the cipher settings.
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
      {"crypt", [](const Args& a) { return CryptCommand(a, CommandCipher()); },
       "re-encipher a table, its memo file and indexes", kCryptHelp},
  };
  return commands;
}

}  // namespace

int main(int argc, char** argv) {
  qxexpr::RegisterTableFilters();
  // The program name is dropped, so args[0] is the command name.
  std::vector<std::string> args(argv + 1, argv + argc);
  // The cipher options belong to every command: taken out here and applied
  // to each table the command opens (for crypt, the cipher to change to).
  if (!args.empty() && args[0].rfind("--", 0) != 0) {
    // Only the arguments after a command name are scanned for cipher options. A first argument
    // starting with "--" (tested as a prefix by rfind at 0) skips this step and reaches
    // RunCommandLine untouched.
    std::vector<std::string> rest(args.begin() + 1, args.end());
    CipherSettings cipher;
    // TakeCipherOptions removes the cipher options from rest and returns an error text on failure.
    // In that case the run ends with kExitUsage before any command starts.
    if (const std::string error = TakeCipherOptions(rest, cipher); !error.empty()) {
      std::fprintf(stderr, "qxdbf: %s\n", error.c_str());
      return kExitUsage;
    }
    // Stored for the command to read; crypt takes it as the cipher to change to.
    SetCommandCipher(cipher);
    // The arguments are rebuilt as the command name followed by what is left: {"dump", "T.DBF",
    // <cipher options>, "--json"} becomes {"dump", "T.DBF", "--json"}.
    args.resize(1);
    args.insert(args.end(), rest.begin(), rest.end());
  }
  // The command's result becomes the exit code of the process.
  return RunCommandLine(Commands(), std::move(args));
}
