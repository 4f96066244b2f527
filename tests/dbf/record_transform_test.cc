// The table's one read path and one write path: a record cipher installed
// on a table is applied to every record written (the file holds the
// ciphered bytes) and to every record read, whichever way the cursor gets
// there: Next and Prior across window refills, SetRecNo's probe, Refresh
// and FLock re-reads, the re-read under the lock of a post, the fills of an
// index order. The filter and an order's keys see the plain records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "dbf/errors.h"
#include "dbf/smart_dbf.h"
#include "dbf/table_creator.h"
#include "test_util.h"

namespace qxdbf {
namespace {

using qxdbf_test::TempDir;

// Record layout: flag, N N(6) at 1, NAME C(10) at 7.
constexpr int32_t kRecordLength = 17;
constexpr uint32_t kShared = kOpenReadWriteBit | kShareDenyNoneBit;
constexpr uint32_t kExclusive = kOpenReadWriteBit | kShareExclusiveBit;

// A cipher keyed by record number and position, the deletion flag
// included: a byte stored under one record number reads as garbage under
// another, and a byte that skipped the cipher is plainly wrong.
class XorCipher : public TRecordTransform {
 public:
  static uint8_t Key(int32_t recno, int32_t offset) {
    return static_cast<uint8_t>(0x80 | ((recno * 13 + offset * 7) & 0x7F));
  }
  void Decode(int32_t recno, int32_t offset, uint8_t* bytes, int32_t length) override {
    Apply(recno, offset, bytes, length);
  }
  void Encode(int32_t recno, int32_t offset, uint8_t* bytes, int32_t length) override {
    Apply(recno, offset, bytes, length);
  }

 private:
  static void Apply(int32_t recno, int32_t offset, uint8_t* bytes, int32_t length) {
    for (int32_t i = 0; i < length; ++i) bytes[i] ^= Key(recno, offset + i);
  }
};

std::string Name(int n) {
  char text[16];
  std::snprintf(text, sizeof text, "NAME-%05d", n);
  return text;
}

// The plain image of a record holding `n` and `name`.
std::string Plain(int n, const std::string& name, char flag = ' ') {
  std::string number = std::to_string(n);
  return std::string(1, flag) + std::string(6 - number.size(), ' ') + number + name;
}

std::string Ciphered(std::string plain, int32_t recno) {
  for (size_t i = 0; i < plain.size(); ++i)
    plain[i] = static_cast<char>(plain[i] ^ XorCipher::Key(recno, static_cast<int32_t>(i)));
  return plain;
}

// An empty table file; answers its header length.
size_t CreateEmpty(const std::string& path) {
  TQxDBFFieldDefs defs;
  defs.Add("N", 'N', 6);
  defs.Add("NAME", 'C', 10);
  TProxyStream proxy;
  proxy.SetFileName(path);
  TTableFlag flags;
  return static_cast<size_t>(CreateTableFile(proxy, defs, xBaseIII, flags, false).header_length);
}

// What another program writes: the stored form of a whole record.
void WriteStored(const std::string& path, size_t header, int32_t recno, const std::string& plain) {
  auto bytes = qxdbf_test::ReadAll(path);
  const std::string stored = Ciphered(plain, recno);
  std::copy(stored.begin(), stored.end(), bytes.begin() + static_cast<long>(header + (recno - 1) * kRecordLength));
  qxdbf_test::WriteAll(path, bytes);
}

std::string StoredRecord(const std::string& path, size_t header, int32_t recno) {
  const auto bytes = qxdbf_test::ReadAll(path);
  const size_t start = header + static_cast<size_t>(recno - 1) * kRecordLength;
  return std::string(bytes.begin() + static_cast<long>(start),
                     bytes.begin() + static_cast<long>(start + kRecordLength));
}

// A table that records what index key maintenance would be handed.
class KeyedTable : public TQxSmartDBF {
 public:
  struct Call {
    std::string old_record;  // empty for an append
    std::string new_record;
    int32_t recno;
    int32_t records_in_file;  // the record was in the file already
  };
  std::vector<Call> calls;

 protected:
  bool KeepsKeys() const override { return true; }
  int32_t KeysAppended(const uint8_t* record, int32_t recno) override {
    calls.push_back({"", Image(record), recno, File().RecordCount()});
    return recno;
  }
  int32_t KeysPosted(const uint8_t* old_record, const uint8_t* new_record, int32_t recno) override {
    calls.push_back({Image(old_record), Image(new_record), recno, File().RecordCount()});
    return recno;
  }

