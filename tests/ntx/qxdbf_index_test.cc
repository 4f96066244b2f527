// qxdbf dump --index and qxdbf index info, run as the administrator runs
// them, on the indexes another program wrote.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "ntx_fixture.h"
#include "test_util.h"

namespace {

// qxdbf's standard output, line by line.
std::vector<std::string> Output(const std::vector<std::string>& args, int& status) {
  // Returns the standard output lines and stores the exit status in status.
  return qxdbf_test::CliOutput(args, status);
}

// Joins a name onto the fixture directory; these tests only read the fixtures.
std::string Fixture(const std::string& name) { return std::string(expr_test::kNtxFixtures) + "/" + name; }

// The record numbers of a --recno dump, without its header row.
std::vector<int> RecNos(const std::vector<std::string>& lines) {
  // Skips the header row at index 0. Each later line begins with its record number up to the first
  // comma, and std::stoi throws on a line that does not.
  std::vector<int> recnos;
  for (size_t i = 1; i < lines.size(); ++i) recnos.push_back(std::stoi(lines[i].substr(0, lines[i].find(','))));
  return recnos;
}

// Walks each fixture index twice. With --deleted the dump must list every entry in tree order;
// without it, the same order less the deleted records.
TEST(QxdbfDumpIndex, WalksEveryFixtureIndexInItsWritersOrder) {
  for (const char* name : {"ativos", "codigo", "data", "dcodigo", "ddata", "grpnome", "grupo", "leftright", "nome",
                           "preco", "quant"}) {
    const expr_test::NtxKeys keys = expr_test::LoadNtxKeys(name);
    int status = -1;
    const auto all = Output({"dump", Fixture("produtos.dbf"), "--index", Fixture(std::string(name) + ".ntx"),
                             "--recno", "--deleted"},
                            status);
    ASSERT_EQ(status, 0) << name;
    std::vector<int> expected, live;
    std::set<int> deleted;
    // A deleted row carries ",*" right after its record number. std::stoi reads that leading
    // number and stops at the comma.
    for (size_t i = 1; i < all.size(); ++i)
      if (all[i].find(",*") != std::string::npos) deleted.insert(std::stoi(all[i]));
    for (const auto& [recno, key] : keys.in_order) {
      expected.push_back(recno);
      if (deleted.count(recno) == 0) live.push_back(recno);
    }
    // With --deleted the dump lists exactly the index order, deleted records included.
    EXPECT_EQ(RecNos(all), expected) << name;
    const auto shown = Output({"dump", Fixture("produtos.dbf"), "--index", Fixture(std::string(name) + ".ntx"),
                               "--recno"},
                              status);
    EXPECT_EQ(RecNos(shown), live) << name;
  }
}

TEST(QxdbfDumpIndex, SeeksAndRanges) {
  const expr_test::NtxKeys keys = expr_test::LoadNtxKeys("codigo");
  const std::string table = Fixture("produtos.dbf"), index = Fixture("codigo.ntx");
  int status = -1;
  // An exact seek that finds nothing prints nothing.
  EXPECT_TRUE(Output({"dump", table, "--index", index, "--seek", "ZZZ"}, status).empty());
  // A seek that finds nothing exits with status 1.
  EXPECT_EQ(status, 1);
  // A soft seek starts at the next key; a partial one at the first key it begins.
  auto lines = Output({"dump", table, "--index", index, "--recno", "--deleted", "--seek", "0100", "--partial"}, status);
  EXPECT_EQ(status, 0);
  size_t first = 0;
  while (keys.in_order[first].second.compare(0, 4, "0100") < 0) ++first;
  ASSERT_GT(lines.size(), 1u);
  EXPECT_EQ(RecNos(lines).front(), keys.in_order[first].first);
  // The partial seek runs from that key to the end of the index.
  EXPECT_EQ(RecNos(lines).size(), keys.in_order.size() - first);
  lines = Output({"dump", table, "--index", index, "--recno", "--deleted", "--range", "0100", "0101"}, status);
  std::vector<int> expected;
  // Only the first four characters of each key are compared, inclusive at both ends, so any key
  // beginning "0101" falls inside the range.
  for (const auto& [recno, key] : keys.in_order)
    if (key.compare(0, 4, "0100") >= 0 && key.compare(0, 4, "0101") <= 0) expected.push_back(recno);
  EXPECT_EQ(RecNos(lines), expected);
  // A non-empty expected list keeps the comparison from passing on two empty lists.
  EXPECT_FALSE(expected.empty());
}

TEST(QxdbfIndexInfo, PrintsTheHeader) {
  int status = -1;
  const auto lines = Output({"index", "info", Fixture("dcodigo.ntx")}, status);
  EXPECT_EQ(status, 0);
  // The header fields, printed in this order with these labels.
  const std::vector<std::string> expected = {
      "signature: 6", "version: 1",      "root: 50176",        "free list: 0",  "key size: 6",
      "key decimals: 0", "max items: 62", "half page: 31",     "key expression: CODIGO",
      "for expression: ", "unique: no",   "descend: yes",       "order name: "};
  EXPECT_EQ(lines, expected);
  // A table file given as an index is refused with status 1.
  Output({"index", "info", Fixture("produtos.dbf")}, status);
  EXPECT_EQ(status, 1);
}

}  // namespace
