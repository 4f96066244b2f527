// The indexes another program wrote (tests/fixtures/ntx): walks, seeks and
// ranges through the table land exactly where the stored keys say.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "dbf/dbf_ntx.h"
#include "expr/table_filter.h"
#include "ntx/ntx_indexes.h"
#include "ntx_fixture.h"
#include "test_util.h"

namespace {

using expr_test::LoadNtxKeys;
using expr_test::NtxKeys;

// Every fixture index the walk test runs over; each name is both the .ntx file copied in and the
// key list LoadNtxKeys reads under that name.
const char* const kAll[] = {"ativos", "codigo", "data", "dcodigo", "ddata", "grpnome",
                            "grupo",  "leftright", "nome", "preco", "quant"};

// A copy of the fixture table with one of its indexes, opened shared with
// Clipper locks, in index order.
class FixtureTable {
 public:
  // Copies the table and index into a fresh directory first, so tests that change or delete the
  // index file leave the fixtures untouched. The index is added and chosen before Open.
  explicit FixtureTable(const std::string& name, bool set_deleted = false, const std::string& filter = "") {
    namespace fs = std::filesystem;
    fs::copy_file(std::string(expr_test::kNtxFixtures) + "/produtos.dbf", dir_.File("produtos.dbf"));
    fs::copy_file(std::string(expr_test::kNtxFixtures) + "/" + name + ".ntx", dir_.File(name + ".ntx"));
    qxexpr::RegisterTableFilters();
    table_.SetDBFFileName(dir_.File("produtos.dbf"));
    table_.AccessMode().SetAccessMode(qxdbf::kReadWriteShared);
    table_.SetSetDeleted(set_deleted);
    table_.SetFilter(filter);
    table_.SetFiltered(!filter.empty());
    index_ = &qxntx::Indexes(table_).Add(dir_.File(name + ".ntx"));
    table_.SetIndexName(name);
    table_.Open();
  }
  qxdbf::TQxDBFNTX& table() { return table_; }
  qxntx::TQxNTXIndex& index() { return *index_; }

  std::vector<int> Forward() {
    std::vector<int> seen;
    for (table_.First(); !table_.Eof(); table_.Next()) seen.push_back(table_.RecNo());
    return seen;
  }
  std::vector<int> Backward() {
    std::vector<int> seen;
    for (table_.Last(); !table_.Bof(); table_.Prior()) seen.push_back(table_.RecNo());
    std::reverse(seen.begin(), seen.end());
    return seen;
  }

