// Key ranges hold the keys from LoKey to HiKey whatever the index's
// direction: on descending indexes of text, number and date keys (one
// written by another program, two built here) the walk both ways shows
// exactly the entries between the bounds, in the index's order.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "dbf/dbf_ntx.h"
#include "expr/table_filter.h"
#include "ntx/ntx_indexes.h"
#include "ntx_fixture.h"
#include "test_util.h"

namespace {

struct RangeCase {
  const char* index;  // fixture name, or the file built here
  const char* key;    // key expression when built here
  bool descend;
  std::string lo, hi;
};

class RangeTable {
 public:
  explicit RangeTable(const RangeCase& c) {
    namespace fs = std::filesystem;
    const std::string fixtures = expr_test::kNtxFixtures;
    fs::copy_file(fixtures + "/produtos.dbf", dir_.File("produtos.dbf"));
    const std::string ntx = dir_.File(std::string(c.index) + ".ntx");
    if (c.key == nullptr) fs::copy_file(fixtures + "/" + c.index + ".ntx", ntx);
    qxexpr::RegisterTableFilters();
    table_.SetDBFFileName(dir_.File("produtos.dbf"));
    table_.AccessMode().SetAccessMode(qxdbf::kReadWriteShared);
    table_.SetSetDeleted(false);
    if (c.key == nullptr) {
      index_ = &qxntx::Indexes(table_).Add(ntx);
      table_.SetIndexName(c.index);
      table_.Open();
      return;
    }
    table_.Open();
    index_ = &qxntx::Indexes(table_).Add(ntx);
    index_->SetKeyExpresion(c.key);
    index_->SetDesc(c.descend);
    index_->CreateIndex(true, 1 << 20);
    table_.SetIndexName(c.index);
  }
  qxdbf::TQxDBFNTX& table() { return table_; }
  qxntx::TQxNTXIndex& index() { return *index_; }

 private:
  qxdbf_test::TempDir dir_;
  qxdbf::TQxDBFNTX table_;
  qxntx::TQxNTXIndex* index_ = nullptr;
};

// The entries whose keys lie between lo and hi (each compared over its own
// length, in ascending byte order), in the index's order.
std::vector<int> Between(qxntx::TQxNTXIndex& index, const std::string& lo, const std::string& hi) {
  std::vector<int> recnos;
  for (int code = index.GoFirst(); code == qxntx::kOnEntry; code = index.GoNext()) {
    const std::string key = index.GetCurrentKey();
    if (key.compare(0, lo.size(), lo) >= 0 && key.compare(0, hi.size(), hi) <= 0)
      recnos.push_back(index.GetCurrentRecNo());
  }
  return recnos;
}

TEST(DescendingRanges, HoldTheKeysBetweenTheBoundsBothWays) {
  const std::vector<RangeCase> cases = {
      {"dcodigo", nullptr, true, "963000", "964000"},
      {"dcodigo", nullptr, true, "963", "963"},
      {"dcodigo", nullptr, true, "", "1"},
      {"codigo", nullptr, false, "963000", "964000"},
      {"dpreco", "PRECO", true, "000010000.00", "000020000.00"},
      {"dpreco", "PRECO", true, "000040000", "000050000"},
      {"ddate", "DATA", true, "20010101", "20011231"},
      {"ddate", "DATA", true, "2005", "2006"},
      {"adate", "DATA", false, "20010101", "20011231"},
  };
  for (const RangeCase& c : cases) {
    const std::string what = std::string(c.index) + " " + c.lo + ".." + c.hi;
    RangeTable t(c);
    const std::vector<int> expected = Between(t.index(), c.lo, c.hi);
    ASSERT_FALSE(expected.empty()) << what;
    t.index().SetRange(c.lo, c.hi);
    std::vector<int> forward, backward;
    for (t.table().First(); !t.table().Eof(); t.table().Next()) forward.push_back(t.table().RecNo());
    for (t.table().Last(); !t.table().Bof(); t.table().Prior()) backward.push_back(t.table().RecNo());
    std::reverse(backward.begin(), backward.end());
    EXPECT_EQ(forward, expected) << what;
    EXPECT_EQ(backward, expected) << what;
  }
}

}  // namespace
