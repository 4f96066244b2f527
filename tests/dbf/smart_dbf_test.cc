// Table lifecycle: defaults, open and close, failures, field access and
// the dataset states.
#include "dbf/dbf_ntx.h"

#include <gtest/gtest.h>

#include "dbf/errors.h"
#include "test_util.h"

namespace qxdbf {
namespace {

using qxdbf_test::BuildTable;
using qxdbf_test::ReadAll;
using qxdbf_test::TempDir;
using qxdbf_test::WriteAll;

// Each record is a one-byte deletion flag followed by 25 data bytes (6 + 10 + 8 + 1), 26 bytes in
// all. The second record starts with '*', so it is marked deleted, and its date is blank. `eof`
// decides whether the file ends with the end marker; the close test needs a file without one.
std::string Legacy(const TempDir& dir, bool eof = true) {
  const std::string path = dir.File("kq000006.dat");
  WriteAll(path, BuildTable({{"CODIGO", 'C', 6}, {"QUANT", 'N', 10, 3}, {"DATA", 'D', 8}, {"ATIVO", 'L', 1}},
                            {" 000123    12.500" "20240229" "T", "*000124    -3.000" "        " "F"},
                            0x03, eof));
  return path;
}

// The NTX table uses Clipper locking for both the table and its LOBs, while a plain TQxSmartDBF
// starts with lpNone. All four boolean options start off.
TEST(SmartDbfTest, Defaults) {
  TQxDBFNTX ntx;
  EXPECT_EQ(ntx.LockProtocol(), lpClipperLock);
  EXPECT_EQ(ntx.LobLockProtocol(), lpClipperLock);
  EXPECT_EQ(ntx.AccessMode().AccessMode(), 16u);
  EXPECT_EQ(ntx.BufferSize(), 4096);
  EXPECT_EQ(ntx.WaitBusyRes(), 3000);
  EXPECT_EQ(ntx.DbfVersion(), xBaseIII);
  EXPECT_EQ(ntx.LobBlockSize(), 512);
  EXPECT_EQ(ntx.StorageType(), pstFile);
  EXPECT_FALSE(ntx.SetDeleted() || ntx.OEM() || ntx.TrimCType() || ntx.FastPostRecord());
  TQxSmartDBF smart;
  EXPECT_EQ(smart.LockProtocol(), lpNone);
  EXPECT_EQ(smart.LobLockProtocol(), lpNone);
}

// Field names match regardless of case ("codigo" finds CODIGO).
TEST(SmartDbfTest, ReadsTheLegacyFieldTypes) {
  TempDir dir;
  TQxDBFNTX table;
  table.SetDBFFileName(Legacy(dir));
  table.AccessMode().SetAccessMode(qxdbf::kReadWriteShared);
  table.Open();
  EXPECT_EQ(table.FieldCount(), 4);
  EXPECT_EQ(table.FieldByName("codigo").AsString(), "000123");
  EXPECT_EQ(table.FieldByName("QUANT").AsFloat(), 12.5);
  // In this test the currency value is the number scaled by 10000: 12.500 is stored as "
  // 12.500" and reads back as 125000.
  EXPECT_EQ(table.FieldByName("QUANT").AsCurrency(), 125000);
  EXPECT_EQ(table.FieldByName("DATA").AsString(), "2024-02-29");
  EXPECT_TRUE(table.FieldByName("ATIVO").AsBoolean());
  EXPECT_FALSE(table.Deleted());
  // Next moves to record 2, whose flag byte is '*'. Its blank date reads as null and as a zero
  // date-time, and "-3.000" reads as integer -3.
  table.Next();
  EXPECT_TRUE(table.Deleted());
  EXPECT_EQ(table.FieldByName("QUANT").AsInteger(), -3);
  EXPECT_TRUE(table.FieldByName("DATA").IsNull());
  EXPECT_EQ(table.FieldByName("DATA").AsDateTime(), 0);
  // An unknown name throws rather than returning an empty field.
  EXPECT_THROW(table.FieldByName("NOPE"), EQxDBFError);
}

// The error text joins the InternalOpen prefix, the quoted path and the system's message. After
// the failure the table stays inactive and no file has been created at the path.
TEST(SmartDbfTest, OpenFailures) {
  TempDir dir;
  TQxDBFNTX table;
  table.SetDBFFileName(dir.File("missing.dbf"));
  try {
    table.Open();
    FAIL();
  } catch (const EQxDBFError& e) {
    EXPECT_EQ(std::string(e.what()),
              "TQxSmartDBF.InternalOpen: Open error \"" + dir.File("missing.dbf") + "\": No such file or directory");
  }
  EXPECT_FALSE(table.Active());
  EXPECT_FALSE(qxdbf_test::FileExists(dir.File("missing.dbf")));
}

TEST(SmartDbfTest, VisualFoxProMemoPointersFitTheirFieldBuffers) {
  // A Visual FoxPro table whose memo field holds a 4-byte pointer; reading
  // it once overran the field's one-byte buffer.
  const std::string hex =
      "303020201a200301410007000b0000024900ffffffff51552020537439747970655f696e666f00434f44494700"
      "000004bfab2dbfbfbfbf00000000280000000d0dbfab2dbfbfbf00";
  std::vector<uint8_t> bytes;
  // Each pair of hex digits becomes one byte; the 72-byte assert catches a typo in the literal
  // before the bytes are written.
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  ASSERT_EQ(bytes.size(), 72u);
  TempDir dir;
  const std::string path = dir.File("vfp.dbf");
  WriteAll(path, bytes);
  TQxSmartDBF table;
  table.SetDBFFileName(path);
  table.AccessMode().SetAccessMode(qxdbf::kReadShared);
  table.Open();
  ASSERT_EQ(table.FieldCount(), 1);
  // The stored value must come back non-null and exactly 4 bytes long for every record, and the
  // file holds exactly one record.
  EXPECT_EQ(table.Fields(0).DataType(), ftParadoxOle);  // a general field
  int records = 0;
  for (table.First(); !table.Eof(); table.Next(), ++records) {
    EXPECT_FALSE(table.Fields(0).IsNull());
    EXPECT_EQ(table.Fields(0).AsString().size(), 4u);
  }
  EXPECT_EQ(records, 1);
}

TEST(SmartDbfTest, BufferSizeAgainstRecordLength) {
  // The default BufferSize is 4096: a 4096-byte record still fits one buffer, and a 4097-byte
  // record must make Open fail.
  for (int record_length : {4096, 4097}) {
    SCOPED_TRACE(record_length);
    TempDir dir;
    const std::string path = dir.File("big.dbf");
    // The flag byte plus `body` fills the record exactly; for 4096 that is 1 + 4095 'x'.
    const std::string body(static_cast<size_t>(record_length - 1), 'x');
    WriteAll(path, BuildTable({{"A", 'C', 0}}, {" " + body, " " + body}, 0x03, false, -1, record_length));
    // Patch the C field's 16-bit length to the record's width.
    auto bytes = ReadAll(path);
    // Field descriptors start at offset 32. Bytes 16 and 17 of the first descriptor take the low
    // and high byte of the width. For 4097 the width is 4096, written as 0x00 then 0x10; for 4096
    // the width is 4095, written as 0xFF then 0x0F.
    bytes[32 + 16] = static_cast<uint8_t>((record_length - 1) & 0xFF);
    bytes[32 + 17] = static_cast<uint8_t>((record_length - 1) >> 8);
    WriteAll(path, bytes);
    TQxDBFNTX table;
    table.SetDBFFileName(path);
    table.AccessMode().SetAccessMode(qxdbf::kReadWriteShared);
    if (record_length == 4097) {
      try {
        table.Open();
        FAIL();
      } catch (const EQxDBFError& e) {
        EXPECT_STREQ(e.what(), "TQxSmartDBF.InternalOpen: BufferSize too small!");
      }
      EXPECT_FALSE(table.Active());
      // The close ran and, holding no lock, wrote nothing.
      EXPECT_NE(ReadAll(path).back(), 0x1A);
    } else {
      table.Open();
      table.Next();
      EXPECT_EQ(table.RecNo(), 2);
      // Open reads record 1 and Next reads record 2, each in its own read, because a window holds
      // only one 4096-byte record.
      EXPECT_EQ(table.ReadCalls(), 2);  // one record per window
    }
  }
}

TEST(SmartDbfTest, TextIsStoredInTheTablesCodePage) {
  // "AÇÃO" in Windows-1252; an OEM table keeps it in code page 850.
  const std::string ansi = "A\xC7\xC3O";
  for (const bool oem : {false, true}) {
    SCOPED_TRACE(oem);
    TempDir dir;
    const std::string path = Legacy(dir);
    TQxDBFNTX table;
    table.SetDBFFileName(path);
    table.SetOEM(oem);
    table.AccessMode().SetAccessMode(qxdbf::kReadWriteShared);
    table.Open();
    table.Edit();
    // The value is cut to the field's 6 bytes: the four accented ANSI characters plus "-L".
    table.FieldByName("CODIGO").SetAsString(ansi + "-LONGER-THAN-THE-FIELD");
    table.Post();
    // Read back through the field, the text is ANSI in both modes; only the stored bytes differ
    // between the two cases.
    EXPECT_EQ(table.FieldByName("CODIGO").AsString(), ansi + "-L");
    table.Close();
    const auto bytes = ReadAll(path);
    // size - 1 drops the end marker, and stepping back two 26-byte records lands on record 1's
    // flag; + 1 skips that flag.
    const size_t field = bytes.size() - 1 - 2 * 26 + 1;  // record 1, after its flag
    EXPECT_EQ(std::string(bytes.begin() + field, bytes.begin() + field + 6),
              oem ? std::string("A\x80\xC7O-L") : ansi + "-L");
  }
}

TEST(SmartDbfTest, CloseAddsTheEndMarkerOnlyWhenHeldExclusively) {
  // A shared close holds no lock that would cover the byte after the last
  // record: another program may be appending there.
  struct Case { uint32_t mode; bool grows; };
  // Only read-write exclusive may append the marker; every shared mode and read exclusive must
  // leave the file size unchanged.
  for (const Case c : {Case{kReadWriteShared, false}, Case{kReadWriteExclusive, true}, Case{kReadShared, false},
                        Case{kReadExclusive, false}}) {
    SCOPED_TRACE(c.mode);
    TempDir dir;
    const std::string path = Legacy(dir, false);
    const size_t size = ReadAll(path).size();
    {
      TQxDBFNTX table;
      table.SetDBFFileName(path);
      table.AccessMode().SetAccessMode(c.mode);
      table.Open();
      table.Close();
    }
    const auto after = ReadAll(path);
    EXPECT_EQ(after.size(), c.grows ? size + 1 : size);
    if (c.grows) {
      EXPECT_EQ(after.back(), 0x1A);
    }
  }
}

TEST(SmartDbfTest, SettingsThatNeedAClosedTable) {
  TempDir dir;
  TQxDBFNTX table;
  table.SetDBFFileName(Legacy(dir));
  table.AccessMode().SetAccessMode(qxdbf::kReadWriteShared);
  table.Open();
  // While the table is open, the setter throws and keeps lpClipperLock. After Close the same call
  // succeeds.
  EXPECT_THROW(table.SetLockProtocol(lpNone), EQxDBFError);
  EXPECT_EQ(table.LockProtocol(), lpClipperLock);
  try {
    table.SetLobLockProtocol(lpNone);
  } catch (const EQxDBFError& e) {
    EXPECT_STREQ(e.what(), "TQxSmartDBF.SetLobLockProtocol: Can't change lock protocol while dataset is active!");
  }
  // This snapshot shows that neither the refused CreateTable nor the Close changed a single byte
  // of the file.
  const auto before = ReadAll(table.DBFFileName());
  try {
    table.CreateTable();
    FAIL();
  } catch (const EQxDBFError& e) {
    EXPECT_STREQ(e.what(), "TQxSmartDBF.CreateTable: Can not create table while dataset is open");
  }
  table.Close();
  EXPECT_EQ(ReadAll(table.DBFFileName()), before);
  table.SetLockProtocol(lpNone);
  EXPECT_EQ(table.LockProtocol(), lpNone);
}

TEST(SmartDbfTest, EventsAndStates) {
  TempDir dir;
  TQxDBFNTX table;
  table.SetDBFFileName(Legacy(dir));
  table.AccessMode().SetAccessMode(qxdbf::kReadWriteShared);
  std::vector<std::string> log;
  // `note` builds a handler for one label; each handler appends its label to `log`, which is
  // captured by reference.
  auto note = [&log](const char* what) { return [&log, what](TDataSet&) { log.push_back(what); }; };
  table.BeforeOpen = note("BeforeOpen");
  table.AfterOpen = note("AfterOpen");
  table.BeforeScroll = note("BeforeScroll");
  table.AfterScroll = note("AfterScroll");
  table.BeforeInsert = note("BeforeInsert");
  table.OnNewRecord = note("OnNewRecord");
  table.AfterInsert = note("AfterInsert");
  table.BeforeCancel = note("BeforeCancel");
  table.AfterCancel = note("AfterCancel");
  table.BeforeClose = note("BeforeClose");
  table.AfterClose = note("AfterClose");
  table.Open();
  EXPECT_EQ(table.State(), dsBrowse);
  table.Insert();
  EXPECT_EQ(table.State(), dsInsert);
  // An inserted, unposted record has record number 0.
  EXPECT_EQ(table.RecNo(), 0);
  table.FieldByName("CODIGO").SetAsString("999");
  // Character values read back padded to the field width: "999" plus three spaces.
  EXPECT_EQ(table.FieldByName("CODIGO").AsString(), "999   ");
  EXPECT_TRUE(table.FieldByName("QUANT").IsNull());
  table.Cancel();
  EXPECT_EQ(table.State(), dsBrowse);
  EXPECT_EQ(table.FieldByName("CODIGO").AsString(), "000123");
  // Back in browse state, a field refuses assignment until Edit or Insert is called.
  EXPECT_THROW(table.FieldByName("CODIGO").SetAsString("1"), EQxDBFError);
  table.Close();
  // Insert fires BeforeScroll, OnNewRecord and AfterInsert between its own Before event and
  // AfterScroll. Cancel fires only its own pair, with no scroll events.
  EXPECT_EQ(log, (std::vector<std::string>{"BeforeOpen", "AfterOpen",
                                           "BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert",
                                           "AfterScroll", "BeforeCancel", "AfterCancel", "BeforeClose",
                                           "AfterClose"}));
}

TEST(SmartDbfTest, ReadOnlyFieldsAndCalculatedFields) {
  TempDir dir;
  TQxDBFNTX table;
  table.SetDBFFileName(Legacy(dir));
  table.AccessMode().SetAccessMode(qxdbf::kReadWriteShared);
  table.AddCalculatedField("DOUBLE", ftFloat);
  // OnCalcFields runs for each record the cursor reaches: 12.5 × 2 = 25 at open and -3 × 2 = -6
  // after Next.
  table.OnCalcFields = [](TDataSet& ds) {
    ds.FieldByName("DOUBLE").SetAsFloat(ds.FieldByName("QUANT").AsFloat() * 2);
  };
  table.Open();
  EXPECT_EQ(table.FieldByName("DOUBLE").AsFloat(), 25.0);
  table.Next();
  EXPECT_EQ(table.FieldByName("DOUBLE").AsFloat(), -6.0);
  table.Insert();
  // A read-only field refuses assignment even in insert state, and the error names the field.
  table.FieldByName("CODIGO").SetReadOnly(true);
  try {
    table.FieldByName("CODIGO").SetAsString("x");
    FAIL();
  } catch (const EQxDBFError& e) {
    EXPECT_STREQ(e.what(), "Field 'CODIGO' cannot be modified");
  }
  table.Cancel();
}

}  // namespace
}  // namespace qxdbf