 private:
  std::string Image(const uint8_t* record) {
    return std::string(reinterpret_cast<const char*>(record), kRecordLength);
  }
};

// Records in descending record number: the key of a record is the N its
// plain image holds, so an order handed ciphered images loses its way.
class DescendingOrder : public TActiveOrder {
 public:
  explicit DescendingOrder(int32_t count) : count_(count) {}
  bool Lock() override { return true; }
  void Unlock() override {}
  int32_t FillFirst(int32_t* rec_nos, int32_t slots) override { return Down(count_, rec_nos, slots); }
  int32_t FillLast(int32_t* rec_nos, int32_t slots) override { return Up(1, rec_nos, slots); }
  int32_t FillNext(const uint8_t* record, int32_t, int32_t* rec_nos, int32_t slots) override {
    return Down(KeyOf(record) - 1, rec_nos, slots);
  }
  int32_t FillPrior(const uint8_t* record, int32_t, int32_t* rec_nos, int32_t slots) override {
    return Up(KeyOf(record) + 1, rec_nos, slots);
  }
  int32_t PositionOn(const uint8_t* record, int32_t) override {
    const int32_t key = KeyOf(record);
    return key >= 1 && key <= count_ ? key : 0;
  }
  bool HasRange() const override { return false; }
  bool ActiveRecordInRange() override { return true; }

 private:
  static int32_t KeyOf(const uint8_t* record) {
    return std::atoi(std::string(reinterpret_cast<const char*>(record) + 1, 6).c_str());
  }
  // from, from - 1, ... down to 1, into the first slots.
  static int32_t Down(int32_t from, int32_t* rec_nos, int32_t slots) {
    int32_t n = 0;
    for (; n < slots && from - n >= 1; ++n) rec_nos[n] = from - n;
    return n;
  }
  // from, from + 1, ... up to count_, into the last slots backwards.
  int32_t Up(int32_t from, int32_t* rec_nos, int32_t slots) const {
    int32_t n = 0;
    for (; n < slots && from + n <= count_; ++n) rec_nos[slots - 1 - n] = from + n;
    return n;
  }
  int32_t count_;
};

class RecordTransformTest : public ::testing::Test {
 protected:
  // A new table of `count` records (N = n, NAME = Name(n)) appended
  // through the cipher.
  void Make(int count) {
    header = CreateEmpty(path);
    TQxSmartDBF writer;
    Open(writer);
    AppendRecords(writer, count);
  }
  static void AppendRecords(TQxSmartDBF& table, int count) {
    for (int n = 1; n <= count; ++n) {
      table.Append();
      table.FieldByName("N").SetAsInteger(n);
      table.FieldByName("NAME").SetAsString(Name(n));
      table.Post();
    }
  }
  // Three records to a read window, so that walks refill in both directions.
  void Open(TQxSmartDBF& table, uint32_t mode = kShared) {
    table.SetDBFFileName(path);
    table.AccessMode().SetAccessMode(mode);
    table.SetBufferSize(3 * kRecordLength);
    table.SetRecordTransform(std::make_unique<XorCipher>());
    table.Open();
  }
  static int N(TQxSmartDBF& table) { return table.FieldByName("N").AsInteger(); }
  static std::string NameOf(TQxSmartDBF& table) { return table.FieldByName("NAME").AsString(); }

