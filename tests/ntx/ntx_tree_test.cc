// Trees of chosen shapes: empty, one page, three levels, duplicates, and
// the page-buffer limit.
#include <gtest/gtest.h>

#include <algorithm>

#include "dbf/code_page.h"
#include "dbf/errors.h"
#include "ntx_test_table.h"

namespace {

using ntx_test::KeyTable;

std::vector<std::string> Keys(int count) {
  std::vector<std::string> keys;
  // Not in key order in the table, so index order differs from record order.
  for (int i = 0; i < count; ++i) keys.push_back("K" + std::to_string(100 + (i * 37) % count));
  return keys;
}

TEST(NtxTree, AnEmptyIndexHasNoFirstNorLast) {
  KeyTable t({}, 10, 0);
  t.Open();
  EXPECT_EQ(t.index().GoFirst(), 2);
  EXPECT_EQ(t.index().GoLast(), 1);
  EXPECT_TRUE(t.table().IsEmpty());
  EXPECT_EQ(t.index().SeekKey("K", true, 0, true), 0);
}

struct ShapeCase {
  int keys;
  int per_page;
  int depth;
};

class NtxTreeShapes : public testing::TestWithParam<ShapeCase> {};

TEST_P(NtxTreeShapes, WalksBothWaysAcrossEveryPageBoundary) {
  KeyTable t(Keys(GetParam().keys), 10, GetParam().per_page);
  ASSERT_EQ(t.depth(), GetParam().depth);
  // A small window makes every step past a few records a refill.
  t.table().SetBufferSize(3 * 11);
  t.Open();
  EXPECT_EQ(t.Forward(), t.order());
  EXPECT_EQ(t.Backward(), t.order());
  // The index's own steps, GoPrior across every page from the last entry.
  ASSERT_EQ(t.index().GoLast(), 0);
  std::vector<int> back{t.index().GetCurrentRecNo()};
  while (t.index().GoPrior() == 0) back.push_back(t.index().GetCurrentRecNo());
  std::reverse(back.begin(), back.end());
  EXPECT_EQ(back, t.order());
}

INSTANTIATE_TEST_SUITE_P(Shapes, NtxTreeShapes,
                         testing::Values(ShapeCase{1, 0, 1}, ShapeCase{40, 0, 1}, ShapeCase{9, 2, 3},
                                         ShapeCase{26, 2, 3}, ShapeCase{80, 3, 4}, ShapeCase{200, 50, 2}));

TEST(NtxTree, DuplicatesSeekByRecordNumber) {
  KeyTable t({"B", "A", "B", "C", "B", "B", "A", "B"}, 4, 2);
  t.Open();
  EXPECT_EQ(t.index().SeekKey(ntx_test::Pad("B", 4), false, 0, false), 1);
  for (int recno : {1, 3, 5, 6, 8}) EXPECT_EQ(t.index().SeekKey(ntx_test::Pad("B", 4), false, recno, false), recno);
  // A record number between entries: the next entry of that key.
  EXPECT_EQ(t.index().SeekKey(ntx_test::Pad("B", 4), false, 4, false), 5);
  EXPECT_EQ(t.index().SeekKey("B", false, 0, false), 0);  // short and exact
  EXPECT_EQ(t.index().SeekKey("B", true, 0, false), 1);   // short and partial
  EXPECT_EQ(t.index().SeekKey("BB", false, 0, true), 4);  // soft: the next key
  EXPECT_EQ(t.index().SeekKey("D", false, 0, true), 0);   // soft past the last
}

TEST(NtxTree, TooFewPageBuffersForTheDepthRaise) {
  KeyTable t(Keys(30), 10, 2);
  ASSERT_GE(t.depth(), 2);
  t.index().LimitPages().LimitPagesType = qxntx::lbtLimited;
  t.index().LimitPages().LimitBuffers = 1;
  t.index().LimitPages().PagesPerBuffer = 1;
  try {
    t.Open();
    FAIL() << "opened";
  } catch (const qxdbf::EQxDBFError& e) {
    EXPECT_STREQ(e.what(),
                 "TQxNTXBuffers.GetNTXBuffer: There is no enough free NTX page buffers! Increase LimitPages property.");
  }
  EXPECT_FALSE(t.table().Active());
  // Enough blocks for the depth: the same file walks.
  t.index().LimitPages().LimitBuffers = t.depth();
  t.Open();
  EXPECT_EQ(t.Forward(), t.order());
}

TEST(NtxTree, AutoLimitFollowsTheTableSize) {
  KeyTable t(Keys(5), 10, 0);
  t.Open();
  // Half page 25 and a small table: 3 x round(log26(100005)) = 12.
  EXPECT_EQ(t.index().Header().half_page, 25);
  EXPECT_EQ(t.index().LimitPages().LimitBuffers, 12);
  EXPECT_EQ(t.index().Buffers().Limit(), 12);
}

TEST(NtxTree, StampsWrapAndKeepTheirOrder) {
  KeyTable t(Keys(30), 10, 2);
  t.Open();
  t.index().Buffers().SetCounter(-5);
  EXPECT_EQ(t.Forward(), t.order());
  EXPECT_GT(t.index().Buffers().Counter(), 5);
}

TEST(NtxTree, ExclusiveTablesTrustTheirCacheAndTakeNoLock) {
  KeyTable t(Keys(50), 10, 4);
  t.Open(qxdbf::kReadWriteExclusive);
  EXPECT_EQ(t.Forward(), t.order());
  EXPECT_TRUE(t.index().FLock());
  EXPECT_TRUE(t.index().UnLock());
}

}  // namespace

