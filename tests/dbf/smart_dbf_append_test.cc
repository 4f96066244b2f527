// What an append and a post cost in system calls, where they leave the
// cursor, and what an exclusive table keeps in memory until its close:
// the header's count and date and the end marker, also across Flush,
// TruncateRecords and a writer killed between appends.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "dbf/dbf_ntx.h"
#include "dbf/platform_file.h"
#include "sales_table.h"
#include "test_util.h"

namespace qxdbf {
namespace {

using qxdbf_test::ChildProcess;
using qxdbf_test::ChildProgram;
using qxdbf_test::HeaderDateIsToday;
using qxdbf_test::kSalesHeader;
using qxdbf_test::kSalesRecord;
using qxdbf_test::MakeSales;
using qxdbf_test::OpenShared;
using qxdbf_test::ReadAll;
using qxdbf_test::RunProgram;
using qxdbf_test::StoredCount;
using qxdbf_test::TempDir;

// The calls this thread made through the platform layer since `before`.
PlatformCallCounts CallsSince(const PlatformCallCounts& before) {
  const PlatformCallCounts& now = ThreadPlatformCalls();
  return {now.reads - before.reads, now.writes - before.writes, now.sizes - before.sizes,
          now.locks - before.locks, now.others - before.others};
}

void AppendSeq(TQxSmartDBF& table, int seq) {
  table.Append();
  table.FieldByName("SEQ").SetAsInteger(seq);
  table.Post();
}

size_t SizeOf(int records, bool marker) {
  return kSalesHeader + static_cast<size_t>(records) * kSalesRecord + (marker ? 1 : 0);
}

TEST(AppendCallsTest, ExclusiveAppendIsOneWriteAndTheHeaderWaitsForTheClose) {
  TempDir dir;
  const std::string path = MakeSales(dir, 10);
  TQxDBFNTX table;
  table.SetDBFFileName(path);
  table.AccessMode().SetAccessMode(qxdbf::kReadWriteExclusive);
  table.Open();
  const PlatformCallCounts before = ThreadPlatformCalls();
  for (int seq = 11; seq <= 60; ++seq) AppendSeq(table, seq);
  const PlatformCallCounts calls = CallsSince(before);
  EXPECT_EQ(calls.writes, 50);
  EXPECT_EQ(calls.Total(), 50);
  // The records are in the file at once, over the old marker; the header
  // still says 10.
  EXPECT_EQ(ReadAll(path).size(), SizeOf(60, false));
  EXPECT_EQ(StoredCount(path), 10u);
  EXPECT_EQ(table.RecordCount(), 60);
  EXPECT_EQ(table.FieldByName("SEQ").AsInteger(), 60);
  table.Close();
  const auto bytes = ReadAll(path);
  EXPECT_EQ(bytes.size(), SizeOf(60, true));
  EXPECT_EQ(bytes.back(), 0x1A);
  EXPECT_EQ(StoredCount(path), 60u);
  EXPECT_TRUE(HeaderDateIsToday(path));
}

TEST(AppendCallsTest, SharedAppendLocksProbesTheSizeAndWritesOnly) {
  TempDir dir;
  const std::string path = MakeSales(dir, 3);
  auto table = OpenShared(path);
  const PlatformCallCounts before = ThreadPlatformCalls();
  for (int seq = 4; seq <= 23; ++seq) AppendSeq(*table, seq);
  const PlatformCallCounts calls = CallsSince(before);
  // Per append: header and record lock and unlock, the size, the record
  // with its marker, the header's date and count.
  EXPECT_EQ(calls.locks, 4 * 20);
  EXPECT_EQ(calls.sizes, 20);
  EXPECT_EQ(calls.writes, 2 * 20);
  EXPECT_EQ(calls.Total(), 7 * 20);
  const auto bytes = ReadAll(path);
  EXPECT_EQ(bytes.size(), SizeOf(23, true));
  EXPECT_EQ(bytes.back(), 0x1A);
  EXPECT_EQ(StoredCount(path), 23u);
  EXPECT_TRUE(HeaderDateIsToday(path));
}

TEST(AppendCallsTest, SharedAppendLeavesOtherHeaderBytesAsAnotherProgramWroteThem) {
  TempDir dir;
  const std::string path = MakeSales(dir, 3);
  auto table = OpenShared(path);
  // Another program sets the code-page byte after the open.
  const int fd = ::open(path.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  const uint8_t code_page = 0x03;
  ASSERT_EQ(::pwrite(fd, &code_page, 1, 29), 1);
  ::close(fd);
  AppendSeq(*table, 4);
  const auto bytes = ReadAll(path);
  EXPECT_EQ(bytes[29], code_page);
  EXPECT_EQ(StoredCount(path), 4u);
}

TEST(AppendCursorTest, PostLeavesTheCursorOnTheWrittenRecordWithoutARead) {
  for (const uint32_t mode : {18u, 66u}) {
    SCOPED_TRACE(mode);
    TempDir dir;
    const std::string path = MakeSales(dir, 40);
    TQxDBFNTX table;
    table.SetDBFFileName(path);
    table.AccessMode().SetAccessMode(mode);
    table.Open();
    table.SetRecNo(5);
    const int64_t reads = table.ReadCalls();
    AppendSeq(table, 41);
    EXPECT_EQ(table.RecNo(), 41);
    EXPECT_EQ(table.FieldByName("SEQ").AsInteger(), 41);
    table.Edit();
    table.FieldByName("TEXT").SetAsString("edited");
    table.Post();
    EXPECT_EQ(table.RecNo(), 41);
    EXPECT_EQ(table.FieldByName("TEXT").AsString().substr(0, 6), "edited");
    EXPECT_EQ(table.ReadCalls(), reads);
    // The next moves read the window again.
    table.Next();
    EXPECT_TRUE(table.Eof());
    table.Prior();
    EXPECT_EQ(table.FieldByName("SEQ").AsInteger(), 40);
    EXPECT_GT(table.ReadCalls(), reads);
    table.Last();
    EXPECT_EQ(table.FieldByName("SEQ").AsInteger(), 41);
  }
}

TEST(AppendCursorTest, ARefusedNewRecordMovesTheCursorToAnAcceptableOne) {
  TempDir dir;
  const std::string path = MakeSales(dir, 5);
  auto table = OpenShared(path);
  table->OnFilterRecord = [](TDataSet& data, bool& accept) {
    accept = data.FieldByName("SEQ").AsInteger() < 100;
  };
  table->SetFiltered(true);
  AppendSeq(*table, 6);
  EXPECT_EQ(table->RecNo(), 6);
  AppendSeq(*table, 500);
  EXPECT_EQ(table->RecNo(), 6);
  EXPECT_EQ(table->RecordCount(), 7);
}

TEST(HeldCountTest, FlushAndTruncateKeepTheHeaderRight) {
  TempDir dir;
  const std::string path = MakeSales(dir, 10);
  TQxDBFNTX table;
  table.SetDBFFileName(path);
  table.AccessMode().SetAccessMode(qxdbf::kReadWriteExclusive);
  table.Open();
  for (int seq = 11; seq <= 15; ++seq) AppendSeq(table, seq);
  table.Flush();
  EXPECT_EQ(StoredCount(path), 15u);
  EXPECT_EQ(ReadAll(path).size(), SizeOf(15, true));
  EXPECT_EQ(ReadAll(path).back(), 0x1A);
  for (int seq = 16; seq <= 17; ++seq) AppendSeq(table, seq);
  EXPECT_EQ(ReadAll(path).size(), SizeOf(17, false));
  table.TruncateRecords(12);
  EXPECT_EQ(StoredCount(path), 12u);
  EXPECT_EQ(table.RecordCount(), 12);
  AppendSeq(table, 13);
  EXPECT_EQ(table.RecNo(), 13);
  table.Close();
  const auto bytes = ReadAll(path);
  EXPECT_EQ(bytes.size(), SizeOf(13, true));
  EXPECT_EQ(bytes.back(), 0x1A);
  EXPECT_EQ(StoredCount(path), 13u);
  auto reopened = OpenShared(path);
  reopened->Last();
  EXPECT_EQ(reopened->FieldByName("SEQ").AsInteger(), 13);
}

TEST(HeldCountTest, AKilledExclusiveWriterLeavesEveryRecordReadable) {
  TempDir dir;
  const std::string path = MakeSales(dir, 10);
  {
    ChildProcess writer({ChildProgram("append_child"), path, "7", "25", std::to_string(kReadWriteExclusive), "hold"});
    ASSERT_EQ(writer.ReadLine(), "posted 25");
    writer.Kill();
  }
  // Every record is in the file; the header still has the count of the
  // last close and there is no end marker.
  EXPECT_EQ(ReadAll(path).size(), SizeOf(35, false));
  EXPECT_EQ(StoredCount(path), 10u);
  // A legacy writer and the engine count from the file size and append
  // after the last record.
  ASSERT_EQ(RunProgram({ChildProgram("legacy_writer_child"), "append", path, "1"}), 0);
  auto table = OpenShared(path);
  EXPECT_EQ(table->RecordCount(), 36);
  AppendSeq(*table, 37);
  table->Close();
  EXPECT_EQ(StoredCount(path), 37u);
  EXPECT_EQ(ReadAll(path).size(), SizeOf(37, true));
  table->Open();
  int seen = 0;
  for (table->First(); !table->Eof(); table->Next()) {
    ++seen;
    if (seen > 10 && seen <= 35) {
      EXPECT_EQ(table->FieldByName("WRITER").AsInteger(), 7);
      EXPECT_EQ(table->FieldByName("SEQ").AsInteger(), seen - 10);
    }
  }
  EXPECT_EQ(seen, 37);
  table->Last();
  EXPECT_EQ(table->FieldByName("SEQ").AsInteger(), 37);
}

}  // namespace
}  // namespace qxdbf
