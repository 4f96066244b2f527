/*
 * Dispatches a command line to one entry of a command table. It strips --verbose and handles
 * --version and general help, then finds the named command, suggesting a near name when none
 * matches. It prints that command's help when asked; otherwise it checks the options against the
 * words the help names and runs the command. RunCommand catches whatever a command throws and
 * turns it into a message on stderr and an exit status. The verbose choice is also kept in a
 * file-level flag, so ShownMessage can apply it later.
 */
#include "cli/command_table.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <exception>

#include "cli/command_help.h"
#include "cli/did_you_mean.h"
#include "cli/exit_codes.h"
#include "cli/expression_pointer.h"
#include "cli/usage_error.h"
#include "dbf/errors.h"

namespace qxdbf_cli {

namespace {

// --verbose: set once, before the command runs.
bool verbose_messages = false;

// An option word is "--", a lowercase letter, then only lowercase letters, digits or hyphens.
// "--Index", "--" and "-x" are not option words, so CheckOptions lets them through as operands or
// values.
bool IsOptionWord(const std::string& arg) {
  if (arg.size() < 3 || arg[0] != '-' || arg[1] != '-' || !std::islower(static_cast<unsigned char>(arg[2])))
    return false;
  return std::all_of(arg.begin() + 2, arg.end(), [](char c) {
    return std::islower(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)) || c == '-';
  });
}

// The usage lines of a help text: up to its first empty line.
std::string UsageLines(const std::string& help) {
  // The cut keeps the first newline of "\n\n", so the last usage line still ends in one: "usage:
  // a\n\nmore" gives "usage: a\n". A help with no empty line is all usage.
  const size_t end = help.find("\n\n");
  return help.substr(0, end == std::string::npos ? help.size() : end + 1);
}

void PrintGeneralHelp(const std::vector<CliCommand>& commands, FILE* out) {
  std::fputs("usage: qxdbf --version | --help\n"
             "       qxdbf COMMAND --help\n", out);
  for (const CliCommand& command : commands) {
    std::string usage = UsageLines(command.help);
    // Each "usage: " becomes seven spaces, so every command's lines line up under the heading. The
    // spaces contain no "usage: ", so the search from the same position moves on to the next one.
    for (size_t at = 0; (at = usage.find("usage: ", at)) != std::string::npos;) usage.replace(at, 7, "       ");
    std::fputs(usage.c_str(), out);
  }
  std::fputs("commands:\n", out);
  // Names are padded to nine columns; a longer name pushes its summary right.
  for (const CliCommand& command : commands) std::fprintf(out, "  %-9s %s\n", command.name, command.summary);
  std::fputs(kGeneralNotes, out);
  std::fputs(kExitStatusHelp, out);
}

void PrintCommandHelp(const CliCommand& command) {
  std::fputs(command.help, stdout);
  std::fputs(kExitStatusHelp, stdout);
}

const CliCommand* FindCommand(const std::vector<CliCommand>& commands, const std::string& name) {
  for (const CliCommand& command : commands)
    if (name == command.name) return &command;
  return nullptr;
}

bool AsksForHelp(const std::vector<std::string>& args) {
  return std::any_of(args.begin(), args.end(), [](const std::string& a) { return a == "--help" || a == "-h"; });
}

// Refuses an option the command's help does not name.
void CheckOptions(const CliCommand& command, const std::vector<std::string>& args) {
  const std::vector<std::string> known = OptionsNamedIn(command.help);
  for (const std::string& arg : args) {
    // Values, operands and named options pass; only the first unknown option word throws.
    if (!IsOptionWord(arg) || std::find(known.begin(), known.end(), arg) != known.end()) continue;
    throw CliUsageError("unknown option " + arg + DidYouMean(arg, known));
  }
}

// Flushing stdout first puts anything the command already printed ahead of the error when both
// streams share a terminal.
int Fail(const std::string& message, int status) {
  std::fflush(stdout);
  std::fprintf(stderr, "qxdbf: %s\n", message.c_str());
  return status;
}

// A lock the engine could not get within its retries: the write did not
// happen and may be tried again.
bool IsLockNotHad(const std::string& message) { return message.find("Can not lock") != std::string::npos; }

// Handlers are tried in order, so each specific error type is caught before the std::exception
// handler. The usage case adds a pointer to the command's help.
int RunCommand(const CliCommand& command, const std::vector<std::string>& args, bool verbose) {
  try {
    CheckOptions(command, args);
    return command.run(args);
  } catch (const CliUsageError& e) {
    Fail(e.what(), kExitUsage);
    std::fprintf(stderr, "run 'qxdbf %s --help' for its usage\n", command.name);
    return kExitUsage;
  } catch (const qxdbf::EQxDBFIndexNotUpdated& e) {
    return Fail(verbose ? e.what() : PlainMessage(e.what()), kExitIndexNotUpdated);
  } catch (const CliExpressionError& e) {
    Fail(verbose ? e.what() : PlainMessage(e.what()), kExitFailed);
    std::fputs(e.Pointer().c_str(), stderr);
    return kExitFailed;
  } catch (const std::exception& e) {
    const std::string message = e.what();
    // The lock status is chosen from the full engine text, so it is the same with or without
    // --verbose.
    return Fail(verbose ? message : PlainMessage(message), IsLockNotHad(message) ? kExitLockNotHad : kExitFailed);
  }
}

}  // namespace

