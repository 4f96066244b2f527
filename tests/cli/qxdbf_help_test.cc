// The tool's help and exit statuses, command by command: what a new user
// and a script see first.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_util.h"
#include "tool_run.h"

namespace {

using qxdbf_cli_test::RunQxdbf;
using qxdbf_cli_test::ToolRun;
using qxdbf_test::BuildTable;
using qxdbf_test::TempDir;
using qxdbf_test::WriteAll;

const char* const kCommands[] = {"info",   "dump",   "count", "schema", "create", "import", "eval",
                                 "append", "set",    "delete", "recall", "lock",  "locate", "lookup",
                                 "index",  "reindex", "check", "repair", "pack",  "zap"};

TEST(QxdbfHelp, EveryCommandPrintsItsHelpAndRefusesAnOptionItDoesNotName) {
  TempDir dir;
  for (const std::string command : kCommands) {
    SCOPED_TRACE(command);
    const ToolRun help = RunQxdbf(dir, {command, "--help"});
    EXPECT_EQ(help.status, 0);
    // rfind with position 0 matches only at the start, so this checks that the help begins with
    // the usage line for this very command, followed by a space.
    EXPECT_EQ(help.out.rfind("usage: qxdbf " + command + " ", 0), 0u) << help.out;
    EXPECT_NE(help.out.find("exit status: 0 done"), std::string::npos);
    EXPECT_EQ(help.err, "");
    // The help command given the command's name must print exactly what the command prints for
    // --help.
    EXPECT_EQ(RunQxdbf(dir, {"help", command}).out, help.out);

    // The table named need not exist: an option the command does not know fails with status 2 and
    // nothing on standard output.
    const ToolRun wrong = RunQxdbf(dir, {command, "x.dbf", "--no-such-option"});
    EXPECT_EQ(wrong.status, 2);
    EXPECT_EQ(wrong.err.rfind("qxdbf: unknown option --no-such-option\n", 0), 0u) << wrong.err;
    EXPECT_EQ(wrong.out, "");
  }
  const ToolRun all = RunQxdbf(dir, {"--help"});
  EXPECT_EQ(all.status, 0);
  for (const std::string command : kCommands)
    EXPECT_NE(all.out.find("\n       qxdbf " + command + " "), std::string::npos) << command;
  EXPECT_NE(all.out.find("exit status: 0 done"), std::string::npos);

  // The manual page describes every command the help lists.
  const std::string manual = qxdbf_cli_test::ReadText(QXDBF_MANUAL_PAGE);
  // The list of commands starts at the line after this one, and the loop below reads it.
  const size_t listed = all.out.find("\ncommands:\n");
  ASSERT_NE(listed, std::string::npos);
  // "commands:" is followed by one "  NAME  summary" line a command.
  for (size_t at = listed + 1; (at = all.out.find('\n', at) + 1) < all.out.size() && all.out.compare(at, 2, "  ") == 0;) {
    // The name runs from just after the two leading spaces up to the next space. For "  dump
    // summary" that gives "dump".
    const std::string name = all.out.substr(at + 2, all.out.find(' ', at + 2) - at - 2);
    // A command counts as described if the manual has it in either of two markup forms: opening a
    // .BI line, or quoted inside a list.
    const bool described = manual.find(".BI \"" + name + " ") != std::string::npos ||
                           manual.find("\", " + name + " \"") != std::string::npos;
    EXPECT_TRUE(described) << name;
  }
}

TEST(QxdbfHelp, ExitStatusesAndMessages) {
  TempDir dir;
  const std::string table = dir.File("t.dbf");
  // The table has one C field of width 10, and its one record is the blank deletion flag followed
  // by "CAFE" padded to 10.
  WriteAll(table, BuildTable({{"NOME", 'C', 10}}, {" CAFE      "}));
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;  // the start of standard error
  };
  // Each case gives the expected exit status: 0 for done, 2 for wrong usage, 1 for an error found
  // while working. The err field is only a prefix, and an empty one matches any standard error.
  const Case cases[] = {
      {{}, 2, "usage: qxdbf"},
      {{"dump", table}, 0, ""},
      {{"dupm", table}, 2, "qxdbf: unknown command dupm; did you mean dump?\n"},
      {{"dump", table, "--filtre", "NOME = 'A'"}, 2, "qxdbf: unknown option --filtre; did you mean --filter?\n"},
      {{"dump", table, "--index", "a.ntx", "--index", "b.ntx"}, 2, "qxdbf: --index given twice"},
      {{"info", dir.File("none.dbf")}, 1, "qxdbf: Open error \"" + dir.File("none.dbf") + "\": No such file"},
      {{"locate", table, "NOME", "CHA"}, 1, ""},
      {{"set", table, "1", "NOPE=1"}, 1, "qxdbf: "},
      {{"append", table}, 2, "qxdbf: no FIELD=VALUE given; --blank appends"},
      {{"append", table, "--blank"}, 0, ""},
  };
  for (const Case& c : cases) {
    // The trace names the command and the third argument, so the two dump cases with options are
    // told apart.
    SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0] + " " + (c.args.size() > 2 ? c.args[2] : ""));
    const ToolRun run = RunQxdbf(dir, c.args);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(run.err.rfind(c.err, 0), 0u) << run.err;
  }
}

}  // namespace
