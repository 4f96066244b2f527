// The read window in index order on a shared index: what one lock listed
// ahead serves the next windows only while no other program has changed
// the index. A seek that lands reads its one record; the window around it
// is read when the cursor moves on, and shows what a walk shows.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "dbf/platform_file.h"
#include "ntx_test_table.h"

namespace {

constexpr int kKeys = 200;

std::vector<std::string> Keys() {
  std::vector<std::string> keys;
  char text[8];
  for (int i = 0; i < kKeys; ++i) {
    std::snprintf(text, sizeof text, "K%03d", i);
    keys.push_back(text);
  }
  return keys;
}

// Another program rewrites the index with only the entries of `kept`
// records (record i holds key i - 1) and raises the version.
void RewriteKeeping(const std::string& path, const std::vector<int>& kept, uint16_t version) {
  std::vector<ntx_test::NtxEntry> entries;
  for (int recno : kept) entries.push_back({Keys()[static_cast<size_t>(recno - 1)], static_cast<uint32_t>(recno)});
  ntx_test::NtxBuildOptions options;
  options.key_expr = "K";
  options.key_size = 4;
  options.per_page = 4;
  ntx_test::WriteNtx(path, entries, options);
  std::vector<uint8_t> bytes = qxdbf_test::ReadAll(path);
  bytes[2] = static_cast<uint8_t>(version);
  bytes[3] = static_cast<uint8_t>(version >> 8);
  qxdbf_test::WriteAll(path, bytes);
}

std::vector<int> Range(int from, int to) {
  std::vector<int> numbers;
  for (int i = from; i <= to; ++i) numbers.push_back(i);
  return numbers;
}

TEST(NtxWindow, AWalkFollowsAnotherProgramsChangeBetweenWindows) {
  for (const bool forward : {true, false}) {
    SCOPED_TRACE(forward ? "forward" : "backward");
    ntx_test::KeyTable t(Keys(), 4, 4);
    t.table().SetBufferSize(10);  // two records a window
    t.Open();
    qxdbf::TQxDBFNTX& table = t.table();
    std::vector<int> seen;
    forward ? table.First() : table.Last();
    for (int i = 0; i < 6; ++i) {
      seen.push_back(table.RecNo());
      forward ? table.Next() : table.Prior();
    }
    // Records 11..190 leave the index; the walk stands on record 7 (194).
    std::vector<int> kept = Range(1, 10);
    for (int recno : Range(191, kKeys)) kept.push_back(recno);
    RewriteKeeping(t.ntx_path(), kept, 9);
    for (; forward ? !table.Eof() : !table.Bof(); forward ? table.Next() : table.Prior())
      seen.push_back(table.RecNo());
    std::vector<int> expected = forward ? kept : std::vector<int>(kept.rbegin(), kept.rend());
    EXPECT_EQ(seen, expected);
  }
}

TEST(NtxWindow, AnUnchangedIndexGivesTheSameWalkInAnyWindowSize) {
  ntx_test::KeyTable t(Keys(), 4, 3);
  for (const int32_t size : {5, 15, 50, 4096}) {
    SCOPED_TRACE(size);
    t.table().Close();
    t.table().SetBufferSize(size);
    t.Open();
    EXPECT_EQ(t.Forward(), t.order());
    EXPECT_EQ(t.Backward(), t.order());
    // A walk that turns back in the middle of what was listed ahead.
    t.table().First();
    for (int i = 0; i < 40; ++i) t.table().Next();
    EXPECT_EQ(t.table().RecNo(), 41);
    for (int i = 0; i < 30; ++i) t.table().Prior();
    EXPECT_EQ(t.table().RecNo(), 11);
  }
}

// The keys in another order than the records: record i holds key
// (i - 1) * 37 mod 200.
std::vector<std::string> ScatteredKeys() {
  std::vector<std::string> keys;
  for (int i = 0; i < kKeys; ++i) keys.push_back(Keys()[static_cast<size_t>(i * 37 % kKeys)]);
  return keys;
}

qxdbf::PlatformCallCounts CallsSince(const qxdbf::PlatformCallCounts& before) {
  const qxdbf::PlatformCallCounts& now = qxdbf::ThreadPlatformCalls();
  return {now.reads - before.reads, now.writes - before.writes, now.sizes - before.sizes, now.locks - before.locks,
          now.others - before.others};
}

TEST(NtxLanding, ASeekThatLandsReadsItsRecordAndNothingElse) {
  for (const uint32_t mode : {qxdbf::kReadWriteExclusive, qxdbf::kReadWriteShared}) {
    const bool exclusive = mode == qxdbf::kReadWriteExclusive;
    SCOPED_TRACE(exclusive ? "exclusive" : "shared");
    ntx_test::KeyTable t(ScatteredKeys(), 4, 4);
    t.Open(mode);
    qxntx::TQxNTXIndex& index = t.index();
    // K120 is record 161 (160 * 37 mod 200 = 120); the first search reads
    // the pages on its path, the second finds them cached.
    ASSERT_EQ(index.FindKey("K120", false, false), 161);
    qxdbf::PlatformCallCounts before = qxdbf::ThreadPlatformCalls();
    ASSERT_EQ(index.FindKey("K120", false, false), 161);
    const qxdbf::PlatformCallCounts find = CallsSince(before);
    before = qxdbf::ThreadPlatformCalls();
    ASSERT_TRUE(index.SeekAndGo("K120", false));
    const qxdbf::PlatformCallCounts land = CallsSince(before);
    EXPECT_EQ(t.table().RecNo(), 161);
    EXPECT_EQ(t.table().FieldByName("K").AsString(), "K120");
    // What the search costs, and the record: no neighbours, no size.
    EXPECT_EQ(land.reads, find.reads + 1);
    EXPECT_EQ(land.sizes, 0);
    EXPECT_EQ(land.locks, find.locks);
    EXPECT_EQ(land.Total(), find.Total() - find.sizes + 1);
    // Held alone, the table's size is known without asking.
    if (exclusive) {
      EXPECT_EQ(land.Total(), 1);
    }
  }
}

TEST(NtxLanding, AfterALandingTheCursorMovesAsInAWalk) {
  for (const bool ordered : {true, false}) {
    for (const int32_t size : {10, 4096}) {
      SCOPED_TRACE(std::string(ordered ? "index order, " : "record order, ") + std::to_string(size));
      ntx_test::KeyTable t(ScatteredKeys(), 4, 4);
      t.table().SetBufferSize(size);
      t.Open();
      qxdbf::TQxDBFNTX& table = t.table();
      if (!ordered) table.SetIndexName("");
      std::vector<int> sequence = ordered ? t.order() : Range(1, kKeys);
      for (const size_t at : {size_t{0}, size_t{1}, size_t{97}, size_t{198}, size_t{199}}) {
        const int recno = sequence[at];
        const std::string key = ScatteredKeys()[static_cast<size_t>(recno - 1)];
        for (const bool forward : {true, false}) {
          ASSERT_TRUE(t.index().SeekAndGo(key, false));
          ASSERT_EQ(table.RecNo(), recno);
          std::vector<int> seen, expected;
          for (int step = 1; step <= 3; ++step) {
            forward ? table.Next() : table.Prior();
            const long next = static_cast<long>(at) + (forward ? step : -step);
            if (next < 0 || next >= kKeys) {
              EXPECT_TRUE(forward ? table.Eof() : table.Bof());
              break;
            }
            seen.push_back(table.RecNo());
            expected.push_back(sequence[static_cast<size_t>(next)]);
          }
          EXPECT_EQ(seen, expected) << "from " << at << (forward ? " forward" : " backward");
        }
      }
    }
  }
}

TEST(NtxLanding, ASeekThroughAnotherIndexLandsInTheActiveOrder) {
  ntx_test::KeyTable t(ScatteredKeys(), 4, 4);
  const std::string copy = t.ntx_path().substr(0, t.ntx_path().rfind('/')) + "/other.ntx";
  std::filesystem::copy_file(t.ntx_path(), copy);
  qxntx::TQxNTXIndex& other = qxntx::Indexes(t.table()).Add(copy);
  t.Open(qxdbf::kReadWriteExclusive);
  qxdbf::TQxDBFNTX& table = t.table();
  // Record 161 holds K120, at position 120 of the active order. The first
  // seek reads the pages on both paths; the second finds them cached and
  // reads the record alone.
  ASSERT_TRUE(other.SeekAndGo("K120", false));
  const qxdbf::PlatformCallCounts before = qxdbf::ThreadPlatformCalls();
  ASSERT_TRUE(other.SeekAndGo("K120", false));
  EXPECT_EQ(CallsSince(before).Total(), 1);
  ASSERT_EQ(table.RecNo(), 161);
  table.Next();
  EXPECT_EQ(table.RecNo(), t.order()[121]);
  table.Prior();
  table.Prior();
  EXPECT_EQ(table.RecNo(), t.order()[119]);
}

}  // namespace
