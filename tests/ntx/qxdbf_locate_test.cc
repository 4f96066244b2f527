// qxdbf locate and lookup, run as the administrator runs them, on the
// fixture table another program wrote: the record a scan by hand finds,
// with and without the index on the field.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ntx_fixture.h"
#include "test_util.h"

namespace {

// Joins a name onto the fixture directory; these tests only read the fixtures.
std::string Fixture(const std::string& name) { return std::string(expr_test::kNtxFixtures) + "/" + name; }

// Splits on every comma, with no quoting. An empty line gives one empty cell, and "a,,b" gives
// three cells with an empty middle.
std::vector<std::string> Cells(const std::string& line) {
  std::vector<std::string> cells;
  size_t at = 0;
  for (;;) {
    const size_t comma = line.find(',', at);
    cells.push_back(line.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
    if (comma == std::string::npos) return cells;
    at = comma + 1;
  }
}

TEST(QxdbfLocate, AnswersTheRecordAScanByHandFinds) {
  int status = -1;
  // recno, deletion mark, CODIGO, ...
  const auto all = qxdbf_test::CliOutput({"dump", Fixture("produtos.dbf"), "--index", Fixture("codigo.ntx"),
                                          "--recno", "--deleted"}, status);
  ASSERT_EQ(status, 0);
  std::vector<std::vector<std::string>> rows(all.size());
  // The dump runs in index order, so rows are placed by record number rather than by line. Row 0
  // stays empty, and cell 1 is the deletion mark.
  for (size_t i = 1; i < all.size(); ++i) rows[std::stoul(Cells(all[i])[0])] = Cells(all[i]);
  // Every 250th record's code, a deleted record's (89) and the blank code (211).
  std::vector<int> sources = {1, 89, 211, 3000};
  for (int r = 250; r < 3000; r += 250) sources.push_back(r);
  for (const int source : sources) {
    const std::string code = rows[static_cast<size_t>(source)][2];
    int expected = 0;
    // expected is the lowest-numbered live record, one with an empty deletion mark, holding the
    // same code. It stays 0 when only deleted records hold that code, and then locate must fail.
    for (size_t r = 1; r < rows.size() && expected == 0; ++r)
      if (rows[r][1].empty() && rows[r][2] == code) expected = static_cast<int>(r);
    // The answer is the same with and without the index, so the indexed path must return the
    // record a plain scan finds first.
    for (const bool indexed : {false, true}) {
      SCOPED_TRACE("CODIGO \"" + code + "\"" + (indexed ? " with the index" : ""));
      std::vector<std::string> args = {"locate", Fixture("produtos.dbf"), "CODIGO", code};
      if (indexed) args.insert(args.end(), {"--index", Fixture("codigo.ntx")});
      const auto out = qxdbf_test::CliOutput(args, status);
      // When no live record matches, the command exits with status 1 and prints nothing.
      if (expected == 0) {
        EXPECT_EQ(status, 1);
        EXPECT_TRUE(out.empty());
      } else {
        EXPECT_EQ(status, 0);
        EXPECT_EQ(out, std::vector<std::string>{std::to_string(expected)});
      }
    }
  }
}

TEST(QxdbfLocate, OptionsLookupAndRefusals) {
  const std::string table = Fixture("produtos.dbf");
  int status = -1;
  // Without --deleted, cell 0 is the record number and the fields follow from cell 1: CODIGO,
  // NOME, PRECO, QUANT, DATA, ATIVO, GRUPO.
  const auto first = qxdbf_test::CliOutput({"dump", table, "--recno"}, status);
  ASSERT_GT(first.size(), 2u);
  // Record 2's name begins with "agua" in small letters.
  EXPECT_EQ(qxdbf_test::CliOutput({"locate", table, "NOME", "AGUA", "--partial", "--nocase"}, status),
            std::vector<std::string>{"2"});
  // Without --nocase the same partial search does not answer record 2.
  EXPECT_TRUE(qxdbf_test::CliOutput({"locate", table, "NOME", "AGUA", "--partial"}, status) !=
              std::vector<std::string>{"2"});
  const std::vector<std::string> row = Cells(first[1]);
  // Key fields and their values are separated by ';', and the requested fields come back
  // comma-separated. Here record 1's CODIGO and GRUPO are looked up to return its PRECO, DATA and
  // ATIVO cells.
  EXPECT_EQ(qxdbf_test::CliOutput({"lookup", table, "CODIGO;GRUPO", row[1] + ";" + row[7], "PRECO;DATA;ATIVO",
                                   "--index", Fixture("codigo.ntx")}, status),
            std::vector<std::string>{row[3] + "," + row[5] + "," + row[6]});
  EXPECT_EQ(status, 0);
  struct Refusal {
    std::vector<std::string> args;
  };
  // Each case is refused with status 2 and no output: an unknown field, a code longer than the
  // field, a price with more decimals than it holds, a non-number, an impossible date, and fewer
  // values than fields.
  for (const Refusal& r : std::vector<Refusal>{{{"NOPE", "1"}},
                                               {{"CODIGO", "1234567"}},
                                               {{"PRECO", "1.234"}},
                                               {{"PRECO", "abc"}},
                                               {{"DATA", "2021-02-30"}},
                                               {{"CODIGO;GRUPO", "1"}}}) {
    std::vector<std::string> args = {"locate", table};
    args.insert(args.end(), r.args.begin(), r.args.end());
    EXPECT_TRUE(qxdbf_test::CliOutput(args, status).empty());
    // The message names the case that failed.
    EXPECT_EQ(status, 2) << r.args[0] << " " << r.args[1];
  }
}

}  // namespace