namespace {

TEST(NtxKeyTranslate, OemKeysAreSoughtWithTheCallersText) {
  // Stored in the OEM code page: 0x87 is the c with cedilla.
  ntx_test::KeyTable t({"\x87" "A", "B", "A"}, 4, 0);
  t.table().SetOEM(true);
  t.Open();
  EXPECT_EQ(t.Forward(), t.order());
  const std::string ansi = qxdbf::OemToAnsi(std::string("\x87" "A  "));
  ASSERT_NE(ansi, std::string("\x87" "A  "));
  EXPECT_EQ(t.index().SeekKey(ansi, false, 0, false), 1);
  t.table().SetRecNo(1);
  t.table().Prior();
  EXPECT_EQ(t.table().RecNo(), 2);
}

}  // namespace

namespace {

TEST(NtxTableOrder, PriorFromTheLastRecordOfTheIndex) {
  ntx_test::KeyTable t({"C", "B", "A"}, 4, 0);
  t.Open();
  t.table().SetRecNo(1);
  EXPECT_EQ(t.table().RecNo(), 1);
  t.table().Prior();
  EXPECT_EQ(t.table().RecNo(), 2);
  t.table().SetRecNo(3);
  t.table().Next();
  EXPECT_EQ(t.table().RecNo(), 2);
}

}  // namespace

namespace {

TEST(NtxWrites, PostsAreRefusedWhileIndexesAreOpenAndTheFilesStayAsTheyWere) {
  KeyTable t({"C", "A", "B"}, 4, 0);
  t.Open();
  const std::vector<uint8_t> dbf = qxdbf_test::ReadAll(t.dbf_path());
  const std::vector<uint8_t> ntx = qxdbf_test::ReadAll(t.ntx_path());
  t.table().SetRecNo(2);
  t.table().Edit();
  t.table().FieldByName("K").SetAsString("Z");
  EXPECT_THROW(t.table().Post(), qxdbf::EQxDBFError);
  t.table().Cancel();
  t.table().Append();
  t.table().FieldByName("K").SetAsString("D");
  EXPECT_THROW(t.table().Post(), qxdbf::EQxDBFError);
  t.table().Cancel();
  t.table().Close();
  EXPECT_EQ(qxdbf_test::ReadAll(t.dbf_path()), dbf);
  EXPECT_EQ(qxdbf_test::ReadAll(t.ntx_path()), ntx);
}

}  // namespace
