// FileSwap: the files put in place together, and what the next run makes
// of a change stopped at each point.
#include "dbf/file_swap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_util.h"

namespace {

using qxdbf::FileSwap;
using qxdbf_test::FileExists;

std::string Text(const std::string& path) {
  const std::vector<uint8_t> bytes = qxdbf_test::ReadAll(path);
  return std::string(bytes.begin(), bytes.end());
}

void Put(const std::string& path, const std::string& text) {
  qxdbf_test::WriteAll(path, std::vector<uint8_t>(text.begin(), text.end()));
}

struct Files {
  qxdbf_test::TempDir dir;
  std::string table = dir.File("t.dbf"), memo = dir.File("t.dbt"), index = dir.File("k.ntx");
  Files() {
    Put(table, "old table");
    Put(memo, "old memo");
    Put(index, "old index");
  }
  std::vector<std::string> Texts() const { return {Text(table), Text(memo), Text(index)}; }
};

TEST(FileSwap, CommitPutsEveryNewFileInPlaceAndLeavesNothingBehind) {
  Files f;
  FileSwap swap(f.table);
  Put(swap.NewFileFor(f.table), "new table");
  Put(swap.NewFileFor(f.memo), "new memo");
  swap.Commit();
  EXPECT_EQ(f.Texts(), (std::vector<std::string>{"new table", "new memo", "old index"}));
  EXPECT_FALSE(FileExists(FileSwap::JournalName(f.table)));
  EXPECT_FALSE(FileExists(f.table + ".new"));
  EXPECT_TRUE(FileSwap::FinishInterrupted(f.table, {f.table, f.memo, f.index}).empty());
}

TEST(FileSwap, AbandonRemovesTheNewFiles) {
  Files f;
  FileSwap swap(f.table);
  Put(swap.NewFileFor(f.table), "new table");
  swap.Abandon();
  EXPECT_FALSE(FileExists(f.table + ".new"));
  EXPECT_EQ(Text(f.table), "old table");
}

// A change stopped after its journal went in place, with `renamed` of its
// three files renamed already: the next run renames the rest.
TEST(FileSwap, ADecidedChangeIsFinished) {
  for (size_t renamed = 0; renamed <= 3; ++renamed) {
    SCOPED_TRACE(renamed);
    Files f;
    const std::vector<std::string> targets = {f.table, f.memo, f.index};
    std::string journal;
    for (size_t i = 0; i < targets.size(); ++i) {
      journal += targets[i] + ".new\t" + targets[i] + "\n";
      Put(i < renamed ? targets[i] : targets[i] + ".new", "new " + std::to_string(i));
    }
    Put(FileSwap::JournalName(f.table), journal);
    EXPECT_EQ(FileSwap::FinishInterrupted(f.table, targets).size(), 3 - renamed);
    EXPECT_EQ(f.Texts(), (std::vector<std::string>{"new 0", "new 1", "new 2"}));
    EXPECT_FALSE(FileExists(FileSwap::JournalName(f.table)));
    for (const std::string& t : targets) EXPECT_FALSE(FileExists(t + ".new"));
  }
}

// Stopped before the journal was whole: the old files stay, the new ones go.
TEST(FileSwap, AChangeNeverDecidedIsGivenUp) {
  Files f;
  Put(f.table + ".new", "new table");
  Put(f.index + ".new", "half an index");
  Put(FileSwap::JournalName(f.table) + ".new", "t.dbf.new\tt.d");
  EXPECT_EQ(FileSwap::FinishInterrupted(f.table, {f.table, f.memo, f.index}).size(), 2u);
  EXPECT_EQ(f.Texts(), (std::vector<std::string>{"old table", "old memo", "old index"}));
  EXPECT_FALSE(FileExists(f.table + ".new"));
  EXPECT_FALSE(FileExists(f.index + ".new"));
  EXPECT_FALSE(FileExists(FileSwap::JournalName(f.table) + ".new"));
}

}  // namespace
