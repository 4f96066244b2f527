// qxdbf dump --seek/--range with values as dump prints them (keys built
// through the index's key expression), --raw-key, and qxdbf index keys, on
// the indexes another program wrote.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "ntx_fixture.h"
#include "test_util.h"

namespace {

std::vector<std::string> Output(const std::vector<std::string>& args, int& status) {
  return qxdbf_test::CliOutput(args, status);
}

std::string Fixture(const std::string& name) { return std::string(expr_test::kNtxFixtures) + "/" + name; }

// Every record's cells as dump prints them (deleted records too), by
// record number.
std::map<int, std::vector<std::string>> Records() {
  int status = -1;
  const auto lines = Output({"dump", Fixture("produtos.dbf"), "--deleted"}, status);
  std::map<int, std::vector<std::string>> records;
  for (size_t i = 1; i < lines.size(); ++i) {
    std::vector<std::string> cells;
    size_t at = lines[i].find(',') + 1;  // past the deletion mark
    for (size_t end; (end = lines[i].find(',', at)) != std::string::npos; at = end + 1)
      cells.push_back(lines[i].substr(at, end - at));
    cells.push_back(lines[i].substr(at));
    records[static_cast<int>(i)] = cells;
  }
  return records;
}

int FirstRecNo(const std::vector<std::string>& lines) {
  return lines.size() < 2 ? 0 : std::stoi(lines[1].substr(0, lines[1].find(',')));
}

enum Column { kCodigo, kNome, kPreco, kQuant, kData, kAtivo, kGrupo };

TEST(QxdbfValueSeek, NumbersAndDatesAsDumpPrintsThemFindTheirFirstEntry) {
  const auto records = Records();
  ASSERT_EQ(records.size(), 3000u);
  struct Index {
    const char* name;
    Column column;
  };
  for (const Index& ix : {Index{"preco", kPreco}, Index{"quant", kQuant}, Index{"data", kData},
                          Index{"ddata", kData}, Index{"grupo", kGrupo}}) {
    const expr_test::NtxKeys keys = expr_test::LoadNtxKeys(ix.name);
    for (int recno = 1; recno <= 3000; recno += 199) {
      const std::string& value = records.at(recno).at(ix.column);
      if (value.empty()) continue;  // an empty date is no value to seek
      // The first entry whose record holds the same value.
      int expected = 0;
      for (const auto& [r, k] : keys.in_order)
        if (records.at(r).at(ix.column) == value) {
          expected = r;
          break;
        }
      int status = -1;
      const auto lines = Output({"dump", Fixture("produtos.dbf"), "--index", Fixture(std::string(ix.name) + ".ntx"),
                                 "--recno", "--deleted", "--seek", value},
                                status);
      EXPECT_EQ(status, 0) << ix.name << " " << value;
      EXPECT_EQ(FirstRecNo(lines), expected) << ix.name << " " << value;
    }
  }
}

TEST(QxdbfValueSeek, SoftPartialRawKeyAndRefusals) {
  const std::string table = Fixture("produtos.dbf");
  int status = -1;
  // Between two prices: the soft seek lands on the next one.
  auto lines = Output({"dump", table, "--index", Fixture("preco.ntx"), "--recno", "--seek", "23948.7", "--soft"}, status);
  EXPECT_EQ(FirstRecNo(lines), 1);  // 23948.77
  Output({"dump", table, "--index", Fixture("preco.ntx"), "--seek", "23948.7"}, status);
  EXPECT_EQ(status, 1);
  // The key expression upper-cases the value; the stored text is upper case.
  lines = Output({"dump", table, "--index", Fixture("nome.ntx"), "--recno", "--seek", "acucar pilao", "--partial"},
                 status);
  EXPECT_EQ(status, 0);
  ASSERT_GT(lines.size(), 1u);
  EXPECT_NE(lines[1].find("ACUCAR PILAO"), std::string::npos);
  Output({"dump", table, "--index", Fixture("nome.ntx"), "--seek", "acucar pilao", "--partial", "--raw-key"}, status);
  EXPECT_EQ(status, 1);
  lines = Output({"dump", table, "--index", Fixture("preco.ntx"), "--recno", "--seek", "000023948.77", "--raw-key"},
                 status);
  EXPECT_EQ(FirstRecNo(lines), 1);
  // A value the first field cannot take is refused.
  for (const char* index : {"preco.ntx", "data.ntx"}) {
    Output({"dump", table, "--index", Fixture(index), "--seek", "abc"}, status);
    EXPECT_EQ(status, 1) << index;
  }
  // One value of a key on two fields is a prefix: GRUPO 5, any name.
  lines = Output({"dump", table, "--index", Fixture("grpnome.ntx"), "--seek", "5"}, status);
  EXPECT_EQ(status, 0);
  ASSERT_GT(lines.size(), 1u);
  EXPECT_EQ(lines[1].substr(lines[1].rfind(',') + 1), "5");
}

// The record numbers of `index` whose stored keys lie between lo and hi.
std::vector<int> KeysBetween(const std::string& index, const std::string& lo, const std::string& hi) {
  std::vector<int> recnos;
  for (const auto& [recno, key] : expr_test::LoadNtxKeys(index).in_order)
    if (key.compare(0, lo.size(), lo) >= 0 && key.compare(0, hi.size(), hi) <= 0) recnos.push_back(recno);
  return recnos;
}

std::vector<int> RecNos(const std::vector<std::string>& lines) {
  std::vector<int> recnos;
  for (size_t i = 1; i < lines.size(); ++i) recnos.push_back(std::stoi(lines[i].substr(0, lines[i].find(','))));
  return recnos;
}

TEST(QxdbfValueSeek, RangesOfValuesEitherWayRound) {
  const std::string table = Fixture("produtos.dbf");
  struct Case {
    const char* index;
    std::string lo, hi;             // as given
    std::string key_lo, key_hi;     // the stored keys they name
  };
  const std::vector<Case> cases = {
      {"preco", "10000", "20000.5", "000010000.00", "000020000.50"},
      {"data", "2001-01-01", "2001-12-31", "20010101", "20011231"},
      // DESCEND(DATA): the later date has the lower key.
      {"ddata", "2001-01-01", "2001-12-31", "0002779533", "0002779897"},
      {"ddata", "2001-12-31", "2001-01-01", "0002779533", "0002779897"},
      {"dcodigo", "963000", "964000", "963000", "964000"},
      {"dcodigo", "964000", "963000", "963000", "964000"},
  };
  for (const Case& c : cases) {
    int status = -1;
    const auto lines = Output({"dump", table, "--index", Fixture(std::string(c.index) + ".ntx"), "--recno",
                               "--deleted", "--range", c.lo, c.hi},
                              status);
    EXPECT_EQ(status, 0);
    const std::vector<int> expected = KeysBetween(c.index, c.key_lo, c.key_hi);
    EXPECT_FALSE(expected.empty()) << c.index;
    EXPECT_EQ(RecNos(lines), expected) << c.index << " " << c.lo << ".." << c.hi;
  }
}

std::vector<std::string> FileLines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(QxdbfIndexKeys, ListsTheEntriesAsTheOtherProgramsToolsDo) {
  const std::string table = Fixture("produtos.dbf");
  for (const char* name : {"codigo", "dcodigo", "ddata", "preco", "ativos"}) {
    int status = -1;
    EXPECT_EQ(Output({"index", "keys", table, Fixture(std::string(name) + ".ntx")}, status),
              FileLines(Fixture(std::string(name) + ".keys")))
        << name;
    EXPECT_EQ(status, 0);
  }
  // Within a range of values: the lines of the keys between.
  int status = -1;
  const auto lines = Output({"index", "keys", table, Fixture("dcodigo.ntx"), "--range", "963000", "964000"}, status);
  std::vector<std::string> expected;
  for (const std::string& line : FileLines(Fixture("dcodigo.keys"))) {
    const std::string key = line.substr(line.rfind('\t') + 1);
    if (key >= "963000" && key <= "964000") expected.push_back(line);
  }
  EXPECT_EQ(lines, expected);
  EXPECT_EQ(lines.size(), 6u);
}

}  // namespace