  TempDir dir;
  std::string path = dir.File("t.dbf");
  size_t header = 0;
};

TEST_F(RecordTransformTest, AppendsStoreCipheredRecordsAndKeysSeePlainOnes) {
  for (uint32_t mode : {kShared, kExclusive}) {
    SCOPED_TRACE(mode);
    header = CreateEmpty(path);
    KeyedTable table;
    Open(table, mode);
    AppendRecords(table, 4);
    EXPECT_EQ(NameOf(table), Name(4));
    table.Close();
    for (int n = 1; n <= 4; ++n) EXPECT_EQ(StoredRecord(path, header, n), Ciphered(Plain(n, Name(n)), n));
    ASSERT_EQ(table.calls.size(), 4u);
    for (int n = 1; n <= 4; ++n) {
      const KeyedTable::Call& call = table.calls[static_cast<size_t>(n - 1)];
      EXPECT_EQ(call.recno, n);
      EXPECT_EQ(call.new_record, Plain(n, Name(n)));
      EXPECT_EQ(call.records_in_file, n);
    }
  }
}

TEST_F(RecordTransformTest, EveryReadPathSeesPlainRecordsAndTheFilterJudgesThem) {
  Make(20);
  TQxSmartDBF table;
  Open(table);
  table.OnFilterRecord = [](TDataSet& ds, bool& accept) { accept = ds.FieldByName("N").AsInteger() % 3 != 0; };
  table.SetFiltered(true);
  std::vector<int> expected;
  for (int n = 1; n <= 20; ++n)
    if (n % 3 != 0) expected.push_back(n);

  std::vector<int> forward;
  for (table.First(); !table.Eof(); table.Next()) {
    EXPECT_EQ(NameOf(table), Name(N(table)));
    forward.push_back(N(table));
  }
  EXPECT_EQ(forward, expected);
  std::vector<int> backward;
  for (table.Last(); !table.Bof(); table.Prior()) backward.insert(backward.begin(), N(table));
  EXPECT_EQ(backward, expected);

  // The probe accepts by the plain record, and refuses what the filter does.
  table.SetRecNo(7);
  EXPECT_EQ(N(table), 7);
  table.SetRecNo(9);
  EXPECT_EQ(N(table), 7);
  table.SetRecNo(20);
  EXPECT_EQ(table.RecNo(), 20);
  EXPECT_EQ(NameOf(table), Name(20));

  // Another program rewrites record 8: Refresh and FLock read it again.
  table.SetRecNo(8);
  WriteStored(path, header, 8, Plain(8, "REFRESHED "));
  table.Refresh();
  EXPECT_EQ(NameOf(table), "REFRESHED ");
  WriteStored(path, header, 8, Plain(8, "LOCKED    "));
  ASSERT_TRUE(table.FLock());
  EXPECT_EQ(NameOf(table), "LOCKED    ");
  table.UnLock();
}

TEST_F(RecordTransformTest, PostMergesUnderTheLockAndFlagWritesAreCiphered) {
  Make(5);
  KeyedTable table;
  Open(table);
  table.SetRecNo(2);
  table.Edit();
  table.FieldByName("NAME").SetAsString("EDITED    ");
  // Meanwhile another program changes the other field of the record.
  WriteStored(path, header, 2, Plain(42, Name(2)));
  table.Post();
  EXPECT_EQ(StoredRecord(path, header, 2), Ciphered(Plain(42, "EDITED    "), 2));
  EXPECT_EQ(N(table), 42);
  ASSERT_EQ(table.calls.size(), 1u);
  EXPECT_EQ(table.calls[0].old_record, Plain(42, Name(2)));
  EXPECT_EQ(table.calls[0].new_record, Plain(42, "EDITED    "));
  EXPECT_EQ(table.calls[0].recno, 2);

  table.SetRecNo(3);
  table.Delete();
  std::string stored = StoredRecord(path, header, 3);
  EXPECT_EQ(stored, Ciphered(Plain(3, Name(3), '*'), 3));
  table.SetRecNo(3);
  EXPECT_TRUE(table.Deleted());
  table.MarkDeleted(false);
  EXPECT_EQ(StoredRecord(path, header, 3), Ciphered(Plain(3, Name(3)), 3));

  table.SetRecNo(4);
  table.Delete();
  table.SetSetDeleted(true);
  std::vector<int> seen;
  for (table.First(); !table.Eof(); table.Next()) seen.push_back(N(table));
  EXPECT_EQ(seen, (std::vector<int>{1, 42, 3, 5}));
}

TEST_F(RecordTransformTest, IndexOrderFillsHandPlainRecordsToTheOrder) {
  Make(10);
  TQxSmartDBF table;
  Open(table);
  DescendingOrder order(10);
  table.SetActiveOrder(&order);
  std::vector<int> seen;
  for (table.First(); !table.Eof(); table.Next()) seen.push_back(N(table));
  EXPECT_EQ(seen, (std::vector<int>{10, 9, 8, 7, 6, 5, 4, 3, 2, 1}));
  seen.clear();
  for (table.Last(); !table.Bof(); table.Prior()) seen.push_back(N(table));
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  table.SetRecNo(5);
  table.Next();
  EXPECT_EQ(N(table), 4);
  EXPECT_EQ(NameOf(table), Name(4));
  table.SetActiveOrder(nullptr);
  table.Close();
}

TEST_F(RecordTransformTest, TheTransformChangesOnlyWhileClosed) {
  Make(1);
  TQxSmartDBF table;
  Open(table);
  EXPECT_THROW(table.SetRecordTransform(nullptr), EQxDBFError);
  EXPECT_NE(table.RecordTransform(), nullptr);
  table.Close();
  table.SetRecordTransform(nullptr);
  table.Open();
  // Without the cipher the stored bytes come back as they are.
  EXPECT_EQ(table.FieldByName("NAME").AsString(), Ciphered(Plain(1, Name(1)), 1).substr(7));
}

}  // namespace
}  // namespace qxdbf
