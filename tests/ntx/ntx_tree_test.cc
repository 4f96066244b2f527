// Trees of chosen shapes: empty, one page, three levels, duplicates, and
// the page-buffer limit.
#include <gtest/gtest.h>

#include <algorithm>

#include "dbf/code_page.h"
#include "dbf/errors.h"
#include "dbf/platform_file.h"
#include "dbf/proxy_stream.h"
#include "ntx/ntx_format.h"
#include "ntx/ntx_page_cache.h"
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

// Three one-page blocks and a counter about to wrap: after the wrap the
// block evicted is still the one used longest ago. Reads of the file tell
// a page served from the cache (none) from one read again (one).
TEST(NtxTree, StampsWrapAndKeepTheirOrder) {
  KeyTable t(Keys(30), 10, 2);
  qxdbf::TProxyStream stream;
  stream.SetFileName(t.ntx_path());
  stream.Open();
  ASSERT_TRUE(stream.IsOpen());
  ASSERT_GE(stream.GetSize(), 5 * qxntx::kNtxPageSize);
  std::vector<uint8_t> head(qxntx::kNtxPageSize);
  ASSERT_EQ(stream.Read(head.data(), qxntx::kNtxPageSize), qxntx::kNtxPageSize);
  const qxntx::NtxHeader header = qxntx::DecodeHeader(head.data(), t.ntx_path());
  qxntx::TQxNTXBuffers cache;
  cache.Configure(qxntx::lbtLimited, 3, 1);
  cache.SetCounter(-6);
  const auto reads_of = [&](int page) {
    const int64_t before = qxdbf::ThreadPlatformCalls().reads;
    cache.GetNTXBuffer(stream, static_cast<uint32_t>(page * qxntx::kNtxPageSize), header, t.ntx_path());
    return qxdbf::ThreadPlatformCalls().reads - before;
  };
  EXPECT_EQ(reads_of(1), 1);
  EXPECT_EQ(reads_of(2), 1);
  EXPECT_EQ(reads_of(3), 1);
  EXPECT_EQ(reads_of(1), 0);  // the counter wraps here
  ASSERT_EQ(cache.Counter(), 6);
  EXPECT_EQ(reads_of(4), 1);  // evicts page 2, used longest ago
  EXPECT_EQ(reads_of(3), 0);
  EXPECT_EQ(reads_of(1), 0);
  EXPECT_EQ(reads_of(2), 1);
}

// A search made before costs an exclusive table's index no lock and no
// read (its header cannot change under it), FLock and UnLock included; a
// shared one locks the index and re-reads its header for the same search.
TEST(NtxTree, ExclusiveTablesTrustTheirCacheAndTakeNoLock) {
  for (const uint32_t mode : {qxdbf::kReadWriteExclusive, qxdbf::kReadWriteShared}) {
    const bool exclusive = mode == qxdbf::kReadWriteExclusive;
    SCOPED_TRACE(exclusive ? "exclusive" : "shared");
    KeyTable t(Keys(50), 10, 4);
    t.Open(mode);
    EXPECT_EQ(t.Forward(), t.order());
    const std::string key = ntx_test::Pad("K100", 10);  // record 1
    ASSERT_EQ(t.index().FindKey(key, false, false), 1);
    const qxdbf::PlatformCallCounts before = qxdbf::ThreadPlatformCalls();
    ASSERT_EQ(t.index().FindKey(key, false, false), 1);
    EXPECT_TRUE(t.index().FLock());
    EXPECT_TRUE(t.index().UnLock());
    const qxdbf::PlatformCallCounts& now = qxdbf::ThreadPlatformCalls();
    if (exclusive) {
      EXPECT_EQ(now.locks - before.locks, 0);
      EXPECT_EQ(now.reads - before.reads, 0);
    } else {
      EXPECT_GT(now.locks - before.locks, 0);
      EXPECT_GT(now.reads - before.reads, 0);
    }
  }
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

TEST(NtxCursorSteps, GetRecordByModeStepsAndAnswersWhereTheCursorGoes) {
  KeyTable t({"C", "A", "B", "D"}, 4, 0);  // key order: records 2, 3, 1, 4
  t.Open();
  // The record number only says where to start (-1: the first key, the
  // record count: the last); the index steps from its own position.
  struct Step {
    int mode;
    int32_t recno_in;
    int code;
    int32_t recno_out;
  };
  const Step steps[] = {
      {1, -1, 0, 2}, {1, 2, 0, 3}, {1, 3, 0, 1}, {1, 1, 0, 4},
      {1, 4, 2, 4},  // past the last: the record count
      {2, 4, 0, 4},  // the record count: the last key
      {2, 1, 0, 1},  {2, 1, 0, 3}, {2, 3, 0, 2},
      {2, 2, 1, -1},  // before the first
      {0, 7, 0, 2},   // stays on its entry
  };
  for (const Step& s : steps) {
    int32_t recno = s.recno_in;
    EXPECT_EQ(t.index().GetRecordByMode(s.mode, recno), s.code) << s.mode << " " << s.recno_in;
    EXPECT_EQ(recno, s.recno_out) << s.mode << " " << s.recno_in;
  }
}

TEST(NtxCursorSteps, SetPositionByRecordTakesTheCurrentRecordsKey) {
  KeyTable t({"C", "A", "B", "A"}, 4, 0);  // key order: 2, 4, 3, 1
  t.Open();
  t.table().SetIndexName("");
  t.table().SetRecNo(4);
  EXPECT_TRUE(t.index().SetPositionByRecord(4));
  EXPECT_EQ(t.index().GetCurrentKey(), "A   ");
  EXPECT_EQ(t.index().GoNext(), 0);
  EXPECT_EQ(t.index().GetCurrentRecNo(), 3);
}

TEST(NtxCursorSteps, SetRangeByConstsKeepsTheKeysThatBeginWithTheConstant) {
  KeyTable t({"BA", "AB", "BC", "CA", "B"}, 4, 0);
  t.Open();
  qxexpr::Value b;
  b.SetString("B", 1);
  t.index().SetRangeByConsts("K", {b});
  EXPECT_EQ(t.Forward(), (std::vector<int>{5, 1, 3}));
  qxexpr::Value lo, hi;
  lo.SetString("AB", 2);
  hi.SetString("BA", 2);
  t.index().SetRangeByConstsLoHi("K", {lo}, {hi});
  EXPECT_EQ(t.Forward(), (std::vector<int>{2, 5, 1}));
}

}  // namespace

namespace {

TEST(NtxBookmarks, CompareInTheActiveIndexsOrder) {
  KeyTable t({"C", "A", "B", "A"}, 4, 0);  // key order: 2, 4, 3, 1
  t.Open();
  qxdbf::TQxDBFNTX& table = t.table();
  auto mark = [&](int recno) {
    table.SetRecNo(recno);
    return table.GetBookmark();
  };
  const qxdbf::TBookmark r1 = mark(1), r2 = mark(2), r3 = mark(3), r4 = mark(4);
  EXPECT_GT(table.CompareBookmarks(r1, r3), 0);
  EXPECT_LT(table.CompareBookmarks(r3, r1), 0);
  EXPECT_LT(table.CompareBookmarks(r2, r4), 0);  // equal keys: by record number
  EXPECT_LT(table.CompareBookmarks(r4, r3), 0);
  EXPECT_EQ(table.CompareBookmarks(r3, r3), 0);
  EXPECT_LT(table.CompareBookmarks(qxdbf::TBookmark(), r1), 0);
  table.SetIndexName("");
  EXPECT_LT(table.CompareBookmarks(r1, r3), 0);
}

}  // namespace
