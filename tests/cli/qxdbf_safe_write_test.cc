// Writes that the tool refuses rather than store something else than was
// meant: decimals cut off, dates guessed at, an empty record by mistake,
// indexes beside the table left stale without a word.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_util.h"
#include "tool_run.h"

namespace {

using qxdbf_cli_test::RunQxdbf;
using qxdbf_cli_test::ToolRun;
using qxdbf_cli_test::WriteText;
using qxdbf_test::TempDir;

// Each case appends to a fresh table with fields P N(8,2), Q N(3) and D D, then checks the status,
// the exact standard error and what dump prints; a refused value must leave no record at all. With
// --round, 99.999 becomes 100.00, which still fits P's width of 8.
TEST(QxdbfSafeWrite, NumbersAndDates) {
  struct Case {
    std::vector<std::string> values;
    std::string stored;  // the dump line, or "" when refused
    std::string err;
  };
  // Dump lines list P, Q and D in field order, so ",3," is Q alone with P and D empty.
  const Case cases[] = {
      {{"P=1.5"}, "1.50,,", ""},
      {{"P=1.555"}, "", "qxdbf: the value \"1.555\" of field P has more decimals than its 2 (--round rounds it)\n"},
      {{"P=1.555", "--round"}, "1.56,,", ""},
      {{"P=-1.995", "--round"}, "-2.00,,", ""},
      {{"P=99.994", "--round"}, "99.99,,", ""},
      {{"P=99.999", "--round"}, "100.00,,", ""},
      {{"Q=2.5"}, "", "qxdbf: the value \"2.5\" of field Q has more decimals than its 0 (--round rounds it)\n"},
      {{"Q=2.5", "--round"}, ",3,", ""},
      {{"D=2024-02-29"}, ",,2024-02-29", ""},
      {{"D=2023-02-29"}, "", "qxdbf: the value \"2023-02-29\" of field D is a day that does not exist\n"},
      {{"D=29/02/2024"}, "",
       "qxdbf: the value \"29/02/2024\" of field D is no date YYYY-MM-DD (--date-format takes others, such as "
       "DD/MM/YYYY)\n"},
      {{"D=20240229"}, "",
       "qxdbf: the value \"20240229\" of field D is no date YYYY-MM-DD (--date-format takes others, such as "
       "DD/MM/YYYY)\n"},
      {{"D=29/02/2024", "--date-format", "DD/MM/YYYY"}, ",,2024-02-29", ""},
      {{"D=02-29-2024", "--date-format", "MM-DD-YYYY"}, ",,2024-02-29", ""},
      {{"D=2024-02-29", "--date-format", "DD/MM/YYYY"}, "",
       "qxdbf: the value \"2024-02-29\" of field D is no date DD/MM/YYYY\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.values[0]);
    // A new directory for each case, so a refusal is seen against an empty table, not an earlier
    // case's records.
    TempDir dir;
    const std::string table = dir.File("t.dbf");
    ASSERT_EQ(RunQxdbf(dir, {"create", table, "--fields", "P N 8 2, Q N 3, D D"}).status, 0);
    std::vector<std::string> args = {"append", table};
    args.insert(args.end(), c.values.begin(), c.values.end());
    const ToolRun run = RunQxdbf(dir, args);
    EXPECT_EQ(run.status, c.stored.empty() ? 1 : 0);
    EXPECT_EQ(run.err, c.err);
    // --no-header leaves only record rows, so empty output proves nothing was appended.
    EXPECT_EQ(RunQxdbf(dir, {"dump", table, "--no-header"}).out, c.stored.empty() ? "" : c.stored + "\n");
    // set takes values the same way, and so does import.
    if (c.stored.empty()) continue;
    // A stored case is rerun as "set TABLE 1 ...": the command is renamed and record number 1 goes
    // after the table, so set must take the value and options exactly as append did.
    args[0] = "set";
    args.insert(args.begin() + 2, "1");
    EXPECT_EQ(RunQxdbf(dir, args).status, 0);
  }
  TempDir dir;
  const std::string table = dir.File("t.dbf");
  ASSERT_EQ(RunQxdbf(dir, {"create", table, "--fields", "P N 8 2, D D"}).status, 0);
  WriteText(dir.File("in.csv"), "P,D\n1.255,31/01/2024\n");
  // Without --round and --date-format both 1.255 and 31/01/2024 are refused, so the import exits
  // 1.
  EXPECT_EQ(RunQxdbf(dir, {"import", table, dir.File("in.csv")}).status, 1);
  const ToolRun run =
      RunQxdbf(dir, {"import", table, dir.File("in.csv"), "--round", "--date-format", "DD/MM/YYYY"});
  EXPECT_EQ(run.status, 0) << run.err;
  // Only the second import's record is dumped: 1.255 rounded to 1.26 and the date read day first.
  EXPECT_EQ(RunQxdbf(dir, {"dump", table, "--no-header"}).out, "1.26,2024-01-31\n");
}

// Two indexes lie beside produto.dbf, yet the expected text names only PRODUTO.NTX, so a warning
// about outro.ntx would fail these checks.
TEST(QxdbfSafeWrite, IndexesBesideTheTableNotGivenAreNamed) {
  TempDir dir;
  const std::string table = dir.File("produto.dbf");
  ASSERT_EQ(RunQxdbf(dir, {"create", table, "--fields", "NOME C 10"}).status, 0);
  ASSERT_EQ(RunQxdbf(dir, {"index", "create", table, dir.File("PRODUTO.NTX"), "--key", "NOME"}).status, 0);
  ASSERT_EQ(RunQxdbf(dir, {"index", "create", table, dir.File("outro.ntx"), "--key", "NOME"}).status, 0);
  const std::string warning = "qxdbf: warning: the index " + dir.File("PRODUTO.NTX") +
                              " beside the table is not given with --index and goes stale (rebuild it with qxdbf "
                              "reindex; --no-index-warning silences this)\n";
  WriteText(dir.File("in.csv"), "NOME\nB\n");
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  // The cases run in order on one table, so record 1 exists for set, delete and recall; each exits
  // 0, since the warning refuses nothing, and a dry-run import prints its count without it.
  const Case cases[] = {
      {{"append", table, "NOME=A"}, warning},
      {{"append", table, "NOME=A", "--no-index-warning"}, ""},
      {{"append", table, "NOME=A", "--index", dir.File("PRODUTO.NTX")}, ""},
      {{"set", table, "1", "NOME=C"}, warning},
      {{"delete", table, "1"}, warning},
      {{"recall", table, "1", "--no-index-warning"}, ""},
      {{"import", table, dir.File("in.csv")}, warning + "qxdbf: 1 record stored\n"},
      {{"import", table, dir.File("in.csv"), "--dry-run"}, "qxdbf: 1 record would be stored\n"},
  };
  for (const Case& c : cases) {
    // The command and last argument together tell apart cases that share a command.
    SCOPED_TRACE(c.args[0] + " " + c.args.back());
    const ToolRun run = RunQxdbf(dir, c.args);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, c.err);
  }
}

}  // namespace
