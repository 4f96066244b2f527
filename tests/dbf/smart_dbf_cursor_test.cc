// The record cursor over the read window: moving forward and backward
// across refills, deleted runs, positioning, bookmarks and refresh.
#include <gtest/gtest.h>

#include <unistd.h>

#include "dbf/dbf_ntx.h"
#include "dbf/table_creator.h"
#include "test_util.h"

namespace qxdbf {
namespace {

using qxdbf_test::TempDir;

// A dBase III table of `count` records of `record_length` bytes; record n
// holds n in its first field (N(6)) and "*" as deletion flag when
// `deleted(n)`.
std::string MakeTable(const TempDir& dir, int count, int record_length,
                      const std::function<bool(int)>& deleted = nullptr, bool eof = true) {
  const std::string path = dir.File("t.dbf");
  TQxDBFFieldDefs defs;
  defs.Add("N", 'N', 6);
  defs.Add("FILL", 'C', static_cast<uint16_t>(record_length - 7));
  TProxyStream proxy;
  proxy.SetFileName(path);
  TTableFlag flags;
  CreatedTable created = CreateTableFile(proxy, defs, xBaseIII, flags, false);
  // Cutting the file back to the header length drops whatever CreateTableFile wrote after the
  // header, so record 1 starts right at the header's end. The header's stored count is left as
  // created.
  auto bytes = qxdbf_test::ReadAll(path);
  bytes.resize(static_cast<size_t>(created.header_length));
  for (int n = 1; n <= count; ++n) {
    std::string rec(static_cast<size_t>(record_length), ' ');
    if (deleted && deleted(n)) rec[0] = '*';
    std::string num = std::to_string(n);
    // The number is right-aligned so that it ends at byte 6. For n = 42 it fills bytes 5 and 6,
    // just after the deletion flag at 0 and the padding spaces.
    rec.replace(7 - num.size(), num.size(), num);
    bytes.insert(bytes.end(), rec.begin(), rec.end());
  }
  // Without the 0x1A end marker, the file ends on the last record's final byte.
  if (eof) bytes.push_back(0x1A);
  qxdbf_test::WriteAll(path, bytes);
  return path;
}

class CursorTest : public ::testing::Test {
 protected:
  void Open(const std::string& path, uint32_t mode = qxdbf::kReadShared) {
    table.SetDBFFileName(path);
    table.AccessMode().SetAccessMode(mode);
    table.Open();
  }
  int Current() { return table.FieldByName("n").AsInteger(); }

