// Writing beside other programs: lock positions and rules, appends, edits,
// deletion marks, auto-increment, and real concurrent writers.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>

#include "dbf/dbf_ntx.h"
#include "dbf/errors.h"
#include "dbf/table_creator.h"
#include "sales_table.h"
#include "test_util.h"

namespace qxdbf {
namespace {

using qxdbf_test::ChildProcess;
using qxdbf_test::ChildProgram;
using qxdbf_test::CliProgram;
using qxdbf_test::HeaderDateIsToday;
using qxdbf_test::kSalesHeader;
using qxdbf_test::kSalesRecord;
using qxdbf_test::MakeSales;
using qxdbf_test::OpenShared;
using qxdbf_test::ReadAll;
using qxdbf_test::RunProgram;
using qxdbf_test::StoredCount;
using qxdbf_test::TempDir;

// Whether another process may lock the byte range now.
bool ChildCanLock(const std::string& path, uint32_t offset, uint32_t length = 1) {
  // The check runs a separate helper process, so it sees the byte range as another program would;
  // exit code 0 means the lock was granted.
  return RunProgram({ChildProgram("lock_child"), "lock", path, std::to_string(offset),
                     std::to_string(length)}) == 0;
}

TEST(LockProtocolTest, Positions) {
  // For each protocol the test expects the record-1 lock offset, the header lock offset, and the
  // start and length of the whole-file range.
  struct Case { LockProtocolType protocol; uint32_t rec1; uint32_t header; uint32_t file_start; uint32_t file_length; };
  const Case cases[] = {
      {lpClipperLock, 1000000001u, 1000000000u, 1000000001u, 1000000000u},
      {lpFoxLock, 2147483645u, 2147483646u, 2034458215u, 113025432u},
      {lpDB4Lock, 4026531837u, 4026531839u, 1073741824u, 2952790016u},
      {lpClipperForFoxLob, 1u, 0u, 1u, 0xEFFFFFFFu},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(LockProtocolName(c.protocol));
    EXPECT_EQ(RecordLockRange(c.protocol, 1, true, 0).offset, c.rec1);
    EXPECT_EQ(HeaderLockRange(c.protocol).offset, c.header);
    EXPECT_EQ(FileLockRange(c.protocol).offset, c.file_start);
    EXPECT_EQ(FileLockRange(c.protocol).length, c.file_length);
  }
  // Clipper record offsets are 1000000000 plus the record number: 250 maps to 1000000250.
  EXPECT_EQ(RecordLockRange(lpClipperLock, 250, true, 0).offset, 1000000250u);
  // With the third argument false, the Fox offset comes from the last argument plus 0x40000000
  // instead of from the record number.
  EXPECT_EQ(RecordLockRange(lpFoxLock, 3, false, 500).offset, 500u + 0x40000000u);
}

TEST(LockTest, ClipperLocksAreSeenByOtherProcesses) {
  TempDir dir;
  const std::string path = MakeSales(dir, 3);
  auto table = OpenShared(path);
  EXPECT_TRUE(table->LockRecord(1));
  // A record lock covers only its own byte: record 2's byte at 1000000002 stays free.
  EXPECT_FALSE(ChildCanLock(path, 1000000001u));
  EXPECT_TRUE(ChildCanLock(path, 1000000002u));
  EXPECT_TRUE(table->LockHeader());
  EXPECT_FALSE(ChildCanLock(path, 1000000000u));
  EXPECT_TRUE(table->UnlockHeader());
  EXPECT_TRUE(ChildCanLock(path, 1000000000u));
  EXPECT_TRUE(table->UnlockRecord(1));
  EXPECT_TRUE(ChildCanLock(path, 1000000001u));

  EXPECT_TRUE(table->FLock());
  EXPECT_TRUE(table->FileLocked());
  EXPECT_FALSE(ChildCanLock(path, 1000000001u));
  // 2000000000 is the last byte of the file range: 1000000001 + 1000000000 - 1.
  EXPECT_FALSE(ChildCanLock(path, 2000000000u));
  EXPECT_TRUE(ChildCanLock(path, 1000000000u));  // the header byte stays free
  EXPECT_TRUE(table->UnLock());
  EXPECT_FALSE(table->FileLocked());
  EXPECT_TRUE(ChildCanLock(path, 1000000001u));
}

TEST(LockTest, RecordLockBookkeeping) {
  TempDir dir;
  const std::string path = MakeSales(dir, 10);
  auto table = OpenShared(path);
  EXPECT_TRUE(table->LockRecord(7));
  // Locking a record twice keeps a single entry in the list.
  EXPECT_TRUE(table->LockRecord(7));
  EXPECT_EQ(table->LockedRecords(), std::vector<int32_t>{7});
  EXPECT_TRUE(table->UnlockRecord(7));
  EXPECT_TRUE(table->LockedRecords().empty());
  EXPECT_FALSE(table->UnlockRecord(7));  // not held

  EXPECT_TRUE(table->LockRecord(3));
  EXPECT_TRUE(table->LockRecord(9));
  // Releasing the earlier record locks means that after UnLock no stray record lock remains.
  EXPECT_TRUE(table->FLock());  // releases 3 and 9 first
  EXPECT_TRUE(table->LockedRecords().empty());
  EXPECT_TRUE(table->LockRecord(3));  // under the file lock: nothing taken
  EXPECT_TRUE(table->LockedRecords().empty());
  EXPECT_TRUE(table->UnLock());
  EXPECT_FALSE(table->UnLock());  // nothing to release on a shared table
  EXPECT_FALSE(table->FileLocked());

  // With lpNone the record appears in the list, yet no byte at the Clipper offset is locked, so
  // the child can still lock record 5's byte.
  TQxSmartDBF plain;  // lpNone
  plain.SetDBFFileName(path);
  plain.AccessMode().SetAccessMode(qxdbf::kReadWriteShared);
  plain.Open();
  EXPECT_TRUE(plain.LockRecord(5));
  EXPECT_EQ(plain.LockedRecords(), std::vector<int32_t>{5});
  EXPECT_TRUE(ChildCanLock(path, 1000000005u));
}

// Post and the deletion mark release the lock of the record they write,
// also one the caller took; other record locks and the file lock stay.
TEST(LockTest, WritesReleaseTheLockOfTheRecordTheyWrite) {
  TempDir dir;
  const std::string path = MakeSales(dir, 5);
  auto table = OpenShared(path);
  // Record 4 is locked but never written, so its lock must survive the post of record 2.
  ASSERT_TRUE(table->LockRecord(2));
  ASSERT_TRUE(table->LockRecord(4));
  table->SetRecNo(2);
  table->Edit();
  table->FieldByName("SEQ").SetAsInteger(20);
  table->Post();
  EXPECT_EQ(table->LockedRecords(), std::vector<int32_t>{4});
  EXPECT_TRUE(ChildCanLock(path, 1000000002u));
  EXPECT_FALSE(ChildCanLock(path, 1000000004u));
  EXPECT_TRUE(table->UnlockRecord(4));

  // The append releases a header lock the caller took itself, not just one taken for the append.
  ASSERT_TRUE(table->LockHeader());
  table->Append();
  table->FieldByName("SEQ").SetAsInteger(6);
  table->Post();
  EXPECT_FALSE(table->HeaderLocked());
  EXPECT_TRUE(ChildCanLock(path, 1000000000u));

  ASSERT_TRUE(table->LockRecord(1));
  table->SetRecNo(1);
  table->Delete();
  EXPECT_TRUE(table->LockedRecords().empty());
  EXPECT_TRUE(ChildCanLock(path, 1000000001u));

  // Under the file lock a post releases nothing, and record 3's byte stays blocked because it lies
  // inside the file range.
  ASSERT_TRUE(table->FLock());
  table->SetRecNo(3);
  table->Edit();
  table->FieldByName("SEQ").SetAsInteger(30);
  table->Post();
  EXPECT_TRUE(table->FileLocked());
  EXPECT_FALSE(ChildCanLock(path, 1000000003u));
  EXPECT_TRUE(table->UnLock());
}

// On an exclusive table every lock call returns true without taking anything, and an append posts
// without locks: 4 records become 5.
TEST(LockTest, ExclusiveTablesLockNothing) {
  TempDir dir;
  const std::string path = MakeSales(dir, 4);
  TQxDBFNTX table;
  table.SetDBFFileName(path);
  table.AccessMode().SetAccessMode(qxdbf::kReadWriteExclusive);
  table.Open();
  EXPECT_TRUE(table.FLock());
  EXPECT_TRUE(table.FileLocked());
  EXPECT_TRUE(table.LockRecord(2));
  EXPECT_TRUE(table.LockedRecords().empty());
  EXPECT_TRUE(table.LockHeader());
  EXPECT_TRUE(table.UnlockHeader());
  EXPECT_TRUE(table.UnLock());
  table.Append();
  table.FieldByName("SEQ").SetAsInteger(5);
  table.Post();
  EXPECT_EQ(table.RecordCount(), 5);
}

TEST(LockTest, ContendedLocksGiveUpAfterTheirAttempts) {
  TempDir dir;
  const std::string path = MakeSales(dir, 2);
  auto holder = OpenShared(path);
  ASSERT_TRUE(holder->LockHeader());
  // The second argument of OpenShared sets the attempts; with 0, 1 or 5 the post fails with the
  // header-lock error and leaves no header lock behind. Cancel then leaves the table usable again.
  for (int32_t attempts : {0, 1, 5}) {
    auto other = OpenShared(path, attempts);
    other->Append();
    try {
      other->Post();
      FAIL();
    } catch (const EQxDBFError& e) {
      EXPECT_STREQ(e.what(), "TQxSmartDBF.InternalAddRecord: Can not lock DBF header.");
    }
    EXPECT_FALSE(other->HeaderLocked());
    other->Cancel();
  }
  holder->UnlockHeader();
  // 32-byte header + three 32-byte descriptors + 2 bytes, then two 42-byte records and the marker:
  // 130 + 84 + 1 = 215 bytes.
  EXPECT_EQ(ReadAll(path).size(), 32u + 3 * 32 + 2 + 2 * 42 + 1);  // nothing written
}

TEST(WriteTest, AppendOverTheEndMarkerAndAStaleCount) {
  TempDir dir;
  const std::string path = MakeSales(dir, 10);
  auto bytes = ReadAll(path);
  ASSERT_EQ(bytes.back(), 0x1A);
  // Bytes 1 to 3 hold the header date (byte 1 is the year), so a year of 99 makes the today check
  // meaningful.
  bytes[4] = 7;  // stale count
  bytes[1] = 99;
  qxdbf_test::WriteAll(path, bytes);
  const int32_t header_length = 32 + 3 * 32 + 2;
  auto table = OpenShared(path);
  table->SetRecNo(3);
  // Even an Insert at record 3 adds at the end of the file: the new record becomes record 11,
  // counted from the file's 10 records rather than the stale 7.
  table->Insert();
  table->FieldByName("SEQ").SetAsInteger(11);
  table->Post();
  EXPECT_EQ(table->RecNo(), 11);
  EXPECT_EQ(table->FieldByName("SEQ").AsInteger(), 11);
  // The marker follows the new record at once, written under the header
  // lock with it, and the header carries today's date.
  auto after = ReadAll(path);
  // 130 + 11 × 42 + 1 = 593 bytes: the new record overwrote the old marker and a new marker
  // follows it.
  EXPECT_EQ(after.size(), static_cast<size_t>(header_length + 11 * 42 + 1));
  EXPECT_EQ(after.back(), 0x1A);
  EXPECT_EQ(StoredCount(path), 11u);
  EXPECT_TRUE(HeaderDateIsToday(path));
  table->Close();
  // Close has nothing left to write, so the file stays byte-identical.
  EXPECT_EQ(ReadAll(path), after);
}

TEST(WriteTest, EditsAndDeletionMarksReachTheFile) {
  TempDir dir;
  const std::string path = MakeSales(dir, 5);
  auto table = OpenShared(path);
  // With deleted records hidden, Delete moves forward to the next visible record; when it deletes
  // the last one, it falls back to the previous one.
  table->SetSetDeleted(true);
  table->SetRecNo(2);
  table->Edit();
  table->FieldByName("TEXT").SetAsString("changed");
  table->Post();
  EXPECT_EQ(table->State(), dsBrowse);
  table->Delete();  // moves on to record 3
  EXPECT_EQ(table->RecNo(), 3);
  table->SetRecNo(5);
  table->Delete();  // nothing after it: back to 4
  EXPECT_EQ(table->RecNo(), 4);

  // The reader does not hide deleted records, so it sees both marks. Its MarkDeleted(false)
  // reaches the file, as a third handle confirms.
  auto reader = OpenShared(path);
  reader->SetRecNo(2);
  EXPECT_TRUE(reader->Deleted());
  EXPECT_EQ(reader->FieldByName("TEXT").AsString().substr(0, 7), "changed");
  reader->SetRecNo(5);
  EXPECT_TRUE(reader->Deleted());
  reader->MarkDeleted(false);
  auto third = OpenShared(path);
  third->SetRecNo(5);
  EXPECT_FALSE(third->Deleted());
}

TEST(WriteTest, LockedRecordRefusesThePostAndKeepsTheEdit) {
  TempDir dir;
  const std::string path = MakeSales(dir, 3);
  // The helper holds record 2's lock for two seconds.
  ChildProcess holder({CliProgram(), "lock", path, "--record", "2", "--seconds", "2"});
  ASSERT_EQ(holder.ReadLine(), "locked");
  auto table = OpenShared(path, 5);
  table->SetRecNo(2);
  table->Edit();
  table->FieldByName("SEQ").SetAsInteger(99);
  try {
    // Five attempts give up while the helper still holds the lock. The table stays in dsEdit with
    // 99 pending, so the later Post writes it.
    table->Post();
    FAIL();
  } catch (const EQxDBFError& e) {
    EXPECT_STREQ(e.what(), "TQxSmartDBF.InternalPost: Can not lock DBF record.");
  }
  EXPECT_EQ(table->State(), dsEdit);
  EXPECT_EQ(holder.Wait(), 0);
  table->Post();
  auto reader = OpenShared(path);
  reader->SetRecNo(2);
  EXPECT_EQ(reader->FieldByName("SEQ").AsInteger(), 99);
}

TEST(WriteTest, FileLockOfAnotherProcessBlocksAppends) {
  TempDir dir;
  const std::string path = MakeSales(dir, 3);
  {
    ChildProcess holder({CliProgram(), "lock", path, "--file", "--seconds", "2"});
    ASSERT_EQ(holder.ReadLine(), "locked");
    // While the helper's whole-file lock is held, the append fails on the record lock and releases
    // the header lock it took. After the helper exits, the same pending append posts as record 4.
    auto table = OpenShared(path, 20);
    table->Append();
    try {
      table->Post();
      FAIL();
    } catch (const EQxDBFError& e) {
      EXPECT_STREQ(e.what(), "TQxSmartDBF.InternalAddRecord: Can not lock DBF record.");
    }
    EXPECT_FALSE(table->HeaderLocked());
    EXPECT_EQ(holder.Wait(), 0);
    table->Post();
    EXPECT_EQ(table->RecNo(), 4);
  }
  EXPECT_EQ(StoredCount(path), 4u);
}

TEST(WriteTest, AutoIncrementTakesTheDescriptorCounter) {
  TempDir dir;
  const std::string path = dir.File("auto.dbf");
  TQxDBFFieldDefs defs;
  // '+' declares the auto-increment field in an xBaseVII table.
  defs.Add("ID", '+', 4);
  defs.Add("NAME", 'C', 8);
  TProxyStream proxy;
  proxy.SetFileName(path);
  TTableFlag flags;
  CreateTableFile(proxy, defs, xBaseVII, flags, false);
  auto table = OpenShared(path);
  for (const char* name : {"a", "b", "c"}) {
    table->Append();
    table->FieldByName("NAME").SetAsString(name);
    table->Post();
  }
  std::vector<int> ids;
  for (table->First(); !table->Eof(); table->Next()) ids.push_back(table->FieldByName("ID").AsInteger());
  EXPECT_EQ(ids, (std::vector<int>{1, 2, 3}));
  const auto bytes = ReadAll(path);
  const size_t counter = 68 + 42;  // first 48-byte descriptor, NativeNextAutoInc
  // Three appends took IDs 1, 2 and 3, so the counter now holds 4, the next value to hand out.
  EXPECT_EQ(bytes[counter], 4);
}

TEST(ConcurrencyTest, FourWritersAppendTenThousandRecords) {
  TempDir dir;
  const std::string path = MakeSales(dir);
  std::vector<std::unique_ptr<ChildProcess>> writers;
  for (int w = 1; w <= 4; ++w)
    writers.push_back(std::make_unique<ChildProcess>(
        std::vector<std::string>{ChildProgram("append_child"), path, std::to_string(w), "2500"}));
  for (auto& w : writers) EXPECT_EQ(w->Wait(), 0);

  EXPECT_EQ(StoredCount(path), 10000u);
  TQxDBFNTX table;
  table.SetDBFFileName(path);
  table.AccessMode().SetAccessMode(qxdbf::kReadShared);
  table.Open();
  EXPECT_EQ(table.RecordCount(), 10000);
  std::map<int, std::vector<int>> seen;
  for (table.First(); !table.Eof(); table.Next()) {
    const int writer = table.FieldByName("WRITER").AsInteger();
    const int seq = table.FieldByName("SEQ").AsInteger();
    const std::string text = table.FieldByName("TEXT").AsString();
    // The stored text is trimmed of trailing padding before it is compared.
    EXPECT_EQ(text.substr(0, text.find_last_not_of(' ') + 1),
              "writer " + std::to_string(writer) + " record " + std::to_string(seq));
    seen[writer].push_back(seq);
  }
  ASSERT_EQ(seen.size(), 4u);
  for (auto& [writer, seqs] : seen) {
    ASSERT_EQ(seqs.size(), 2500u) << "writer " << writer;
    // Each writer's records appear once each, in the order it wrote them.
    for (int i = 0; i < 2500; ++i) EXPECT_EQ(seqs[static_cast<size_t>(i)], i + 1);
  }
}

TEST(SharedWriteTest, LegacyAppendsKeepTheirFlagsWhileOthersOpenAndClose) {
  // With and without the writer's own end marker: a close that wrote one
  // at the end it had just seen hit the flag of a record appended meanwhile.
  for (const std::string mode : {"append-bare", "append"}) {
    SCOPED_TRACE(mode);
    TempDir dir;
    const std::string path = MakeSales(dir, 1);
    constexpr int kAppends = 5000;
    // The final size covers the header and the original record plus 5000 appends. Only the
    // "append" mode adds the writer's end marker.
    const size_t final_size = kSalesHeader + (kAppends + 1) * kSalesRecord + (mode == "append" ? 1 : 0);
    ChildProcess writer({ChildProgram("legacy_writer_child"), mode, path, std::to_string(kAppends)});
    // Opens and closes for writing, in this process and through the tool,
    // for as long as the legacy writer appends.
    for (int round = 0; round < 100000 && std::filesystem::file_size(path) < final_size; ++round) {
      if (round % 8 == 7) {
        EXPECT_EQ(RunProgram({CliProgram(), "recall", path, "1"}), 0);
        continue;
      }
      auto table = OpenShared(path);
      table->SetRecNo(1);
      table->MarkDeleted(false);
      table->Close();
    }
    ASSERT_EQ(writer.Wait(), 0);
    const auto bytes = ReadAll(path);
    EXPECT_EQ(bytes.size(), final_size);
    // This guard keeps the scan in bounds: the last flag read is at kSalesHeader + 5000 ×
    // kSalesRecord, which lies inside any file at least final_size - 1 long.
    ASSERT_GE(bytes.size(), final_size - 1);
    int damaged = 0;
    for (size_t r = 0; r <= kAppends; ++r)
      if (bytes[kSalesHeader + r * kSalesRecord] != ' ') ++damaged;
    EXPECT_EQ(damaged, 0);
  }
}

TEST(SharedWriteTest, EditsAndMarksKeepALegacyWritersChangesToOtherFields) {
  TempDir dir;
  const std::string path = MakeSales(dir, 2);
  constexpr int kIncrements = 200;
  ChildProcess writer({ChildProgram("legacy_writer_child"), "increment", path, "1", "4", "8",
                       std::to_string(kIncrements)});
  // The table's window is read once and goes stale at once: only what each
  // edit changes may reach the file.
  auto table = OpenShared(path);
  // The record is positioned once before the loop, so its buffered copy is never reread during the
  // loop.
  table->SetRecNo(1);
  for (int i = 0; i < kIncrements; ++i) {
    switch (i % 4) {
      case 0:
      case 1:
        table->Edit();
        table->FieldByName("TEXT").SetAsString("edit " + std::to_string(i));
        table->FieldByName("WRITER").SetAsInteger(i % 1000);
        table->Post();
        break;
      case 2:
        table->MarkDeleted(true);
        break;
      case 3:
        EXPECT_EQ(RunProgram({CliProgram(), "recall", path, "1"}), 0);
        EXPECT_EQ(RunProgram({CliProgram(), "set", path, "1", "TEXT=tool " + std::to_string(i)}), 0);
        break;
    }
  }
  ASSERT_EQ(writer.Wait(), 0);
  table->Close();
  auto reader = OpenShared(path);
  reader->SetRecNo(1);
  // Record 1's SEQ ends at 1 + 200, so none of the 200 increments was lost. i = 199 (199 % 4 = 3)
  // sets "tool 199" last. The last edit is at i = 197 (197 % 4 = 1), which leaves WRITER at 197.
  // The recall at i = 199 undoes the mark from i = 198.
  EXPECT_EQ(reader->FieldByName("SEQ").AsInteger(), 1 + kIncrements);
  EXPECT_EQ(reader->FieldByName("TEXT").AsString().substr(0, 8), "tool 199");
  EXPECT_EQ(reader->FieldByName("WRITER").AsInteger(), 197);
  EXPECT_FALSE(reader->Deleted());
  reader->SetRecNo(2);
  EXPECT_EQ(reader->FieldByName("SEQ").AsInteger(), 2);
}

TEST(SharedWriteTest, EditsDateTheHeaderAtCloseOnlyUnderTheHeaderLock) {
  for (const bool header_held : {false, true}) {
    SCOPED_TRACE(header_held);
    TempDir dir;
    const std::string path = MakeSales(dir, 2);
    auto bytes = ReadAll(path);
    // This date is well in the past, so a date written at close is easy to detect.
    bytes[1] = 90;  // 1990-01-01
    bytes[2] = bytes[3] = 1;
    qxdbf_test::WriteAll(path, bytes);
    auto table = OpenShared(path, 20);
    table->SetRecNo(2);
    table->Edit();
    table->FieldByName("SEQ").SetAsInteger(7);
    table->Post();
    table->MarkDeleted(true);
    // The post and the mark hold only a record lock, so they leave the year byte at 90.
    EXPECT_EQ(ReadAll(path)[1], 90);  // a record lock covers no header byte
    {
      // The holder lives in this scope, so the helper keeps the header lock across Close and is
      // waited for when the scope ends.
      std::unique_ptr<ChildProcess> holder;
      if (header_held) {
        holder = std::make_unique<ChildProcess>(
            std::vector<std::string>{CliProgram(), "lock", path, "--header", "--seconds", "1"});
        ASSERT_EQ(holder->ReadLine(), "locked");
      }
      table->Close();
    }
    const auto after = ReadAll(path);
    // The date is updated at close only when the header lock could be taken, and in neither case
    // is a marker appended.
    EXPECT_EQ(HeaderDateIsToday(path), !header_held);
    EXPECT_EQ(after.size(), bytes.size());  // no marker of its own at close
    EXPECT_EQ(after[kSalesHeader + kSalesRecord], '*');
  }
}

}  // namespace
}  // namespace qxdbf
