// qxdbf eval and dump --filter, run as the administrator runs them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expr_test_table.h"
#include "ntx_fixture.h"
#include "test_util.h"

namespace {

// qxdbf's standard output, line by line.
std::vector<std::string> Output(const std::vector<std::string>& args, int& status) {
  // Tests preset status to -1, so a run that never sets it cannot pass a check for 0 or 1.
  return qxdbf_test::CliOutput(args, status);
}

TEST(QxdbfEval, KeysEqualTheStoredKeysOfAnotherProgramsIndexes) {
  const std::string table = std::string(expr_test::kNtxFixtures) + "/produtos.dbf";
  // grupo (unique) and ativos (FOR condition) are left out because their stored keys do not cover
  // every record, while the line count below must equal the stored map's size.
  for (const char* name : {"codigo", "nome", "preco", "quant", "grpnome", "data", "ddata", "leftright"}) {
    const expr_test::NtxKeys stored = expr_test::LoadNtxKeys(name);
    int status = -1;
    const std::vector<std::string> lines = Output({"eval", table, stored.expression, "--key"}, status);
    ASSERT_EQ(status, 0) << name;
    ASSERT_EQ(lines.size(), stored.by_record.size()) << name;
    for (const std::string& line : lines) {
      // Each line is the record number, a tab, then, with --key, the key text in double quotes, so
      // trailing blanks stay visible.
      const size_t tab = line.find('\t');
      const int recno = std::stoi(line.substr(0, tab));
      EXPECT_EQ(line.substr(tab + 1), "\"" + stored.by_record.at(recno) + "\"") << name << " record " << recno;
    }
  }
}

TEST(QxdbfEval, ValuesOfOneRecordAndErrors) {
  // Record 2 has an empty date, which eval prints as NULL and DTOS turns into eight blanks.
  expr_test::SmallTable small({{"ABC", "12.50", "20000101", "T"}, {"AB", "-1.50", "", "F"}});
  const std::string path = small.table().DBFFileName();
  // Closed before the command-line program runs, so this process no longer holds the file open.
  small.table().Close();
  int status = -1;
  // --recno limits the output to one record: X of record 2 is -1.50, doubled to -3.00 with the
  // field's two decimals.
  EXPECT_EQ(Output({"eval", path, "X * 2", "--recno", "2"}, status), std::vector<std::string>{"2\t-3.00"});
  EXPECT_EQ(status, 0);
  EXPECT_EQ(Output({"eval", path, "D"}, status), (std::vector<std::string>{"1\t2000-01-01", "2\tNULL"}));
  EXPECT_EQ(Output({"eval", path, "DTOS(D)", "--key"}, status),
            (std::vector<std::string>{"1\t\"20000101\"", "2\t\"        \""}));
  // A syntax error and a record number past the end (the table has 2 records) both end with status
  // 1.
  Output({"eval", path, "NAME ="}, status);
  EXPECT_EQ(status, 1);
  Output({"eval", path, "NAME", "--recno", "9"}, status);
  EXPECT_EQ(status, 1);
}

TEST(QxdbfEval, TakesAndPrintsTheTerminalsTextAsDumpDoes) {
  // Record 1 in code page 1252 (the table names none), record 2 in code
  // page 850: "AÇÃO" both times.
  expr_test::SmallTable small({{"A\xC7\xC3O", "1.00", "", "T"}, {"A\x80\xC7O", "2.00", "", "T"}});
  const std::string path = small.table().DBFFileName();
  small.table().Close();
  int status = -1;
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> lines;
  };
  // Without options, text is converted between the terminal and the table's code page, so the
  // literal matches record 1 only; --oem switches the conversion and flips which record matches.
  const std::vector<Case> cases = {
      {{"NAME = 'AÇÃO'"}, {"1\tT", "2\tF"}},
      {{"TRIM(NAME)", "--recno", "1"}, {"1\tAÇÃO"}},
      {{"NAME = 'AÇÃO'", "--oem"}, {"1\tF", "2\tT"}},
      {{"TRIM(NAME)", "--oem", "--recno", "2"}, {"2\tAÇÃO"}},
      // --raw: the table's bytes both ways; --key: always the stored bytes.
      {{"TRIM(NAME)", "--raw", "--recno", "1"}, {"1\tA\xC7\xC3O"}},
      {{"NAME = 'A\xC7\xC3O'", "--raw"}, {"1\tT", "2\tF"}},
      {{"NAME", "--key", "--recno", "1"}, {"1\t\"A\xC7\xC3O  \""}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"eval", path};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // The message names the expression and its first option so that a failing case can be told
    // apart.
    EXPECT_EQ(Output(args, status), c.lines) << c.args[0] << " " << (c.args.size() > 1 ? c.args[1] : "");
    EXPECT_EQ(status, 0);
  }
  // Text the code page cannot hold is refused, not searched for as "?".
  Output({"eval", path, "NAME = '\xE2\x82\xAC\xE4\xB8\xAD'"}, status);
  EXPECT_EQ(status, 1);
}

