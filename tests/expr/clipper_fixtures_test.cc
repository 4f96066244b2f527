// The indexes another program wrote with Clipper's operators and functions
// in their keys and FOR conditions (tests/fixtures/expr): each opens, walks
// in its writer's order, gives the stored key for every record, and stays
// right through appends, edits, deletes and recalls.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "dbf/dbf_ntx.h"
#include "dbf/engine_util.h"
#include "dbf/errors.h"
#include "expr/table_filter.h"
#include "ntx/ntx_indexes.h"
#include "ntx_fixture.h"
#include "test_util.h"

namespace {

namespace fs = std::filesystem;

// Folder holding the fixture pairs: each name in kIndexes has a .ntx index there and a .order file
// with the record numbers in the order its writer walks them.
const char* const kFolder = VELTRIX_EXPR_FIXTURES;

const std::vector<std::string> kIndexes = {
    "abs",     "at",  "chrasc", "dollar", "empty", "eqeq",  "forat",  "forcaf", "fordel", "forempty", "forne",
    "int",     "isdigit", "len", "max",   "mod",   "neg",   "rat",    "recno",  "repl",   "round",    "transf"};

// Reads whitespace-separated record numbers until the stream fails. A missing or empty file gives
// an empty vector, which the first test rejects before it compares anything.
std::vector<int> LoadOrder(const std::string& name) {
  std::ifstream in(std::string(kFolder) + "/" + name + ".order");
  std::vector<int> order;
  for (int recno = 0; in >> recno;) order.push_back(recno);
  return order;
}

// A copy of the table with the named indexes, opened shared with Clipper
// locks, deleted records shown.
class FixtureCopy {
 public:
  // Works on copies in a temporary folder, so the edits in the last test never touch the fixtures.
  // Table filters are registered and every index is attached before Open, so the open table loads
  // all of them. With SetSetDeleted(false), deleted records still show in table walks.
  explicit FixtureCopy(const std::vector<std::string>& names) {
    qxexpr::RegisterTableFilters();
    fs::copy_file(std::string(expr_test::kNtxFixtures) + "/produtos.dbf", dir_.File("produtos.dbf"));
    for (const auto& name : names) fs::copy_file(std::string(kFolder) + "/" + name + ".ntx", dir_.File(name + ".ntx"));
    table_.SetDBFFileName(dir_.File("produtos.dbf"));
    for (const auto& name : names) qxntx::Indexes(table_).Add(dir_.File(name + ".ntx"));
    table_.AccessMode().SetAccessMode(qxdbf::kReadWriteShared);
    table_.SetSetDeleted(false);
    table_.Open();
  }
  qxdbf::TQxDBFNTX& table() { return table_; }
  // Dereferences Find without a check, so the name must be one given to the constructor.
  qxntx::TQxNTXIndex& index(const std::string& name) { return *qxntx::Indexes(table_).Find(name); }

