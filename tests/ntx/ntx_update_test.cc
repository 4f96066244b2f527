// Keys entering and leaving a tree: splits, equal keys, the unique and FOR
// rules, both deletion styles, page reuse and the published version, and a
// long random run checked against a sorted model.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <utility>

#include "dbf/coding.h"
#include "dbf/errors.h"
#include "dbf/platform_file.h"
#include "ntx_test_table.h"

namespace {

using ntx_test::Entries;
using ntx_test::KeyTable;
using ntx_test::Pad;
using ntx_test::Walk;

// The tree as the file holds it: entry counts level by level, and the free list.
struct Shape {
  std::vector<std::vector<int>> levels;
  std::vector<uint32_t> free_pages;
  uint16_t version = 0;
};

Shape ReadShape(const std::string& path) {
  const std::vector<uint8_t> file = qxdbf_test::ReadAll(path);
  const qxntx::NtxHeader h = qxntx::DecodeHeader(file.data(), path);
  Shape shape;
  shape.version = h.version;
  std::vector<uint32_t> level{h.root};
  while (!level.empty()) {
    std::vector<int> counts;
    std::vector<uint32_t> next;
    for (uint32_t offset : level) {
      const uint8_t* page = file.data() + offset;
      counts.push_back(qxntx::PageCount(page));
      for (int i = 0; i <= qxntx::PageCount(page); ++i)
        if (uint32_t child = qxntx::SlotChild(qxntx::PageSlot(page, i))) next.push_back(child);
    }
    shape.levels.push_back(counts);
    level = next;
  }
  for (uint32_t f = h.free_list; f != 0; f = qxntx::SlotChild(qxntx::PageSlot(file.data() + f, 0)))
    shape.free_pages.push_back(f);
  return shape;
}


std::vector<std::string> Numbered(int count) {
  std::vector<std::string> keys;
  for (int i = 0; i < count; ++i) keys.push_back("K" + std::to_string(1000 + i));
  return keys;
}

void AppendKey(KeyTable& t, const std::string& key) {
  t.table().Append();
  t.table().FieldByName("K").SetAsString(key);
  t.table().Post();
}

std::string VerifyFault(qxntx::TQxNTXIndex& index) {
  try {
    EXPECT_TRUE(index.VerifyIndex());
  } catch (const qxdbf::EQxDBFError& e) {
    return e.what();
  }
  return "ok";
}

// Key size 100: 8 entries a page, half page 4.
TEST(NtxInsert, AFullRootSplitsUnderANewRootAndTheVersionMoves) {
  KeyTable t(Numbered(8), 100, 0);
  t.Open();
  const uint16_t before = ReadShape(t.ntx_path()).version;
  AppendKey(t, "K1004A");
  const Shape shape = ReadShape(t.ntx_path());
  EXPECT_EQ(shape.levels, (std::vector<std::vector<int>>{{1}, {4, 4}}));
  EXPECT_NE(shape.version, before);
  EXPECT_EQ(VerifyFault(t.index()), "ok");
  EXPECT_EQ(t.Forward(), (std::vector<int>{1, 2, 3, 4, 5, 9, 6, 7, 8}));
}

TEST(NtxInsert, AFullLeafSplitsInTwoHalvesAndAddsOneSeparator) {
  KeyTable t(Numbered(17), 100, 8);
  ASSERT_EQ(ReadShape(t.ntx_path()).levels, (std::vector<std::vector<int>>{{1}, {8, 8}}));
  t.Open();
  AppendKey(t, "K2000");
  EXPECT_EQ(ReadShape(t.ntx_path()).levels, (std::vector<std::vector<int>>{{2}, {8, 4, 4}}));
  EXPECT_EQ(VerifyFault(t.index()), "ok");
}

TEST(NtxInsert, EqualKeysAreStoredByRecordNumberWhateverTheOrderOfInsertion) {
  KeyTable t({"B", "B", "A", "B", "B"}, 4, 0);
  t.Open();
  for (int recno : {1, 2, 4, 5}) EXPECT_TRUE(t.index().DeleteKey(Pad("B", 4), recno));
  for (int recno : {5, 2, 4, 1}) t.index().AddKey(Pad("B", 4), recno);
  EXPECT_EQ(Walk(t.index()), (Entries{{"A   ", 3}, {"B   ", 1}, {"B   ", 2}, {"B   ", 4}, {"B   ", 5}}));
  EXPECT_EQ(VerifyFault(t.index()), "ok");
}

TEST(NtxInsert, UniqueAndForRefusalsLeaveTheIndexAsItWas) {
  KeyTable t({"A", "B", "C"}, 4, 0);
  t.Open();
  t.index().SetUnique(true);
  AppendKey(t, "B");
  // The new record has no entry: the active unique index shows the one
  // holding its key.
  EXPECT_EQ(t.table().RecNo(), 2);
  t.index().SetUnique(false);
  t.index().SetForExpresion("K <> 'X'");
  AppendKey(t, "X");
  EXPECT_EQ(Walk(t.index()), (Entries{{"A   ", 1}, {"B   ", 2}, {"C   ", 3}}));
  AppendKey(t, "D");
  EXPECT_EQ(Walk(t.index()).back(), (std::pair<std::string, int>{"D   ", 6}));
  EXPECT_EQ(VerifyFault(t.index()), "ok");
}

TEST(NtxInsert, APostThatMovesTheActiveKeyLeavesTheCursorOnTheRecordAtItsNewPlace) {
  KeyTable t({"A", "B", "C", "D"}, 4, 0);
  t.Open();
  t.table().SetRecNo(2);
  t.table().Edit();
  t.table().FieldByName("K").SetAsString("Z");
  t.table().Post();
  EXPECT_EQ(t.table().RecNo(), 2);
  t.table().Next();
  EXPECT_TRUE(t.table().Eof());
  t.table().Prior();
  EXPECT_EQ(t.table().RecNo(), 4);
  EXPECT_EQ(t.Forward(), (std::vector<int>{1, 3, 4, 2}));
  EXPECT_EQ(VerifyFault(t.index()), "ok");
}

// Key size 40: 18 entries a page, half page 9.
TEST(NtxDelete, APageBelowHalfBorrowsThreeEntriesFromItsLeftSibling) {
  KeyTable t(Numbered(24), 40, 14);
  ASSERT_EQ(ReadShape(t.ntx_path()).levels, (std::vector<std::vector<int>>{{1}, {14, 9}}));
  t.Open();
  EXPECT_TRUE(t.index().DeleteKey(Pad("K1020", 40), 21));
  EXPECT_EQ(ReadShape(t.ntx_path()).levels, (std::vector<std::vector<int>>{{1}, {11, 11}}));
  EXPECT_EQ(VerifyFault(t.index()), "TQxNTXIndex.VerifyIndex: ItemCount in index 23, but record count in dbf 24");
}

TEST(NtxDelete, APageMergesWithASiblingAtHalfAndTheNextPageReusesIt) {
  KeyTable t(Numbered(29), 40, 9);
  ASSERT_EQ(ReadShape(t.ntx_path()).levels, (std::vector<std::vector<int>>{{2}, {9, 9, 9}}));
  t.Open();
  EXPECT_TRUE(t.index().DeleteKey(Pad("K1025", 40), 26));
  Shape shape = ReadShape(t.ntx_path());
  EXPECT_EQ(shape.levels, (std::vector<std::vector<int>>{{1}, {9, 18}}));
  ASSERT_EQ(shape.free_pages.size(), 1u);
  const uint32_t freed = shape.free_pages[0];
  EXPECT_EQ(freed, 3u * 1024);
  const int64_t size = static_cast<int64_t>(qxdbf_test::ReadAll(t.ntx_path()).size());
  // Two more keys in the full page split it into the freed page.
  t.index().AddKey(Pad("K1025", 40), 26);
  shape = ReadShape(t.ntx_path());
  EXPECT_EQ(shape.levels, (std::vector<std::vector<int>>{{2}, {9, 9, 9}}));
  EXPECT_TRUE(shape.free_pages.empty());
  EXPECT_EQ(static_cast<int64_t>(qxdbf_test::ReadAll(t.ntx_path()).size()), size);
  EXPECT_EQ(VerifyFault(t.index()), "ok");
}

TEST(NtxDelete, TwoLeavesAtHalfUnderASingleSeparatorMergeIntoTheNewRoot) {
  KeyTable t(Numbered(19), 40, 9);
  ASSERT_EQ(ReadShape(t.ntx_path()).levels, (std::vector<std::vector<int>>{{1}, {9, 9}}));
  t.Open();
  EXPECT_TRUE(t.index().DeleteKey(Pad("K1003", 40), 4));
  const Shape shape = ReadShape(t.ntx_path());
  EXPECT_EQ(shape.levels, (std::vector<std::vector<int>>{{18}}));
  // The old root went last, so it heads the list.
  EXPECT_EQ(shape.free_pages, (std::vector<uint32_t>{3u * 1024, 2u * 1024}));
  EXPECT_EQ(VerifyFault(t.index()), "TQxNTXIndex.VerifyIndex: ItemCount in index 18, but record count in dbf 19");
}

TEST(NtxDelete, TheOtherStyleFreesEmptyPagesWithoutRebalancing) {
  KeyTable t(Numbered(19), 40, 9);
  t.Open();
  t.index().SetDeleteKeyStyle(qxntx::dksRuduruDevidor);
  for (int i = 0; i < 9; ++i) EXPECT_TRUE(t.index().DeleteKey(Pad("K" + std::to_string(1000 + i), 40), i + 1));
  const Shape shape = ReadShape(t.ntx_path());
  EXPECT_EQ(shape.levels, (std::vector<std::vector<int>>{{1}, {9}}));
  EXPECT_EQ(shape.free_pages, (std::vector<uint32_t>{1024u}));
  EXPECT_EQ(Walk(t.index()).size(), 10u);
  EXPECT_EQ(Walk(t.index()).front().second, 10);
  // The root's first child is gone, so it reads as a leaf with a child.
  EXPECT_EQ(VerifyFault(t.index()), "TQxNTXIndex.VerifyIndex: item.page must be null on the leaf node item!");
  EXPECT_FALSE(t.index().DeleteKey(Pad("K1000", 40), 1));
}

TEST(NtxUpdate, EveryWriteBackPublishesTheNextVersionWrappingAfter0xFFFB) {
  KeyTable t({"A", "B"}, 4, 0);
  std::vector<uint8_t> bytes = qxdbf_test::ReadAll(t.ntx_path());
  qxdbf::EncodeLE16(bytes.data() + 2, 0xFFFA);
  qxdbf_test::WriteAll(t.ntx_path(), bytes);
  t.Open();
  std::vector<uint16_t> seen;
  for (const char* key : {"C", "D", "E"}) {
    AppendKey(t, key);
    seen.push_back(ReadShape(t.ntx_path()).version);
  }
  EXPECT_EQ(seen, (std::vector<uint16_t>{0xFFFB, 0, 1}));
  // A bracket that changed nothing publishes nothing.
  t.index().BeginUpdate(false);
  t.index().EndUpdate();
  EXPECT_EQ(ReadShape(t.ntx_path()).version, 1);
}

// Key size 100: 8 entries a page. The appends split pages, so new pages go
// where the one measure of the file under the lock says its end is.
TEST(NtxUpdate, ASharedAppendMeasuresTheIndexFileOnceUnderItsLock) {
  KeyTable t(Numbered(8), 100, 8);
  t.Open();
  const qxdbf::PlatformCallCounts before = qxdbf::ThreadPlatformCalls();
  for (int i = 0; i < 40; ++i) AppendKey(t, "K" + std::to_string(2000 + i));
  // The table's size under its append lock, the index file's under its.
  EXPECT_EQ(qxdbf::ThreadPlatformCalls().sizes - before.sizes, 2 * 40);
  EXPECT_EQ(VerifyFault(t.index()), "ok");
  EXPECT_EQ(Walk(t.index()).size(), 48u);
}

TEST(NtxUpdate, ZapLeavesAnEmptyIndexThatTakesKeysAgain) {
  KeyTable t(Numbered(40), 40, 0);
  t.Open(0x12);
  t.index().Zap();
  EXPECT_EQ(qxdbf_test::ReadAll(t.ntx_path()).size(), 2048u);
  EXPECT_TRUE(Walk(t.index()).empty());
  t.table().SetIndexName("");
  t.table().First();
  while (!t.table().Eof()) {
    t.index().AddCurrentKey(t.table().RecNo());
    t.table().Next();
  }
  t.index().EndUpdate();
  EXPECT_EQ(VerifyFault(t.index()), "ok");
  EXPECT_EQ(ReadShape(t.ntx_path()).version, 2);
}

TEST(NtxUpdate, ABatchLoadPublishesNoVersionUntilItEndsWithTheWholeHeader) {
  KeyTable t(Numbered(300), 40, 0);
  t.Open();
  t.table().SetIndexName("");
  ASSERT_TRUE(t.index().FLock());
  EXPECT_FALSE(t.index().BeginBatch());
  for (t.table().Last(); !t.table().Bof(); t.table().Prior()) t.index().AddCurrentKey(t.table().RecNo());
  t.index().EndBatch();
  EXPECT_FALSE(t.index().InUpdate());
  t.index().UnLock();
  EXPECT_EQ(ReadShape(t.ntx_path()).version, 1);
  EXPECT_EQ(qxntx::DecodeHeader(qxdbf_test::ReadAll(t.ntx_path()).data(), "x").key_expr, "K");
  EXPECT_EQ(VerifyFault(t.index()), "ok");
}

// Thousands of random inserts and deletes of entries with many equal keys,
// checked after each batch against a sorted model.
struct RandomCase {
  qxntx::TDeleteKeyStyle style;
  uint32_t mode;
  int32_t buffers;  // 0: the default page cache; else that many single pages
};

class NtxRandom : public testing::TestWithParam<RandomCase> {};

TEST_P(NtxRandom, TheTreeFollowsASortedModel) {
  const auto [style, mode, buffers] = GetParam();
  std::mt19937 random(17);
  std::vector<std::string> keys;
  for (int i = 0; i < 1500; ++i) keys.push_back("K" + std::to_string(random() % 200));
  KeyTable t(keys, 40, 0);
  if (buffers > 0) {
    // Evictions write changed pages back in the middle of a change.
    t.index().LimitPages().LimitPagesType = qxntx::lbtLimited;
    t.index().LimitPages().LimitBuffers = buffers;
    t.index().LimitPages().PagesPerBuffer = 1;
  }
  t.Open(mode);
  qxntx::TQxNTXIndex& index = t.index();
  index.SetDeleteKeyStyle(style);
  // A FOR condition true for every record lifts the count check: the
  // model holds only some records.
  index.SetForExpresion(".T.");
  std::set<std::pair<std::string, int>> model;
  for (size_t i = 0; i < keys.size(); ++i) model.emplace(Pad(keys[i], 40), static_cast<int>(i + 1));
  for (int batch = 0; batch < 12; ++batch) {
    for (int step = 0; step < 400; ++step) {
      const int recno = static_cast<int>(random() % keys.size()) + 1;
      const std::pair<std::string, int> entry{Pad(keys[static_cast<size_t>(recno - 1)], 40), recno};
      if (model.count(entry) != 0) {
        ASSERT_TRUE(index.DeleteKey(entry.first, recno));
        model.erase(entry);
      } else {
        index.AddKey(entry.first, recno);
        model.insert(entry);
      }
    }
    ASSERT_EQ(Walk(index), Entries(model.begin(), model.end())) << "batch " << batch;
    const std::string fault = VerifyFault(index);
    if (style == qxntx::dksClipper) {
      ASSERT_EQ(fault, "ok") << "batch " << batch;
    } else if (fault != "ok") {
      // Pages below half page and freed children are this style's own.
      ASSERT_TRUE(fault.find("half_page") != std::string::npos || fault.find("item.page") != std::string::npos)
          << fault;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Styles, NtxRandom,
                         testing::Values(RandomCase{qxntx::dksClipper, 0x42u, 0}, RandomCase{qxntx::dksClipper, 0x12u, 0},
                                         RandomCase{qxntx::dksClipper, 0x12u, 5},
                                         RandomCase{qxntx::dksRuduruDevidor, 0x42u, 0},
                                         RandomCase{qxntx::dksRuduruDevidor, 0x12u, 5}));

}  // namespace
