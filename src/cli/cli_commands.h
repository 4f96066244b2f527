// Subcommands of the qxdbf tool. Each takes its arguments after the command
// word and answers the process exit status.
#pragma once

#include <string>
#include <vector>

namespace qxdbf_cli {

int InfoCommand(const std::vector<std::string>& args);
int DumpCommand(const std::vector<std::string>& args);
int AppendCommand(std::vector<std::string> args);
int SetCommand(std::vector<std::string> args);
// Writes (deleted true) or clears the deletion mark of one record.
int MarkCommand(std::vector<std::string> args, bool deleted);
int LockCommand(const std::vector<std::string>& args);
// The value or key text of an expression, record by record.
int EvalCommand(const std::vector<std::string>& args);
// `index info FILE.ntx`: the header of an NTX file.
int IndexCommand(const std::vector<std::string>& args);
// `index verify TABLE FILE.ntx...`: "ok" (status 0) or the first fault
// found (status 1).
int IndexVerifyCommand(const std::vector<std::string>& args);
// `locate` and `lookup`: the record whose fields hold the values (status 1
// when none, 2 for a refusal).
int LocateCommand(std::vector<std::string> args);
int LookupCommand(std::vector<std::string> args);
// `index keys TABLE FILE.ntx [--range LO HI]`: the entries in index order.
int IndexKeysCommand(const std::vector<std::string>& args);
// `create FILE (--fields TEXT | --like OTHER)`: a new, empty table.
int CreateCommand(const std::vector<std::string>& args);
// `schema FILE [--json]`: the structure in the form create takes.
int SchemaCommand(const std::vector<std::string>& args);
// `count FILE [--filter EXPR] [--deleted]`: how many records dump would print.
int CountCommand(const std::vector<std::string>& args);
// `import FILE DATA`: appends the rows of a CSV or TSV file dump wrote.
int ImportCommand(const std::vector<std::string>& args);

}  // namespace qxdbf_cli