TEST(QxdbfEval, RefusalsLeaveNothingBehind) {
  expr_test::SmallTable small({{"ABC", "1.00", "", "T"}});
  const std::string path = small.table().DBFFileName();
  small.table().Close();
  // The index path sits beside the table, inside the same temporary folder.
  const std::string ntx = path.substr(0, path.rfind('/')) + "/k.ntx";
  int status = -1;
  // A number against a text that is no number would match almost anything.
  EXPECT_TRUE(Output({"dump", path, "--filter", "X > 'abc'"}, status).empty());
  EXPECT_EQ(status, 1);
  // This expression is also refused with status 1.
  Output({"eval", path, "REPLICAT(NAME, 2)"}, status);
  EXPECT_EQ(status, 1);
  // A FOR condition that is not logical would build an empty index.
  Output({"index", "create", path, ntx, "--key", "NAME", "--for", "X"}, status);
  EXPECT_EQ(status, 1);
  // A refused create must leave no index file behind.
  EXPECT_FALSE(qxdbf_test::FileExists(ntx));
  // The single record passes both parts (1.00 > 0, and 'B' is in 'ABC'), so the index holds one
  // key.
  Output({"index", "create", path, ntx, "--key", "NAME", "--for", "X > 0 .AND. 'B' $ NAME"}, status);
  EXPECT_EQ(status, 0);
  // index keys prints the record number, the key bytes in hex, then the key text: 414243202020 is
  // ABC followed by three blanks, padded to NAME's width of 6.
  EXPECT_EQ(Output({"index", "keys", path, ntx}, status), std::vector<std::string>{"1\t414243202020\tABC   "});
}

TEST(QxdbfEval, DumpPrintsOnlyTheRecordsTheFilterAccepts) {
  // Records 1 and 3 differ only in case, and record 2 is a shorter prefix.
  expr_test::SmallTable small({{"ABC", "1.00", "", "T"}, {"AB", "2.00", "", "F"}, {"abc", "3.00", "", "T"}});
  const std::string path = small.table().DBFFileName();
  small.table().Close();
  struct Case {
    std::vector<std::string> options;
    std::vector<std::string> names;
  };
  // By default the trailing * makes a prefix match, so ABC and AB pass, and --nocase adds abc.
  // --no-partial compares the whole text, * included, and no record here holds it. For the last
  // case, record 2 has X above 1 but FLAG false.
  const std::vector<Case> cases = {
      {{"--filter", "NAME = 'AB*'"}, {"ABC", "AB"}},
      {{"--filter", "NAME = 'AB*'", "--nocase"}, {"ABC", "AB", "abc"}},
      {{"--filter", "NAME = 'AB*'", "--no-partial"}, {}},
      {{"--filter", "X > 1 .AND. FLAG"}, {"abc"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"dump", path};
    args.insert(args.end(), c.options.begin(), c.options.end());
    int status = -1;
    const std::vector<std::string> lines = Output(args, status);
    EXPECT_EQ(status, 0);
    std::vector<std::string> names;
    for (size_t i = 1; i < lines.size(); ++i) names.push_back(lines[i].substr(0, lines[i].find(',')));
    EXPECT_EQ(names, c.names) << c.options[1];
  }
}

}  // namespace