std::vector<std::string> OptionsNamedIn(const std::string& help) {
  std::vector<std::string> options;
  // Every "--" is scanned and the word after it is measured. "--nocase," yields "--nocase", and
  // "--" before an uppercase letter yields a bare "--" that IsOptionWord drops. Repeated names are
  // kept once.
  for (size_t at = 0; (at = help.find("--", at)) != std::string::npos;) {
    size_t end = at + 2;
    while (end < help.size() && (std::islower(static_cast<unsigned char>(help[end])) ||
                                 std::isdigit(static_cast<unsigned char>(help[end])) || help[end] == '-'))
      ++end;
    const std::string word = help.substr(at, end - at);
    if (IsOptionWord(word) && std::find(options.begin(), options.end(), word) == options.end())
      options.push_back(word);
    at = end;
  }
  return options;
}

std::string ShownMessage(const std::string& message) {
  return verbose_messages ? message : PlainMessage(message);
}

std::string PlainMessage(const std::string& message) {
  // "TQxSmartDBF.InternalOpen: ..." or "TQxDBFNTX: ...".
  if (message.size() < 2 || message[0] != 'T' || !std::isupper(static_cast<unsigned char>(message[1])))
    return message;
  size_t at = 1;
  while (at < message.size() && (std::isalnum(static_cast<unsigned char>(message[at])) || message[at] == '.' ||
                                  message[at] == '_'))
    ++at;
  // "TQxSmartDBF.InternalOpen: x" gives "x". A name not followed at once by ": " leaves the
  // message whole.
  if (message.compare(at, 2, ": ") != 0) return message;
  return message.substr(at + 2);
}

int RunCommandLine(const std::vector<CliCommand>& commands, std::vector<std::string> args) {
  // std::remove moves every "--verbose" to the end, wherever it stood, even after the command
  // name; any removed copy turns verbose on.
  const auto verbose_at = std::remove(args.begin(), args.end(), std::string("--verbose"));
  const bool verbose = verbose_at != args.end();
  verbose_messages = verbose;
  args.erase(verbose_at, args.end());
  // No arguments at all: the general help goes to stderr with the usage status.
  if (args.empty()) {
    PrintGeneralHelp(commands, stderr);
    return kExitUsage;
  }
  const std::string name = args[0];
  if (name == "--version") {
    std::printf("qxdbf %s\n", VELTRIX_VERSION);
    return kExitDone;
  }
  // A bare "help" prints the general help; "help NAME" prints NAME's help and ignores any later
  // arguments.
  if (name == "--help" || name == "-h" || (name == "help" && args.size() == 1)) {
    PrintGeneralHelp(commands, stdout);
    return kExitDone;
  }
  const bool help_command = name == "help";
  const std::string wanted = help_command ? args[1] : name;
  const CliCommand* command = FindCommand(commands, wanted);
  if (command == nullptr) {
    std::vector<std::string> names;
    for (const CliCommand& c : commands) names.push_back(c.name);
    // "qxdbf --foo" is reported as an unknown option, "qxdbf foo" as an unknown command.
    std::fprintf(stderr, "qxdbf: unknown %s %s%s\nrun 'qxdbf --help' for the list of commands\n",
                 IsOptionWord(wanted) ? "option" : "command", wanted.c_str(), DidYouMean(wanted, names).c_str());
    return kExitUsage;
  }
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  // --help or -h anywhere after the name wins over running, even next to options the command would
  // refuse.
  if (help_command || AsksForHelp(rest)) {
    PrintCommandHelp(*command);
    return kExitDone;
  }
  return RunCommand(*command, rest, verbose);
}

}  // namespace qxdbf_cli
