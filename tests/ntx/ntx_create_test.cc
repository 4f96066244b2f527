// Building NTX indexes from a table: every method gives the same entries,
// in index order, in a tree of sound shape that the reader walks; builds
// that fail leave the index file as it was and no temporary file behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <random>

#include "dbf/errors.h"
#include "dbf/dbf_ntx.h"
#include "expr/table_filter.h"
#include "ntx/ntx_indexes.h"
#include "ntx_file_check.h"
#include "ntx_fixture.h"
#include "ntx_test_table.h"
#include "test_util.h"

namespace {

namespace fs = std::filesystem;
using ntx_test::Pad;
using Entries = std::vector<std::pair<uint32_t, std::string>>;

// Eight bytes is the width of field K and of every key these tests build.
constexpr uint8_t kKeySize = 8;

// One way of building, with settings small enough that the tests' tables
// need many runs, merges and tree levels.
struct Method {
  const char* name;
  std::function<void(qxntx::TQxNTXIndex&)> build;
  // False for a method whose build refuses a unique index. For such a method, the tests expect an
  // error and no file.
  bool takes_unique;
};

std::vector<Method> Methods() {
  using qxntx::TQxSorterClass;
  const auto sorter = [](TQxSorterClass c) {
    return [c](qxntx::TQxNTXIndex& index) {
      // With only 7 items per inner sort, the test tables need many sorted runs and merges.
      index.OuterSorterProperties().SortItemPerInnerSorter = 7;
      index.CreateIndexUsingSorter(c, true);
    };
  };
  // The insert entries differ only in batch size: 300, or one batch larger than any table here.
  // The compact entries differ in block size and in their last flag.
  return {
      {"insert", [](qxntx::TQxNTXIndex& i) { i.CreateIndex(true, 300); }, true},
      {"insert_one_batch", [](qxntx::TQxNTXIndex& i) { i.CreateIndex(true, 1 << 20); }, true},
      {"compact", [](qxntx::TQxNTXIndex& i) { i.CreateCompactIndex(200, true, true); }, true},
      {"compact_one_block", [](qxntx::TQxNTXIndex& i) { i.CreateCompactIndex(1 << 19, true, false); }, true},
      {"quick", sorter(TQxSorterClass::Quick), false},
      {"binary", sorter(TQxSorterClass::BinaryTree), true},
      {"redblack", sorter(TQxSorterClass::RedBlackTree), true},
      {"avl", sorter(TQxSorterClass::AVLTree), true},
      {"trie", sorter(TQxSorterClass::TrieTree), true},
      {"merge", sorter(TQxSorterClass::Merge), true},
      {"merge4", sorter(TQxSorterClass::Merge4Path), true},
      {"merge8", sorter(TQxSorterClass::Merge8Path), true},
      {"redblack_hash4",
       [](qxntx::TQxNTXIndex& i) {
         // The same red-black build as above, but with the tree sorters' hash type set first.
         i.SetHashTypeForTreeSorters(qxntx::htts4);
         i.CreateIndexUsingSorter(TQxSorterClass::RedBlackTree, true);
       },
       true},
  };
}

struct Scenario {
  const char* name = "";
  std::vector<std::string> keys;
  // Flags give the logical field F of each record, in record order.
  std::vector<bool> flags;  // field F; all true when empty
  std::string key_expr = "K";
  std::string for_expr;
  bool unique = false;
  bool descend = false;
};

Scenario Make(const char* name, std::vector<std::string> keys, std::vector<bool> flags = {}) {
  Scenario s;
  s.name = name;
  s.keys = std::move(keys);
  s.flags = std::move(flags);
  return s;
}

// Makes keys of 1 to 8 letters drawn from the first `alphabet` lowercase letters. A fixed seed
// gives the same keys on every run. A small alphabet makes many duplicate keys.
std::vector<std::string> RandomKeys(size_t n, int alphabet, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<std::string> keys;
  for (size_t i = 0; i < n; ++i) {
    std::string k;
    const int len = 1 + static_cast<int>(rng() % kKeySize);
    for (int c = 0; c < len; ++c) k += static_cast<char>('a' + rng() % static_cast<unsigned>(alphabet));
    keys.push_back(k);
  }
  return keys;
}

std::vector<Scenario> Scenarios() {
  std::vector<Scenario> s;
  s.push_back(Make("empty", {}));
  s.push_back(Make("one_record", {"m"}));
  // With 300 equal keys, order rests on record numbers alone.
  s.push_back(Make("all_keys_equal", std::vector<std::string>(300, "same")));
  // Keys from only 3 letters repeat often, so the unique filter drops many records.
  Scenario unique = Make("unique", RandomKeys(600, 3, 1));
  unique.unique = true;
  s.push_back(unique);
  // No record passes the FOR, so the index must come out empty.
  Scenario none = Make("for_false_everywhere", RandomKeys(200, 5, 2), std::vector<bool>(200, false));
  none.for_expr = "F";
  s.push_back(none);
  Scenario desc = Make("descending", RandomKeys(700, 4, 3));
  desc.descend = true;
  s.push_back(desc);
  // Every third record fails the FOR (i % 3 == 0), and the key is upper-cased, so the index
  // differs from the raw field.
  Scenario many = Make("many_pages_half_for", RandomKeys(3000, 26, 4));
  for (size_t i = 0; i < many.keys.size(); ++i) many.flags.push_back(i % 3 != 0);
  many.for_expr = "F";
  many.key_expr = "UPPER(K)";
  s.push_back(many);
  Scenario udesc = Make("unique_descending", RandomKeys(900, 4, 5));
  udesc.unique = udesc.descend = true;
  s.push_back(udesc);
  return s;
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// What the index must hold: keys of the records the FOR lets through, in
// key order (reversed when descending), ties by record number, and only
// the first record of a key when unique.
Entries Expected(const Scenario& s) {
  Entries e;
  for (size_t i = 0; i < s.keys.size(); ++i) {
    // The flags apply only when the scenario has a FOR expression.
    if (!s.for_expr.empty() && !s.flags.empty() && !s.flags[i]) continue;
    std::string key = Pad(s.keys[i], kKeySize);
    // Only this one expression is modelled here. Any other key_expr is taken to be the field as
    // stored.
    if (s.key_expr == "UPPER(K)") key = Upper(key);
    e.emplace_back(static_cast<uint32_t>(i + 1), key);
  }
  // A stable sort keeps equal keys in ascending record order, in descending indexes too, since
  // entries go in by record number.
  std::stable_sort(e.begin(), e.end(), [&](const auto& a, const auto& b) {
    return s.descend ? a.second > b.second : a.second < b.second;
  });
  // Entries are sorted, so equal keys are adjacent. Keeping the first of each run keeps the lowest
  // record number.
  if (s.unique) {
    Entries kept;
    for (const auto& entry : e)
      if (kept.empty() || kept.back().second != entry.second) kept.push_back(entry);
    e = kept;
  }
  return e;
}

class CreateTable {
 public:
  explicit CreateTable(const Scenario& s) {
    std::vector<std::string> records;
    for (size_t i = 0; i < s.keys.size(); ++i)
      records.push_back(" " + Pad(s.keys[i], kKeySize) + (s.flags.empty() || s.flags[i] ? "T" : "F"));
    qxdbf_test::WriteAll(dbf(), qxdbf_test::BuildTable({{"K", 'C', kKeySize}, {"F", 'L', 1}}, records));
    // The filters are registered before the table opens and the index expressions are set.
    qxexpr::RegisterTableFilters();
    table_.SetDBFFileName(dbf());
    table_.AccessMode().SetAccessMode(0x42);
    table_.Open();
    index_ = &qxntx::Indexes(table_).Add(ntx());
    index_->SetKeyExpresion(s.key_expr);
    index_->SetForExpresion(s.for_expr);
    index_->SetUnique(s.unique);
    index_->SetDesc(s.descend);
    // Sort temporaries go into the test's own folder, where Leftovers can find them.
    index_->OuterSorterProperties().TmpPath = dir_.path();
  }
  std::string dbf() const { return dir_.File("t.dbf"); }
  std::string ntx() const { return dir_.File("t.ntx"); }
  qxdbf::TQxDBFNTX& table() { return table_; }
  qxntx::TQxNTXIndex& index() { return *index_; }
  const qxdbf_test::TempDir& dir() const { return dir_; }

  // The entries as the index's own walk answers them.
  Entries Walked() {
    Entries e;
    // Walks until GoFirst or GoNext answers anything other than kOnEntry. That includes an empty
    // index, which gives no entries.
    for (int code = index_->GoFirst(); code == qxntx::kOnEntry; code = index_->GoNext())
      e.emplace_back(static_cast<uint32_t>(index_->GetCurrentRecNo()), index_->GetCurrentKey());
    return e;
  }

 private:
  qxdbf_test::TempDir dir_;
  qxdbf::TQxDBFNTX table_;
  qxntx::TQxNTXIndex* index_ = nullptr;
};

// Names of the temporary files left in `dir`.
std::vector<std::string> Leftovers(const std::string& dir) {
  std::vector<std::string> names;
  // Matches names that begin with the QxT prefix (rfind at position 0).
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.path().filename().string().rfind("QxT", 0) == 0) names.push_back(entry.path().string());
  return names;
}

// Each scenario and method pair gets a fresh table and index file, so no build sees another's
// output. The built file is checked three ways against Expected: read directly, walked by the
// index, and run through VerifyIndex.
TEST(NtxCreate, EveryMethodGivesTheSameEntriesInASoundTree) {
  for (const Scenario& s : Scenarios()) {
    const Entries expected = Expected(s);
    for (const Method& m : Methods()) {
      SCOPED_TRACE(std::string(s.name) + " by " + m.name);
      CreateTable t(s);
      // The method must refuse before it writes anything, so no index file may exist.
      if (s.unique && !m.takes_unique) {
        EXPECT_THROW(m.build(t.index()), qxdbf::EQxDBFError);
        EXPECT_FALSE(fs::exists(t.ntx()));
        continue;
      }
      m.build(t.index());
      ASSERT_TRUE(t.index().IsOpen());
      EXPECT_TRUE(t.index().Active());
      const ntx_test::NtxFileContents file = ntx_test::ReadNtxFile(t.ntx());
      EXPECT_EQ(file.fault, "");
      EXPECT_EQ(file.entries, expected);
      EXPECT_EQ(file.header.key_expr, s.key_expr);
      EXPECT_EQ(file.header.for_expr, s.for_expr);
      EXPECT_EQ(file.header.unique, s.unique);
      EXPECT_EQ(file.header.descend, s.descend);
      EXPECT_EQ(t.Walked(), expected);
      EXPECT_NO_THROW(EXPECT_TRUE(t.index().VerifyIndex()));
      EXPECT_EQ(Leftovers(t.dir().path()), std::vector<std::string>{});
      if (expected.empty()) {
        // 2048 bytes is the header page and one empty root page.
        EXPECT_EQ(fs::file_size(t.ntx()), 2048u);
      }
      // Only the insert builds are expected to leave version 1 in the header.
      if (std::string(m.name).rfind("insert", 0) == 0) {
        EXPECT_EQ(file.header.version, 1);
      }
    }
  }
}

TEST(NtxCreate, QuickSorterRefusesAUniqueIndex) {
  Scenario s = Make("u", {"a", "a"});
  s.unique = true;
  CreateTable t(s);
  try {
    // This method is called directly rather than through the Method table, to check the exact
    // message.
    t.index().CreateIndexUsingQuickSorter(true);
    FAIL() << "no error";
  } catch (const qxdbf::EQxDBFError& e) {
    EXPECT_STREQ(e.what(), "TQxQuickSorter.Create: TQxQuickSorter not support Unique feature!");
  }
}

TEST(NtxCreate, ClosedTableAndSmallBufferAreRefusedWithTheirMessages) {
  using Build = std::function<void(qxntx::TQxNTXIndex&)>;
  const std::vector<std::pair<Build, std::string>> cases = {
      {[](qxntx::TQxNTXIndex& i) { i.CreateCompactIndex(4096, true, true); }, "TQxNTXIndex.CreateCompactIndex"},
      {[](qxntx::TQxNTXIndex& i) { i.CreateIndexUsingAVLTreeSorter(true); }, "TQxNTXIndex.CreateIndexUsingSorter"},
  };
  for (const auto& [build, operation] : cases) {
    CreateTable t(Make("c", {"a"}));
    // A 4-byte buffer is smaller than one record (1 + 8 + 1 bytes), so each build must refuse with
    // its own operation name.
    t.table().SetBufferSize(4);
    try {
      build(t.index());
      ADD_FAILURE() << operation;
    } catch (const qxdbf::EQxDBFError& e) {
      EXPECT_EQ(std::string(e.what()), operation + ": Record size too lage");
    }
    // The buffer is restored before closing, so the second refusal comes from the closed table
    // alone.
    t.table().SetBufferSize(4096);
    t.table().Close();
    try {
      build(t.index());
      ADD_FAILURE() << operation;
    } catch (const qxdbf::EQxDBFError& e) {
      EXPECT_EQ(std::string(e.what()), operation + ": Create index only on active DataSet");
    }
    // Neither refusal may create the index file.
    EXPECT_FALSE(fs::exists(t.ntx()));
  }
}

// A key that cannot be evaluated half-way through: the old index file is
// untouched and every temporary file is gone, whatever the method.
TEST(NtxCreate, AFailingBuildLeavesTheFileAsItWasAndNoTemporaryFiles) {
  const Scenario s = Make("fail", RandomKeys(400, 6, 9));
  for (const Method& m : Methods()) {
    SCOPED_TRACE(m.name);
    CreateTable t(s);
    // The system temporary directory is the test's folder, so that the
    // files put there are seen too.
    const char* saved = std::getenv("TMPDIR");
    // `saved` being null is kept apart from an empty value. The restore can then unset TMPDIR
    // rather than set it to an empty string.
    const std::string old_tmpdir = saved != nullptr ? saved : "";
    setenv("TMPDIR", t.dir().path().c_str(), 1);
    struct Restore {
      std::string value;
      bool had;
      // Runs when the loop body ends, so each method starts from the caller's TMPDIR.
      ~Restore() { had ? setenv("TMPDIR", value.c_str(), 1) : unsetenv("TMPDIR"); }
    } restore{old_tmpdir, saved != nullptr};
    // A file of 3000 'x' bytes stands in as the old index; the failed build must leave it byte for
    // byte.
    qxdbf_test::WriteAll(t.ntx(), std::vector<uint8_t>(3000, 'x'));
    int evaluated = 0;
    // The 300th evaluation of the 400 records throws. Before that, keys cycle through k0..k6, so
    // the build is part-way through with many duplicates.
    t.index().OnEvaluteKey = [&](qxntx::TQxNTXIndex&, std::string& key) {
      if (++evaluated == 300) throw qxdbf::EQxDBFError("key failed");
      key = Pad("k" + std::to_string(evaluated % 7), kKeySize);
    };
    EXPECT_THROW(m.build(t.index()), qxdbf::EQxDBFError);
    EXPECT_EQ(qxdbf_test::ReadAll(t.ntx()), std::vector<uint8_t>(3000, 'x'));
    // After a failed build, the index is left closed rather than half open.
    EXPECT_FALSE(t.index().IsOpen());
    EXPECT_EQ(Leftovers(t.dir().path()), std::vector<std::string>{});
  }
}

// The same expression as each fixture index another program wrote: the
// built file holds the same entries in the same order.
TEST(NtxCreate, BuiltIndexesMatchTheFixtureIndexes) {
  const char* const names[] = {"ativos", "codigo", "data", "dcodigo", "ddata", "grpnome",
                               "grupo",  "leftright", "nome", "preco", "quant"};
  for (const char* name : names) {
    const expr_test::NtxKeys fixture = expr_test::LoadNtxKeys(name);
    const std::vector<uint8_t> bytes =
        qxdbf_test::ReadAll(std::string(expr_test::kNtxFixtures) + "/" + name + ".ntx");
    const qxntx::NtxHeader h = qxntx::DecodeHeader(bytes.data(), name);
    Entries expected;
    // The fixture's own order is the expected order, record numbers included.
    for (const auto& [recno, key] : fixture.in_order) expected.emplace_back(static_cast<uint32_t>(recno), key);
    for (const Method& m : Methods()) {
      // Skipped rather than expected to fail, because the refusal is covered by the scenario test.
      if (h.unique && !m.takes_unique) continue;
      SCOPED_TRACE(std::string(name) + " by " + m.name);
      qxdbf_test::TempDir dir;
      // The table is copied, so the built index lands in the temporary folder and the fixture
      // files are never written.
      fs::copy_file(std::string(expr_test::kNtxFixtures) + "/produtos.dbf", dir.File("produtos.dbf"));
      qxexpr::RegisterTableFilters();
      qxdbf::TQxDBFNTX table;
      table.SetDBFFileName(dir.File("produtos.dbf"));
      table.AccessMode().SetAccessMode(0x42);
      table.Open();
      qxntx::TQxNTXIndex& index = qxntx::Indexes(table).Add(dir.File(std::string(name) + ".ntx"));
      // The key expression, FOR expression, unique and descend settings come from the fixture's
      // header, so each build repeats that index.
      index.SetKeyExpresion(h.key_expr);
      index.SetForExpresion(h.for_expr);
      index.SetUnique(h.unique);
      index.SetDesc(h.descend);
      index.OuterSorterProperties().TmpPath = dir.path();
      m.build(index);
      const ntx_test::NtxFileContents file = ntx_test::ReadNtxFile(dir.File(std::string(name) + ".ntx"));
      EXPECT_EQ(file.fault, "");
      EXPECT_EQ(file.header.key_size, h.key_size);
      EXPECT_EQ(file.entries, expected);
      EXPECT_NO_THROW(EXPECT_TRUE(index.VerifyIndex()));
    }
  }
}

// Keys copied straight from the field (past the first records, checked
// against the evaluator) are the evaluator's keys also where a field holds
// a zero byte: what follows it reads as blanks.
TEST(NtxCreate, AZeroByteInTheKeyFieldGivesTheEvaluatorsKey) {
  std::vector<std::string> keys = RandomKeys(600, 26, 6);
  // Index 450 is record 451, whose field holds "ab", a zero byte, then "xyz". Record 452 starts
  // with a zero byte.
  keys[450] = std::string("ab\0xyz", 6);
  keys[451] = std::string("\0q", 2);
  for (const char* expr : {"K", "UPPER(K)"}) {
    for (const Method& m : Methods()) {
      SCOPED_TRACE(std::string(expr) + " by " + m.name);
      Scenario s = Make("zero_byte", keys);
      s.key_expr = expr;
      CreateTable t(s);
      m.build(t.index());
      const ntx_test::NtxFileContents file = ntx_test::ReadNtxFile(t.ntx());
      EXPECT_EQ(file.fault, "");
      // Whatever follows the zero byte reads as blanks. So record 451's key is "ab" padded (or
      // "AB" under UPPER), and record 452's key is all blanks.
      const std::string ab = std::string(expr) == "K" ? "ab" : "AB";
      for (const auto& [recno, key] : file.entries) {
        if (recno == 451) {
          EXPECT_EQ(key, Pad(ab, kKeySize));
        }
        if (recno == 452) {
          EXPECT_EQ(key, Pad("", kKeySize));
        }
      }
    }
  }
}

}  // namespace