 private:
  // Declared before table_, so it is destroyed after the table.
  qxdbf_test::TempDir dir_;
  qxdbf::TQxDBFNTX table_;
  qxntx::TQxNTXIndex* index_ = nullptr;
};

// Computed once and kept in a function-local static. The codigo copy is read in natural order with
// SetDeleted off, so deleted records are still visited and their marks can be read.
std::set<int> DeletedRecords() {
  static const std::set<int> deleted = [] {
    FixtureTable t("codigo");
    t.table().SetIndexName("");
    std::set<int> marks;
    for (t.table().First(); !t.table().Eof(); t.table().Next())
      if (t.table().Deleted()) marks.insert(t.table().RecNo());
    return marks;
  }();
  return deleted;
}

// Keeps the writer's tree order, dropping records marked deleted only when the walk under test
// runs with SetDeleted.
std::vector<int> Expected(const NtxKeys& keys, bool without_deleted) {
  const std::set<int> deleted = DeletedRecords();
  std::vector<int> order;
  for (const auto& [recno, key] : keys.in_order)
    if (!without_deleted || deleted.count(recno) == 0) order.push_back(recno);
  return order;
}

class FixtureWalk : public testing::TestWithParam<const char*> {};

TEST_P(FixtureWalk, WalksInTheWritersOrderBothWaysWithAndWithoutDeleted) {
  const NtxKeys keys = LoadNtxKeys(GetParam());
  for (bool set_deleted : {false, true}) {
    // Each state opens its own copy, so one walk's position or settings cannot leak into the
    // other.
    FixtureTable t(GetParam(), set_deleted);
    const std::vector<int> expected = Expected(keys, set_deleted);
    // Deleted records among the index's entries, so that the walk with
    // SetDeleted has some to skip (the unique index keeps the first record
    // of each key, none of them deleted in this table).
    if (set_deleted && !t.index().Unique()) {
      ASSERT_LT(expected.size(), keys.in_order.size()) << GetParam();
    }
    EXPECT_EQ(t.Forward(), expected) << GetParam() << " SetDeleted " << set_deleted;
    // Backward reverses what it saw, so both walks are checked against the same forward list.
    EXPECT_EQ(t.Backward(), expected) << GetParam() << " SetDeleted " << set_deleted;
  }
}

INSTANTIATE_TEST_SUITE_P(AllFixtures, FixtureWalk, testing::ValuesIn(kAll));

// The first visible entry a seek must land on, found by a plain scan of the
// stored keys in tree order.
int Oracle(const NtxKeys& keys, const std::string& sought, bool partial, bool soft, bool descend,
           const std::set<int>& hidden) {
  // Only the first len bytes take part. An exact seek (neither partial nor soft) with a shorter
  // text finds nothing: for example, "01" against a 6-byte key returns 0.
  const size_t len = std::min(sought.size(), static_cast<size_t>(keys.key_size));
  if (!partial && !soft && len < static_cast<size_t>(keys.key_size)) return 0;
  for (const auto& [recno, key] : keys.in_order) {
    int c = sought.compare(0, len, key, 0, len);
    // For a descending index the sign is flipped, so c > 0 still means the stored key comes before
    // the sought one in tree order.
    if (descend) c = -c;
    if (c > 0) continue;
    // The first key not before the sought one decides. A different key ends an exact or partial
    // seek with 0, while a soft seek accepts it.
    if (c != 0 && !soft) return 0;
    // A hidden entry is passed over. The next duplicate may then match; otherwise the next round
    // returns 0, or, when soft, the next visible key.
    if (hidden.count(recno) == 0) return recno;
  }
  return 0;
}

struct SeekCase {
  const char* index;
  bool descend;
};

class FixtureSeek : public testing::TestWithParam<SeekCase> {};

TEST_P(FixtureSeek, ExactPartialAndSoftSeeksLandWhereTheKeysSay) {
  const NtxKeys keys = LoadNtxKeys(GetParam().index);
  for (bool set_deleted : {false, true}) {
    FixtureTable t(GetParam().index, set_deleted);
    const std::set<int> hidden = set_deleted ? DeletedRecords() : std::set<int>();
    std::vector<std::string> sought;
    // Every 97th stored key gives three texts: the key itself, its first three bytes, and the key
    // with its last byte raised by one.
    for (size_t i = 0; i < keys.in_order.size(); i += 97) {
      const std::string& key = keys.in_order[i].second;
      sought.push_back(key);                    // present
      sought.push_back(key.substr(0, 3));       // a prefix
      std::string above = key;
      above.back() = static_cast<char>(above.back() + 1);
      sought.push_back(above);                  // likely absent: soft lands after it
    }
    // In byte order no stored key exceeds this text. A soft seek on an ascending index therefore
    // returns 0, while on the descending one the sign flip makes the first visible entry the
    // answer.
    sought.push_back(std::string(static_cast<size_t>(keys.key_size), '\xFF'));  // past the last key
    sought.push_back(std::string(static_cast<size_t>(keys.key_size), ' '));
    for (const std::string& s : sought)
      for (bool partial : {false, true})
        for (bool soft : {false, true})
          EXPECT_EQ(t.index().SeekKey(s, partial, 0, soft), Oracle(keys, s, partial, soft, GetParam().descend, hidden))
              << "\"" << s << "\" partial " << partial << " soft " << soft << " SetDeleted " << set_deleted;
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FixtureSeek,
                         testing::Values(SeekCase{"codigo", false}, SeekCase{"dcodigo", true},
                                         SeekCase{"nome", false}, SeekCase{"ddata", false}));

TEST(FixtureSeek, DuplicatesWithARecordNumberLandOnThatEntry) {
  const NtxKeys keys = LoadNtxKeys("codigo");
  FixtureTable t("codigo");
  // The blank codes are duplicates of one key.
  const std::string blank(6, ' ');
  // Collected in tree order, so blanks[0] is where a seek without a record number must land.
  std::vector<int> blanks;
  for (const auto& [recno, key] : keys.in_order)
    if (key == blank) blanks.push_back(recno);
  ASSERT_GT(blanks.size(), 3u);
  EXPECT_EQ(t.index().SeekKey(blank, false, 0, false), blanks[0]);
  // Each blank record is reached by its own record number, not just the first record of the run.
  for (int recno : blanks) EXPECT_EQ(t.index().SeekKey(blank, false, recno, false), recno);
}

TEST(FixtureSeek, SeeksSkipRecordsTheFilterHides) {
  const NtxKeys keys = LoadNtxKeys("grpnome");
  FixtureTable all("grpnome");
  FixtureTable t("grpnome", false, "PRECO > 500");
  // Hidden records are found through an unfiltered copy, whose walk visits every record.
  std::set<int> hidden;
  for (all.table().First(); !all.table().Eof(); all.table().Next())
    if (all.table().FieldByName("PRECO").AsFloat() <= 500) hidden.insert(all.table().RecNo());
  ASSERT_FALSE(hidden.empty());
  // Every 131st entry yields a 3-byte partial seek and a soft seek on the full key, each compared
  // with the scan that skips hidden records.
  for (size_t i = 0; i < keys.in_order.size(); i += 131) {
    const std::string prefix = keys.in_order[i].second.substr(0, 3);
    EXPECT_EQ(t.index().SeekKey(prefix, true, 0, false), Oracle(keys, prefix, true, false, false, hidden)) << prefix;
    EXPECT_EQ(t.index().SeekKey(keys.in_order[i].second, false, 0, true),
              Oracle(keys, keys.in_order[i].second, false, true, false, hidden));
  }
  std::vector<int> expected;
  for (const auto& [recno, key] : keys.in_order)
    if (hidden.count(recno) == 0) expected.push_back(recno);
  EXPECT_EQ(t.Forward(), expected);
  EXPECT_EQ(t.Backward(), expected);
}

TEST(FixtureWalk, ALongRunOfHiddenRecordsAtTheEndIsSkippedBothWays) {
  const NtxKeys keys = LoadNtxKeys("codigo");
  // Only the first 100 entries in key order pass.
  std::string list;
  std::vector<int> expected;
  for (size_t i = 0; i < 100; ++i) expected.push_back(keys.in_order[i].first);
  FixtureTable t("codigo");
  std::set<int> shown(expected.begin(), expected.end());
  // Every entry from the 101st to the end is hidden, so Backward, which starts at Last, must pass
  // over that whole run before reaching a visible record.
  t.table().OnFilterRecord = [&](qxdbf::TDataSet& d, bool& accept) { accept = shown.count(d.RecNo()) > 0; };
  t.table().SetFiltered(true);
  EXPECT_EQ(t.Forward(), expected);
  EXPECT_EQ(t.Backward(), expected);
}

TEST(FixtureRange, WalksOnlyTheKeysBetweenLoAndHi) {
  const NtxKeys keys = LoadNtxKeys("nome");
  struct Case {
    std::string lo, hi;
  } cases[] = {{"B", "D"}, {"CAFE", "CAFE"}, {"", "B"}, {"X", "ZZZZ"}, {"M", "A"}};
  for (const Case& c : cases) {
    FixtureTable t("nome");
    t.index().SetRange(c.lo, c.hi);
    std::vector<int> expected;
    // A key is kept when its first lo-length bytes are not below lo and its first hi-length bytes
    // are not above hi. For example, DAVID falls in B..D because its first byte equals D, and M..A
    // holds nothing.
    for (const auto& [recno, key] : keys.in_order)
      if ((c.lo.empty() || key.compare(0, c.lo.size(), c.lo) >= 0) && key.compare(0, c.hi.size(), c.hi) <= 0)
        expected.push_back(recno);
    EXPECT_EQ(t.Forward(), expected) << c.lo << ".." << c.hi;
    EXPECT_EQ(t.Backward(), expected) << c.lo << ".." << c.hi;
  }
}

TEST(FixtureRange, AnEmptyHiKeyHoldsNoKey) {
  FixtureTable t("nome");
  // Unlike an empty lo, which leaves the low side open, an empty hi admits nothing; the prefix
  // rule used above would instead accept every key.
  t.index().SetRange("A", "");
  EXPECT_TRUE(t.table().IsEmpty());
  EXPECT_FALSE(t.index().InRange("ABC"));
}

TEST(FixtureTableOrder, SetRecNoAndBookmarksContinueInIndexOrder) {
  const NtxKeys keys = LoadNtxKeys("nome");
  FixtureTable t("nome");
  // Starting at 1 and stopping one short of the end gives every chosen entry a neighbour on both
  // sides. The bookmark returns the table to entry i, so Prior lands on i - 1, not i.
  for (size_t i = 1; i + 1 < keys.in_order.size(); i += 211) {
    t.table().SetRecNo(keys.in_order[i].first);
    ASSERT_EQ(t.table().RecNo(), keys.in_order[i].first);
    const qxdbf::TBookmark mark = t.table().GetBookmark();
    t.table().Next();
    EXPECT_EQ(t.table().RecNo(), keys.in_order[i + 1].first);
    t.table().GotoBookmark(mark);
    t.table().Prior();
    EXPECT_EQ(t.table().RecNo(), keys.in_order[i - 1].first);
  }
}

TEST(FixtureTableOrder, SwitchingIndexesKeepsTheRecordAndNaturalOrderComesBack) {
  FixtureTable t("nome");
  // In natural order Next moves 1234 to 1235, and switching back to the index keeps that record
  // rather than going to the top.
  t.table().SetRecNo(1234);
  t.table().SetIndexName("");
  EXPECT_EQ(t.table().RecNo(), 1234);
  t.table().Next();
  EXPECT_EQ(t.table().RecNo(), 1235);
  t.table().SetIndexName("nome");
  EXPECT_EQ(t.table().RecNo(), 1235);
  EXPECT_EQ(t.table().IndexName(), "nome");
}

TEST(FixtureIndexSteps, GoStepsAndLastKeyFollowTheStoredOrder) {
  const NtxKeys keys = LoadNtxKeys("grpnome");
  FixtureTable t("grpnome");
  qxntx::TQxNTXIndex& index = t.index();
  // Steps return 0 on success. GoNext past the last entry returns 2, and GoPrior before the first
  // entry returns 1.
  ASSERT_EQ(index.GoFirst(), 0);
  size_t i = 0;
  do {
    ASSERT_EQ(index.GetCurrentRecNo(), keys.in_order[i].first) << i;
    ASSERT_EQ(index.GetCurrentKey(), keys.in_order[i].second);
    ++i;
  } while (index.GoNext() == 0);
  EXPECT_EQ(i, keys.in_order.size());
  EXPECT_EQ(index.GoNext(), 2);
  ASSERT_EQ(index.GoLast(), 0);
  // GoPrior is called only while an entry remains before j, so the final GoPrior below is the one
  // that runs off the start.
  for (size_t j = keys.in_order.size(); j-- > 0;) {
    ASSERT_EQ(index.GetCurrentRecNo(), keys.in_order[j].first) << j;
    if (j > 0) {
      ASSERT_EQ(index.GoPrior(), 0);
    }
  }
  EXPECT_EQ(index.GoPrior(), 1);
  std::string key;
  int32_t recno = 0;
  ASSERT_TRUE(index.GetLastKey(key, recno));
  EXPECT_EQ(recno, keys.in_order.back().first);
  EXPECT_EQ(key, keys.in_order.back().second);
}

TEST(FixtureIndexSteps, ScanRangeRaisesOnSubIndexForTheKeysBetween) {
  const NtxKeys keys = LoadNtxKeys("codigo");
  FixtureTable t("codigo");
  std::vector<int> seen;
  // The callback sees each 6-byte key from 01 to 02 in tree order. Setting exit_code at the 50th
  // key stops the scan, so the expected list is capped at 50 as well.
  t.index().OnSubIndex = [&](qxntx::TQxNTXIndex&, std::string& key, uint32_t recno, int32_t& exit_code) {
    EXPECT_EQ(key.size(), 6u);
    seen.push_back(static_cast<int>(recno));
    if (seen.size() == 50) exit_code = 1;
  };
  ASSERT_TRUE(t.index().ScanRange("01", "02"));
  std::vector<int> expected;
  for (const auto& [recno, key] : keys.in_order)
    if (key.compare(0, 2, "01") >= 0 && key.compare(0, 2, "02") <= 0 && expected.size() < 50) expected.push_back(recno);
  EXPECT_EQ(seen, expected);
}

TEST(FixtureHeader, ExpressionsAndFlagsComeFromTheHeader) {
  FixtureTable ativos("ativos");
  EXPECT_EQ(ativos.index().ForExpresion(), "ATIVO");
  EXPECT_TRUE(ativos.index().HasFor());
  FixtureTable grupo("grupo");
  EXPECT_TRUE(grupo.index().Unique());
  FixtureTable dcodigo("dcodigo");
  EXPECT_TRUE(dcodigo.index().Desc());
  EXPECT_EQ(dcodigo.index().KeyExpresion(), "CODIGO");
  EXPECT_EQ(dcodigo.index().Order(), "dcodigo");
}

}  // namespace

namespace {

TEST(FixtureFields, SeeksAndRangesFromFieldValues) {
  const NtxKeys keys = LoadNtxKeys("codigo");
  FixtureTable t("codigo");
  qxexpr::Value code;
  // Entry 500 is used, so the fixture must hold more than 500 keys; its record number is what the
  // seeks by field value must return.
  const std::string wanted = keys.in_order[500].second;
  code.SetString(wanted.data(), wanted.size());
  EXPECT_EQ(t.index().AcceptsFields("CODIGO"), 1);
  EXPECT_EQ(t.index().AcceptsFields("NOME"), 0);
  EXPECT_EQ(t.index().SeekFields("CODIGO", {code}, false, false), keys.in_order[500].first);
  EXPECT_EQ(t.index().FindKeyFields("CODIGO", {code}, false, false), keys.in_order[500].first);
  // A field that is not the key expression finds nothing.
  EXPECT_EQ(t.index().FindKeyFields("NOME", {code}, false, false), 0);
  qxexpr::Value prefix;
  prefix.SetString(wanted.data(), 3);
  // A range built from a 3-byte prefix keeps exactly the keys that share it, in tree order.
  t.index().SetRangeByVariant("CODIGO", {prefix});
  std::vector<int> expected;
  for (const auto& [recno, key] : keys.in_order)
    if (key.compare(0, 3, wanted, 0, 3) == 0) expected.push_back(recno);
  EXPECT_EQ(t.Forward(), expected);
}

TEST(FixtureFields, ATempIndexFileGoesWithItsClose) {
  FixtureTable t("codigo");
  // Taken before Close, which removes the file of a temporary index; once temporary, the index
  // also no longer accepts field seeks.
  const std::string path = t.index().NTXFileName();
  t.index().SetTemp(true);
  EXPECT_EQ(t.index().AcceptsFields("CODIGO"), 0);
  t.table().Close();
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
