// The commands of qxdbf as one table: name, what runs it, a summary line
// and the help. Everything around a command is done here once for all of
// them: its --help, the refusal of options its help does not name (with the
// nearest one suggested), and the turning of failures into messages and
// exit statuses (exit_codes.h).
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace qxdbf_cli {

struct CliCommand {
  const char* name;
  // Runs the command on the arguments after its name; answers the status.
  std::function<int(const std::vector<std::string>&)> run;
  const char* summary;  // one line in `qxdbf --help`
  const char* help;     // `qxdbf NAME --help` (see command_help.h)
};

// Runs the arguments after the program's name against `commands` and
// answers the exit status. Global options: --version, --help (or `help
// COMMAND`), and --verbose anywhere, which keeps the engine's own wording
// of errors (with the class and method that raised them).
int RunCommandLine(const std::vector<CliCommand>& commands, std::vector<std::string> args);

// The options named in a help text (every "--word" in it).
std::vector<std::string> OptionsNamedIn(const std::string& help);

// An error message for a person: without the leading "TQxClass.Method: "
// the engine puts before its messages.
std::string PlainMessage(const std::string& message);
// An engine message as the commands print it: PlainMessage, or the whole
// text under --verbose.
std::string ShownMessage(const std::string& message);

}  // namespace qxdbf_cli