 private:
  qxdbf_test::TempDir dir_;
  qxdbf::TQxDBFNTX table_;
};

using Entries = std::vector<std::pair<std::string, int>>;

// Steps from GoFirst while the index reports kOnEntry, collecting each key with its record number
// in index order. An index with no entries gives an empty list.
Entries Walk(qxntx::TQxNTXIndex& index) {
  Entries entries;
  for (int code = index.GoFirst(); code == qxntx::kOnEntry; code = index.GoNext())
    entries.emplace_back(index.GetCurrentKey(), index.GetCurrentRecNo());
  return entries;
}

// The entries a fresh build gives: every record the FOR condition accepts,
// by key, then record number.
Entries FreshSort(qxdbf::TQxDBFNTX& table, qxntx::TQxNTXIndex& index) {
  Entries entries;
  std::vector<uint8_t> record(static_cast<size_t>(table.RecordSize()) + 8);
  // Reads every record by number, deleted ones included. WithActiveRecord lets the FOR condition
  // and key be evaluated on that record's bytes without moving the table's own position.
  for (int recno = 1; recno <= table.RecordCount(); ++recno) {
    EXPECT_TRUE(table.ReadRecordAt(recno, record.data()));
    table.WithActiveRecord(record.data(), recno, [&] {
      if (index.EvaluteFor()) entries.emplace_back(index.EvaluteKey(), recno);
    });
  }
  // Sorting the pairs orders them by key, then record number. The tests sort both sides the same
  // way, so the order the writer gave equal keys does not matter.
  std::sort(entries.begin(), entries.end());
  return entries;
}

TEST(ClipperFixtures, EveryIndexWalksInItsWritersOrderWithItsStoredKeys) {
  for (const std::string& name : kIndexes) {
    const expr_test::NtxKeys stored = expr_test::LoadNtxKeys(kFolder, name);
    const std::vector<int> order = LoadOrder(name);
    ASSERT_FALSE(order.empty()) << name;
    FixtureCopy copy({name});
    // Makes the fixture the controlling index, so First and Next follow its order instead of
    // record order.
    copy.table().SetIndexName(name);
    std::vector<int> walked;
    for (copy.table().First(); !copy.table().Eof(); copy.table().Next()) walked.push_back(copy.table().RecNo());
    EXPECT_EQ(walked, order) << name;
    // The keys this engine computes are the stored ones, and a record the
    // FOR condition leaves out has none.
    qxntx::TQxNTXIndex& index = copy.index(name);
    Entries stored_entries;
    // The loaded pairs come as record number then key; they are swapped to match Entries before
    // sorting.
    for (const auto& [recno, key] : stored.in_order) stored_entries.emplace_back(key, recno);
    std::sort(stored_entries.begin(), stored_entries.end());
    EXPECT_EQ(FreshSort(copy.table(), index), stored_entries) << name << ": " << stored.expression;
    EXPECT_TRUE(index.VerifyIndex()) << name;
  }
}

TEST(ClipperFixtures, RebuildsGiveTheEntriesTheOtherProgramStored) {
  for (const std::string& name : kIndexes) {
    const expr_test::NtxKeys stored = expr_test::LoadNtxKeys(kFolder, name);
    Entries expected;
    for (const auto& [recno, key] : stored.in_order) expected.emplace_back(key, recno);
    std::sort(expected.begin(), expected.end());
    // Each build gets a fresh copy, so the sorter never starts from what Reindex left behind.
    for (const bool by_sorter : {false, true}) {
      FixtureCopy copy({name});
      qxntx::TQxNTXIndex& index = copy.index(name);
      if (by_sorter) index.CreateIndexUsingSorter(qxntx::TQxSorterClass::Quick, true);
      else index.Reindex(true);
      Entries walked = Walk(index);
      // The walk is sorted before comparing, because ties between equal keys may come back in
      // either order.
      std::sort(walked.begin(), walked.end());
      EXPECT_EQ(walked, expected) << name << (by_sorter ? " (sorter)" : " (reindex)");
    }
  }
}

TEST(ClipperFixtures, AppendsEditsDeletesAndRecallsKeepEveryIndexRight) {
  FixtureCopy copy(kIndexes);
  qxdbf::TQxDBFNTX& table = copy.table();
  // The fixed seed makes every run produce the same appends and edits. All indexes are open at
  // once, so each write has to update every one.
  std::mt19937 random(24);
  const char* const names[] = {"CAFE PILAO", "cafe melitta", "SAL", "ACUCAR UNIAO", "", "9 GRAOS"};
  for (int i = 0; i < 120; ++i) {
    table.Append();
    // Every seventh record gets a blank code, so blank keys mix with real ones.
    table.FieldByName("CODIGO").SetAsString(i % 7 == 0 ? "" : std::to_string(100000 + random() % 900000));
    table.FieldByName("NOME").SetAsString(names[random() % 6]);
    table.FieldByName("PRECO").SetAsFloat(static_cast<double>(random() % 100000) / 100);
    // Gives QUANT values from -1000 to 999.999, so negative numbers reach the keys.
    table.FieldByName("QUANT").SetAsFloat((static_cast<double>(random() % 2000000) - 1000000) / 1000);
    table.FieldByName("GRUPO").SetAsInteger(static_cast<int>(random() % 12));
    int32_t day = 0;
    // Only records where i % 3 is not 0 get a date, on the 15th of a month of 2001 cycling through
    // January to December. The rest keep a blank date.
    if (i % 3 != 0 && qxdbf::TryEncodeDays(2001, static_cast<uint16_t>(1 + i % 12), 15, day))
      table.FieldByName("DATA").SetAsDateTime(day);
    table.Post();
  }
  for (int i = 0; i < 240; ++i) {
    // Picks a record number from 1 to RecordCount.
    table.SetRecNo(static_cast<int>(random() % static_cast<unsigned>(table.RecordCount())) + 1);
    table.Edit();
    switch (i % 4) {
      case 0: table.FieldByName("NOME").SetAsString(names[random() % 6]); break;
      case 1: table.FieldByName("GRUPO").SetAsInteger(static_cast<int>(random() % 12)); break;
      case 2: table.FieldByName("QUANT").SetAsFloat(-table.FieldByName("QUANT").AsFloat()); break;
      // Reached when i % 4 is 3. Half of those edits, the ones where i % 8 is 3, blank the code.
      default: table.FieldByName("CODIGO").SetAsString(i % 8 == 3 ? "" : std::to_string(random() % 1000)); break;
    }
    table.Post();
    // Every fifth edit deletes its record. Every fifteenth is also a multiple of five, so it is
    // deleted and then recalled at once.
    if (i % 5 == 0) table.Delete();
    if (i % 15 == 0) table.MarkDeleted(false);
  }
  for (const std::string& name : kIndexes) {
    qxntx::TQxNTXIndex& index = copy.index(name);
    // VerifyIndex can throw EQxDBFError. Turning that into a failure lets the remaining indexes
    // still be checked.
    try {
      EXPECT_TRUE(index.VerifyIndex()) << name;
    } catch (const qxdbf::EQxDBFError& e) {
      ADD_FAILURE() << name << ": " << e.what();
    }
    Entries walked = Walk(index);
    // The index order is checked on keys alone, since the order of equal keys is not fixed. The
    // sorted entries must then match a fresh build.
    EXPECT_TRUE(std::is_sorted(walked.begin(), walked.end(),
                               [](const auto& a, const auto& b) { return a.first < b.first; }))
        << name;
    std::sort(walked.begin(), walked.end());
    EXPECT_EQ(walked, FreshSort(table, index)) << name;
  }
}

}  // namespace