  TempDir dir;
  TQxDBFNTX table;
};

TEST_F(CursorTest, ForwardAndBackAcrossWindows) {
  // 4096 / 153 = 26.77, so one window holds records 1 to 26.
  Open(MakeTable(dir, 30, 153));  // 26 records per 4096-byte window
  EXPECT_EQ(table.ReadCalls(), 1);
  for (int n = 1; n <= 26; ++n) {
    EXPECT_EQ(Current(), n);
    EXPECT_EQ(table.RecNo(), n);
    table.Next();
  }
  // Records 1 to 26 came from the first read. Moving onto 27 needed a second read.
  EXPECT_EQ(table.ReadCalls(), 2);  // the 27th fetch refilled
  EXPECT_EQ(Current(), 27);
  table.Prior();  // back from the window 27-30: records 1-26 in one read
  EXPECT_EQ(Current(), 26);
  EXPECT_EQ(table.ReadCalls(), 3);
  for (int i = 0; i < 4; ++i) table.Next();
  EXPECT_EQ(Current(), 30);
  EXPECT_FALSE(table.Eof());
  table.Next();
  EXPECT_TRUE(table.Eof());
  // Next past the last record sets Eof but keeps record 30 current, so the following Prior lands
  // on 29.
  EXPECT_EQ(Current(), 30);  // the current record stays
  table.Prior();
  EXPECT_EQ(Current(), 29);
}

TEST_F(CursorTest, LastReadsTheFinalWindow) {
  Open(MakeTable(dir, 30, 153));
  const int64_t before = table.ReadCalls();
  // With 30 records, the final window holds records 5 to 30, and Last reports Eof as well.
  table.Last();
  EXPECT_EQ(Current(), 30);
  EXPECT_TRUE(table.Eof());
  EXPECT_EQ(table.ReadCalls(), before + 1);
  for (int n = 29; n >= 5; --n) {
    table.Prior();
    EXPECT_EQ(Current(), n);
  }
  EXPECT_EQ(table.ReadCalls(), before + 1);  // records 5-30 were all in the window
  table.Prior();
  EXPECT_EQ(Current(), 4);
  // Walks back from 4 until Bof. Each step that is not Bof must show the next lower number, ending
  // on record 1.
  int n = 4;
  while (!table.Bof()) {
    table.Prior();
    if (!table.Bof()) {
      EXPECT_EQ(Current(), --n);
    }
  }
  EXPECT_EQ(n, 1);
}

TEST_F(CursorTest, DeletedRunsLongerThanAWindowAreSkipped) {
  // Records 2-70 deleted, 26 per window.
  Open(MakeTable(dir, 100, 153, [](int n) { return n >= 2 && n <= 70; }));
  table.SetSetDeleted(true);
  table.First();
  EXPECT_EQ(Current(), 1);
  table.Next();
  EXPECT_EQ(Current(), 71);
  table.Prior();
  EXPECT_EQ(Current(), 1);
  table.Prior();
  EXPECT_TRUE(table.Bof());
  int seen = 0;
  for (table.First(); !table.Eof(); table.Next()) {
    EXPECT_FALSE(table.Deleted());
    ++seen;
  }
  // Only record 1 and records 71 to 100 are visible: 1 + 30 = 31.
  EXPECT_EQ(seen, 31);
  EXPECT_EQ(table.RecordCount(), 100);  // deleted ones still count
  // With SetDeleted off, deleted records are visited again, so record 2 follows record 1.
  table.SetSetDeleted(false);
  table.First();
  table.Next();
  EXPECT_EQ(Current(), 2);
  EXPECT_TRUE(table.Deleted());
}

TEST_F(CursorTest, AllDeletedWithSetDeletedIsEmpty) {
  Open(MakeTable(dir, 40, 100, [](int) { return true; }));
  table.SetSetDeleted(true);
  table.First();
  EXPECT_TRUE(table.Eof());
  EXPECT_TRUE(table.Bof());
  EXPECT_TRUE(table.IsEmpty());
  table.Last();
  EXPECT_TRUE(table.IsEmpty());
  // No record qualifies, so even after Last the cursor reports no record number.
  EXPECT_EQ(table.RecNo(), -1);
}

TEST_F(CursorTest, EmptyTable) {
  // An empty table must look empty whether or not the file ends with an end marker.
  for (bool eof : {true, false}) {
    TempDir d;
    TQxDBFNTX t;
    t.SetDBFFileName(MakeTable(d, 0, 20, nullptr, eof));
    t.AccessMode().SetAccessMode(qxdbf::kReadShared);
    t.Open();
    EXPECT_TRUE(t.Bof());
    EXPECT_TRUE(t.Eof());
    EXPECT_EQ(t.RecordCount(), 0);
    EXPECT_EQ(t.RecNo(), -1);
    t.Last();
    EXPECT_TRUE(t.Eof() && t.Bof());
  }
}

TEST_F(CursorTest, SetRecNoCentresTheWindow) {
  Open(MakeTable(dir, 200, 153, [](int n) { return n == 150; }));
  const int64_t before = table.ReadCalls();
  // The 26-record window is placed around the target: 13 records before 100 and 12 after it.
  table.SetRecNo(100);  // window 87-112
  EXPECT_EQ(Current(), 100);
  EXPECT_EQ(table.ReadCalls(), before + 1);
  for (int n = 99; n >= 87; --n) {
    table.Prior();
    EXPECT_EQ(Current(), n);
  }
  EXPECT_EQ(table.ReadCalls(), before + 1);
  table.SetRecNo(5);
  EXPECT_EQ(Current(), 5);
  table.SetSetDeleted(true);
  // SetDeleted makes the deleted record 150 unreachable, so the cursor stays on 5. The following 0
  // and 201 fall outside 1 to 200 and are ignored as well.
  table.SetRecNo(150);  // deleted: ignored
  EXPECT_EQ(Current(), 5);
  table.SetRecNo(0);
  table.SetRecNo(201);
  EXPECT_EQ(Current(), 5);
}

TEST_F(CursorTest, Bookmarks) {
  Open(MakeTable(dir, 300, 50));
  // 256 is 0x100, so its bookmark's first byte is zero. Comparing by that byte alone would rank it
  // below record 1.
  table.SetRecNo(256);
  const TBookmark late = table.GetBookmark();
  table.First();
  const TBookmark first = table.GetBookmark();
  EXPECT_EQ(table.CompareBookmarks(late, first), 1);
  EXPECT_EQ(table.CompareBookmarks(first, late), -1);
  // An empty bookmark ranks below any real one and equals another empty one.
  EXPECT_EQ(table.CompareBookmarks(TBookmark{}, late), -1);
  EXPECT_EQ(table.CompareBookmarks(TBookmark{}, TBookmark{}), 0);
  table.GotoBookmark(late);
  EXPECT_EQ(Current(), 256);
  EXPECT_TRUE(table.BookmarkValid(late));
  EXPECT_FALSE(table.BookmarkValid(TBookmark{0, 0, 0, 0}));
  EXPECT_FALSE(table.BookmarkValid(TBookmark{0x2D, 0x01, 0, 0}));  // 301
}

TEST_F(CursorTest, OtherWritersAreSeenOnRefillAndRefresh) {
  const std::string path = MakeTable(dir, 10, 40, nullptr, false);
  Open(path);
  table.SetRecNo(10);
  EXPECT_EQ(Current(), 10);
  EXPECT_FALSE(table.Eof());
  // Another program appends record 11 and rewrites record 3.
  auto bytes = qxdbf_test::ReadAll(path);
  std::string rec(40, ' ');
  // "11" goes into bytes 5 and 6, the last two digits of the N field. There is no end marker, so
  // the new record directly follows record 10.
  rec.replace(5, 2, "11");
  bytes.insert(bytes.end(), rec.begin(), rec.end());
  // The file now holds 11 records of 40 bytes. Counting back 9 records from its end gives the
  // start of record 3, and byte 6 is the last digit of its N, changing 3 into 9.
  const size_t rec3 = bytes.size() - 9 * 40;
  bytes[rec3 + 6] = '9';
  qxdbf_test::WriteAll(path, bytes);

  // Moving past the old last record refills from the file, which finds the appended record 11.
  table.Next();
  EXPECT_FALSE(table.Eof());
  EXPECT_EQ(Current(), 11);
  table.SetRecNo(3);
  EXPECT_EQ(Current(), 9);
  EXPECT_EQ(table.RecordCount(), 11);
}

TEST_F(CursorTest, ShrinkingFileAndPartialRecords) {
  const std::string path = MakeTable(dir, 60, 100, nullptr, false);
  Open(path);
  // Cut the file inside record 41: records 41 on are gone.
  auto bytes = qxdbf_test::ReadAll(path);
  // This removes 19 × 100 + 60 = 1960 bytes: records 42 to 60 and the last 60 bytes of record 41.
  // Only 40 bytes of 41 remain, and that partial record is not counted.
  bytes.resize(bytes.size() - 19 * 100 - 60);
  qxdbf_test::WriteAll(path, bytes);
  int last = 0;
  for (table.First(); !table.Eof(); table.Next()) last = Current();
  EXPECT_EQ(last, 40);
  EXPECT_EQ(table.RecordCount(), 40);
  table.Last();
  EXPECT_EQ(Current(), 40);
  // 55 no longer exists, so the cursor stays on record 40, where Last left it.
  table.SetRecNo(55);
  EXPECT_EQ(Current(), 40);
}

TEST_F(CursorTest, RefillFindingOnlyAPartialRecordKeepsTheWindow) {
  // 26 × 153 = 3978 bytes fits one 4096-byte window exactly.
  const std::string path = MakeTable(dir, 26, 153, nullptr, false);  // one full window
  auto bytes = qxdbf_test::ReadAll(path);
  bytes.insert(bytes.end(), 80, '9');  // a record being written by someone else
  qxdbf_test::WriteAll(path, bytes);
  Open(path);
  for (int n = 1; n < 26; ++n) table.Next();
  // The refill past 26 finds only the 80-byte partial record. That gives Eof, and the old window
  // stays loaded, so the walk back to 1 below must still read records 25 down to 1.
  table.Next();
  EXPECT_TRUE(table.Eof());
  EXPECT_EQ(table.RecordCount(), 26);
  for (int n = 25; n >= 1; --n) {
    table.Prior();
    EXPECT_EQ(Current(), n);
  }
}

TEST_F(CursorTest, FilterEvent) {
  Open(MakeTable(dir, 50, 60));
  table.OnFilterRecord = [](TDataSet& ds, bool& accept) {
    accept = ds.FieldByName("N").AsInteger() % 10 == 0;
  };
  table.SetFiltered(true);
  std::vector<int> seen;
  for (table.First(); !table.Eof(); table.Next()) seen.push_back(Current());
  EXPECT_EQ(seen, (std::vector<int>{10, 20, 30, 40, 50}));
  table.Last();
  // Last lands on 50. Prior skips 41 to 49, which the filter refuses.
  table.Prior();
  EXPECT_EQ(Current(), 40);
  // Once the filter is off, First returns to record 1.
  table.SetFiltered(false);
  table.First();
  EXPECT_EQ(Current(), 1);
}

}  // namespace
}  // namespace qxdbf
