// The table keeping the fixture indexes another program wrote current
// through appends, key edits, deletes and recalls, beside other programs:
// afterwards every index verifies and walks in the order of a fresh sort.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <set>

#include "dbf/errors.h"
#include "dbf/dbf_ntx.h"
#include "expr/table_filter.h"
#include "ntx/ntx_indexes.h"
#include "ntx_fixture.h"
#include "ntx_test_table.h"
#include "test_util.h"

namespace {

namespace fs = std::filesystem;

// The seven index files copied next to produtos.dbf; each table the tests open gets every one of
// them, so every maintenance path has to keep all seven current.
const std::vector<std::string> kIndexes = {"codigo", "nome", "grpnome", "data", "dcodigo", "ativos", "grupo"};

// Gives each test its own writable copy of the table and its indexes in a fresh temporary
// directory, so edits never reach the shared fixtures.
class FixtureCopy {
 public:
  FixtureCopy() {
    // Registered before any table opens, so that opening the indexes can use the table filters.
    qxexpr::RegisterTableFilters();
    fs::copy_file(Source("produtos.dbf"), dir_.File("produtos.dbf"));
    for (const auto& name : kIndexes) fs::copy_file(Source(name + ".ntx"), dir_.File(name + ".ntx"));
  }
  std::string File(const std::string& name) const { return dir_.File(name); }
  // Opens `table` on the copy with every index.
  void Open(qxdbf::TQxDBFNTX& table, uint32_t mode = 0x42) const {
    table.SetDBFFileName(File("produtos.dbf"));
    // Indexes are added before Open so they open together with the table and are updated by every
    // later write.
    for (const auto& name : kIndexes) qxntx::Indexes(table).Add(File(name + ".ntx"));
    table.AccessMode().SetAccessMode(mode);
    table.Open();
  }

