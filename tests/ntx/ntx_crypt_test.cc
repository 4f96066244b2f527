// Indexes of an enciphered table: built from the records as the fields
// read them (through the table's read path, deciphered), their pages
// stored enciphered under their offsets with the header plain, kept
// current by appends and edits, and moved to another cipher by ReCrypt.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "dbf/dbf_ntx.h"
#include "expr/table_filter.h"
#include "ntx/ntx_indexes.h"
#include "ntx_file_check.h"
#include "ntx_test_table.h"
#include "test_util.h"

namespace {

using ntx_test::Pad;
using Entries = std::vector<std::pair<uint32_t, std::string>>;

constexpr size_t kKeySize = 8;
constexpr int kRecords = 700;

// Seeding with the record number makes each record's key the same on every run: six lowercase
// letters padded to 8. Two records can still share a key, which Expected orders by record number.
std::string KeyOf(int n) {
  std::mt19937 rng(static_cast<unsigned>(n));
  std::string key;
  for (int i = 0; i < 6; ++i) key += static_cast<char>('a' + rng() % 26);
  return Pad(key, kKeySize);
}

// The cipher is switched on for every method except cmNone, always with the same password, so a
// reopened table reads the same data.
void SetCrypt(qxdbf::TQxDBFCrypt& crypt, qxdbf::TCryptMethod method) {
  crypt.SetCryptMethod(method);
  crypt.SetPassword("index pw");
  crypt.SetActive(method != qxdbf::cmNone);
}

// Searches the raw bytes, so the result shows whether the text is stored plain anywhere in the
// file.
bool FileHolds(const std::string& path, const std::string& text) {
  const auto bytes = qxdbf_test::ReadAll(path);
  return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

class NtxCrypt : public ::testing::TestWithParam<qxdbf::TCryptMethod> {
 protected:
  // The records go in one at a time through Append and Post, so they are written through the
  // cipher like any edit.
  void SetUp() override {
    qxexpr::RegisterTableFilters();
    qxdbf_test::WriteAll(dbf, qxdbf_test::BuildTable({{"K", 'C', kKeySize}}, {}));
    Open();
    for (int n = 1; n <= kRecords; ++n) {
      table->Append();
      table->FieldByName("K").SetAsString(KeyOf(n));
      table->Post();
    }
  }
  // Builds a new table object. Assigning it destroys the one held before, so callers close that
  // one first.
  void Open() {
    table = std::make_unique<qxdbf::TQxDBFNTX>();
    table->SetDBFFileName(dbf);
    table->AccessMode().SetAccessMode(qxdbf::kReadWriteShared);
    SetCrypt(table->Crypt(), GetParam());
    table->Open();
  }
  qxntx::TQxNTXIndex& AddIndex() {
    qxntx::TQxNTXIndex& index = qxntx::Indexes(*table).Add(ntx);
    index.SetKeyExpresion("K");
    index.OuterSorterProperties().TmpPath = dir.path();
    return index;
  }
  // Equal keys keep ascending record order, as the index stores ties.
  static Entries Expected(int count) {
    Entries e;
    for (int n = 1; n <= count; ++n) e.emplace_back(static_cast<uint32_t>(n), KeyOf(n));
    std::stable_sort(e.begin(), e.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    return e;
  }
  static Entries Walked(qxntx::TQxNTXIndex& index) {
    Entries e;
    for (int code = index.GoFirst(); code == qxntx::kOnEntry; code = index.GoNext())
      e.emplace_back(static_cast<uint32_t>(index.GetCurrentRecNo()), index.GetCurrentKey());
    return e;
  }

  qxdbf_test::TempDir dir;
  std::string dbf = dir.File("t.dbf");
  std::string ntx = dir.File("t.ntx");
  std::unique_ptr<qxdbf::TQxDBFNTX> table;
};

TEST_P(NtxCrypt, EveryBuildIndexesThePlainKeysInEncipheredPages) {
  const std::vector<std::pair<const char*, std::function<void(qxntx::TQxNTXIndex&)>>> builds = {
      {"insert", [](qxntx::TQxNTXIndex& i) { i.CreateIndex(true, 300); }},
      {"compact", [](qxntx::TQxNTXIndex& i) { i.CreateCompactIndex(2000, true, true); }},
      {"merge", [](qxntx::TQxNTXIndex& i) {
         // 50 items per inner sort splits the 700 records into many runs to merge.
         i.OuterSorterProperties().SortItemPerInnerSorter = 50;
         i.CreateIndexUsingSorter(qxntx::TQxSorterClass::Merge, true);
       }},
  };
  for (const auto& [name, build] : builds) {
    SCOPED_TRACE(name);
    qxntx::TQxNTXIndex& index = AddIndex();
    build(index);
    EXPECT_EQ(Walked(index), Expected(kRecords));
    EXPECT_EQ(index.SeekKey(KeyOf(77), false, 0, false), 77);
    // The header keeps its key expression readable; no page shows a key.
    EXPECT_TRUE(FileHolds(ntx, "K"));
    EXPECT_FALSE(FileHolds(ntx, KeyOf(77)));
    // Removing the index lets the next build add a fresh one on the same file path.
    qxntx::Indexes(*table).Remove(index);
  }
}

TEST_P(NtxCrypt, AReopenedIndexFollowsAppendsAndEditsAndReCryptMovesItsPages) {
  // The index is built, the table is closed and reopened, and the index is opened from the file.
  // This checks that the file's enciphered pages read back.
  AddIndex().CreateIndex(true, 1 << 20);
  table->Close();
  Open();
  qxntx::TQxNTXIndex& index = AddIndex();
  index.Open();
  index.SetActive(true);
  table->Append();
  table->FieldByName("K").SetAsString("zzznew");
  table->Post();
  table->SetRecNo(5);
  table->Edit();
  table->FieldByName("K").SetAsString("aaaedit");
  table->Post();
  EXPECT_EQ(index.SeekKey(Pad("zzznew", kKeySize), false, 0, false), kRecords + 1);
  EXPECT_EQ(index.SeekKey(Pad("aaaedit", kKeySize), false, 0, false), 5);
  // The edit must have taken record 5's old key out of the index, so seeking it finds no record.
  EXPECT_EQ(index.SeekKey(KeyOf(5), false, 0, false), 0);

  // In index order through the table: the records come back plain.
  table->First();
  EXPECT_EQ(table->FieldByName("K").AsString(), Pad("aaaedit", kKeySize));
  table->Last();
  EXPECT_EQ(table->FieldByName("K").AsString(), Pad("zzznew", kKeySize));

  // To plain pages: the file reads as an ordinary index of the plain keys.
  qxdbf::TQxDBFCrypt plain;
  // A default-built TQxDBFCrypt is the plain target, so the pages are rewritten deciphered.
  index.ReCrypt(plain);
  // The table is closed before reading the file, so ReadNtxFile sees every page written.
  table->Close();
  const ntx_test::NtxFileContents contents = ntx_test::ReadNtxFile(ntx);
  EXPECT_EQ(contents.fault, "");
  // 701 entries: the 700 built records plus the appended one.
  EXPECT_EQ(contents.entries.size(), static_cast<size_t>(kRecords + 1));
  EXPECT_TRUE(FileHolds(ntx, Pad("zzznew", kKeySize)));
}

INSTANTIATE_TEST_SUITE_P(Methods, NtxCrypt, ::testing::Values(qxdbf::cmXOR, qxdbf::cmGost, qxdbf::cmGost1));

}  // namespace