 private:
  // Path of a file in the shared fixture directory.
  static std::string Source(const std::string& name) { return std::string(expr_test::kNtxFixtures) + "/" + name; }
  qxdbf_test::TempDir dir_;
};

using ntx_test::Entries;
using ntx_test::Walk;

// Every record's key sorted by key (in the index's direction), then by
// record number: the order a fresh build gives.
Entries FreshSort(qxdbf::TQxDBFNTX& table, qxntx::TQxNTXIndex& index) {
  Entries entries;
  // Each record is read by number into this buffer, and its key is then evaluated with that buffer
  // as the active record.
  std::vector<uint8_t> record(static_cast<size_t>(table.RecordSize()) + 8);
  for (int recno = 1; recno <= table.RecordCount(); ++recno) {
    EXPECT_TRUE(table.ReadRecordAt(recno, record.data()));
    table.WithActiveRecord(record.data(), [&] { entries.emplace_back(index.EvaluteKey(), recno); });
  }
  // Descending order flips only the key comparison; equal keys still run by ascending record
  // number, which is how a fresh build places duplicates.
  const bool descend = index.Desc();
  std::stable_sort(entries.begin(), entries.end(), [&](const auto& a, const auto& b) {
    if (a.first != b.first) return descend ? a.first > b.first : a.first < b.first;
    return a.second < b.second;
  });
  return entries;
}

// A VerifyIndex exception becomes a test failure instead of ending the loop, so every index is
// still checked after one of them fails.
void VerifyAll(qxdbf::TQxDBFNTX& table) {
  qxntx::TIndexes& indexes = qxntx::Indexes(table);
  for (int i = 0; i < indexes.Count(); ++i) {
    qxntx::TQxNTXIndex& index = indexes.Items(i);
    try {
      EXPECT_TRUE(index.VerifyIndex()) << index.Name();
    } catch (const qxdbf::EQxDBFError& e) {
      ADD_FAILURE() << index.Name() << ": " << e.what();
    }
    // The full walk is compared only for indexes with no FOR condition and no uniqueness, because
    // only those hold exactly one entry for every record, which is what FreshSort lists.
    if (!index.HasFor() && !index.Unique()) {
      EXPECT_EQ(Walk(index), FreshSort(table, index)) << index.Name();
    }
  }
}

TEST(NtxMaintain, AppendsEditsDeletesAndRecallsKeepEveryFixtureIndexRight) {
  // Each mode runs on its own fresh copy, and the generator is seeded with the mode, so every run
  // repeats the same edits.
  for (uint32_t mode : {0x42u, 0x12u}) {
    FixtureCopy copy;
    qxdbf::TQxDBFNTX table;
    copy.Open(table, mode);
    // Appends are made while "nome" is the active order, so posting a new record goes through an
    // ordered index.
    table.SetIndexName("nome");
    std::mt19937 random(mode);
    for (int i = 0; i < 150; ++i) {
      table.Append();
      // Appended codes are six digits from 100000 to 999999, and the later edits write 0 to 999,
      // so edited keys move both within the index and across different key lengths.
      table.FieldByName("CODIGO").SetAsString(std::to_string(100000 + random() % 900000));
      table.FieldByName("NOME").SetAsString("PRODUTO " + std::to_string(random() % 500));
      table.FieldByName("GRUPO").SetAsInteger(static_cast<int>(random() % 20));
      table.FieldByName("ATIVO").SetAsBoolean(random() % 2 == 0);
      table.Post();
    }
    // Back to physical order, so SetRecNo below takes the plain record numbers 1 to RecordCount.
    table.SetIndexName("");
    for (int i = 0; i < 300; ++i) {
      table.SetRecNo(static_cast<int>(random() % static_cast<unsigned>(table.RecordCount())) + 1);
      table.Edit();
      if (i % 3 == 0) table.FieldByName("CODIGO").SetAsString(std::to_string(random() % 1000));
      if (i % 3 == 1) table.FieldByName("NOME").SetAsString("EDITADO " + std::to_string(random() % 50));
      if (i % 3 == 2) table.FieldByName("ATIVO").SetAsBoolean(!table.FieldByName("ATIVO").AsBoolean());
      table.Post();
      // Every tenth edit also deletes the record, and every twentieth recalls it at once; for
      // example, record of edit 10 stays deleted, while the one of edit 20 is deleted and then
      // recalled.
      if (i % 10 == 0) table.Delete();
      if (i % 20 == 0) table.MarkDeleted(false);
    }
    VerifyAll(table);
    table.Close();
    // What another program reads from the files after the close.
    qxdbf::TQxDBFNTX again;
    // Reopened as a separate table after the close, so the check reads only what was written to
    // the files.
    copy.Open(again, 0x40);
    VerifyAll(again);
  }
}

// The other table posts the key QQQQQQ while mine is still editing, so mine's post has to remove
// QQQQQQ, the key now in the file, and not the original key, or a stale entry would remain.
TEST(NtxMaintain, APostMovesTheKeyTheRecordHasInTheFileNotTheOneItHadWhenTheEditBegan) {
  FixtureCopy copy;
  qxdbf::TQxDBFNTX mine, other;
  copy.Open(mine);
  copy.Open(other);
  mine.SetRecNo(5);
  mine.Edit();
  mine.FieldByName("CODIGO").SetAsString("AAAAAA");
  // Meanwhile another program changes the same key field.
  other.SetRecNo(5);
  other.Edit();
  other.FieldByName("CODIGO").SetAsString("QQQQQQ");
  other.Post();
  mine.Post();
  other.Close();
  VerifyAll(mine);
  qxntx::TQxNTXIndex& codigo = *qxntx::Indexes(mine).Find("codigo");
  // After the checks QQQQQQ finds no record (0), and AAAAAA finds record 5.
  EXPECT_EQ(codigo.SeekKey("QQQQQQ", false, 0, false), 0);
  EXPECT_EQ(codigo.SeekKey("AAAAAA", false, 0, false), 5);
}

TEST(NtxMaintain, TheTablesFileLockKeepsTheIndexesUntilItGoes) {
  FixtureCopy copy;
  qxdbf::TQxDBFNTX table;
  copy.Open(table);
  const std::vector<uint8_t> before = qxdbf_test::ReadAll(copy.File("codigo.ntx"));
  // While the table holds the file lock, the 40 appends must leave codigo.ntx byte for byte as it
  // was.
  ASSERT_TRUE(table.FLock());
  for (int i = 0; i < 40; ++i) {
    table.Append();
    table.FieldByName("CODIGO").SetAsString("L" + std::to_string(i));
    table.Post();
  }
  // Written when the lock goes, in one go with one new version.
  EXPECT_EQ(qxdbf_test::ReadAll(copy.File("codigo.ntx")), before);
  ASSERT_TRUE(table.UnLock());
  EXPECT_NE(qxdbf_test::ReadAll(copy.File("codigo.ntx")), before);
  VerifyAll(table);
}

// Four programs appending to one table with two indexes at the same time.
TEST(NtxMaintain, FourProcessesAppendingThroughQxdbfLeaveEachRecordIndexedOnce) {
  FixtureCopy copy;
  const std::string dbf = copy.File("produtos.dbf");
  const std::string codigo = copy.File("codigo.ntx");
  const std::string nome = copy.File("nome.ntx");
  // The starting count is read with no index attached, just to know how many records the appends
  // add to.
  int32_t start = 0;
  {
    qxdbf::TQxDBFNTX table;
    table.SetDBFFileName(dbf);
    table.Open();
    start = table.RecordCount();
  }
  const int kPerProcess = 2500;
  std::vector<std::unique_ptr<qxdbf_test::ChildProcess>> children;
  for (int p = 0; p < 4; ++p) {
    // Each process appends its records one by one, as many single appends.
    const std::string script = "i=0; while [ $i -lt " + std::to_string(kPerProcess) +
                               " ]; do printf 'CODIGO=P" + std::to_string(p) + "%d\\tNOME=PROC " +
                               std::to_string(p) + " %d\\n' $i $i; i=$((i+1)); done | \"" +
                               qxdbf_test::CliProgram() + "\" append \"" + dbf + "\" --stdin --index \"" + codigo +
                               "\" --index \"" + nome + "\" --wait 30 | tail -n 1";
    children.push_back(std::make_unique<qxdbf_test::ChildProcess>(std::vector<std::string>{"/bin/sh", "-c", script}));
  }
  for (auto& child : children) {
    const std::string last = child->ReadLine();
    // The last line must be a record number above the starting count.
    EXPECT_GT(std::atoi(last.c_str()), start) << last;
    EXPECT_EQ(child->Wait(), 0);
  }
  int status = -1;
  const auto lines = qxdbf_test::CliOutput({"index", "verify", dbf, codigo, nome}, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(lines, std::vector<std::string>{"ok"});
  qxdbf::TQxDBFNTX table;
  table.SetDBFFileName(dbf);
  qxntx::Indexes(table).Add(codigo);
  table.Open();
  EXPECT_EQ(table.RecordCount(), start + 4 * kPerProcess);
  // One walk entry per record and no record number seen twice together mean each appended record
  // is indexed exactly once.
  std::multiset<int> seen;
  for (const auto& entry : Walk(*qxntx::Indexes(table).Find("codigo"))) seen.insert(entry.second);
  EXPECT_EQ(seen.size(), static_cast<size_t>(start + 4 * kPerProcess));
  EXPECT_EQ(std::set<int>(seen.begin(), seen.end()).size(), seen.size());
}

TEST(QxdbfIndexVerify, SaysOkForIndexesKeptCurrentAndNamesTheFaultOfOneLeftBehind) {
  FixtureCopy copy;
  const std::string dbf = copy.File("produtos.dbf");
  // The new code for record 7 is written with codigo and dcodigo both attached; grupo is not
  // touched because GRUPO does not change.
  ASSERT_EQ(qxdbf_test::RunProgram({qxdbf_test::CliProgram(), "set", dbf, "7", "CODIGO=000001", "--index",
                                    copy.File("codigo.ntx"), "--index", copy.File("dcodigo.ntx")}),
            0);
  // Deleting record 7 changes no key, so updating only codigo still leaves all three indexes
  // verifying as ok.
  ASSERT_EQ(qxdbf_test::RunProgram({qxdbf_test::CliProgram(), "delete", dbf, "7", "--index", copy.File("codigo.ntx")}),
            0);
  int status = -1;
  EXPECT_EQ(qxdbf_test::CliOutput({"index", "verify", dbf, copy.File("codigo.ntx"), copy.File("dcodigo.ntx"),
                                   copy.File("grupo.ntx")},
                                  status),
            std::vector<std::string>{"ok"});
  EXPECT_EQ(status, 0);
  // An append made without the index leaves it one record behind.
  ASSERT_EQ(qxdbf_test::RunProgram({qxdbf_test::CliProgram(), "append", dbf, "CODIGO=ZZZ"}), 0);
  const auto lines = qxdbf_test::CliOutput({"index", "verify", dbf, copy.File("codigo.ntx")}, status);
  EXPECT_EQ(status, 1);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("TQxNTXIndex.VerifyIndex: ItemCount in index 3000, but record count in dbf 3001"),
            std::string::npos);
}

}  // namespace
