// The index lock shared with other programs: while a real second process
// holds the index's lock byte, reads wait their attempts and fail.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "dbf/errors.h"
#include "ntx_test_table.h"

namespace {

// Runs the lock child on `path`; it holds the byte until Release.
class LockHolder {
 public:
  LockHolder(const std::string& path, uint32_t offset) {
    int to_child[2], from_child[2];
    if (::pipe(to_child) != 0 || ::pipe(from_child) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(to_child[0], 0);
      ::dup2(from_child[1], 1);
      ::close(to_child[1]);
      ::close(from_child[0]);
      const std::string program = std::string(NTX_LOCK_CHILD);
      const std::string at = std::to_string(offset);
      ::execl(program.c_str(), program.c_str(), path.c_str(), at.c_str(), static_cast<char*>(nullptr));
      ::_exit(3);
    }
    ::close(to_child[0]);
    ::close(from_child[1]);
    input_ = to_child[1];
    char line[8] = {};
    ready_ = ::read(from_child[0], line, 6) == 6 && std::string(line, 5) == "ready";
    ::close(from_child[0]);
  }
  ~LockHolder() { Release(); }
  bool ready() const { return ready_; }
  void Release() {
    if (input_ >= 0) ::close(input_);
    input_ = -1;
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  bool ready_ = false;
};

TEST(NtxLock, AnotherProgramsIndexLockMakesReadsFailAfterTheirAttempts) {
  ntx_test::KeyTable t({"C", "A", "B", "E", "D"}, 4, 2);
  t.table().SetWaitBusyRes(5);
  t.Open();
  LockHolder holder(t.ntx_path(), 1000000000u);
  ASSERT_TRUE(holder.ready());
  EXPECT_FALSE(t.index().FLock());
  EXPECT_EQ(t.index().SeekKey("B   ", false, 0, false), 0);
  try {
    t.table().Last();
    FAIL() << "read without the lock";
  } catch (const qxdbf::EQxDBFError& e) {
    EXPECT_STREQ(e.what(), "TDBFDataSet: Can not read from index file (FLock is false).");
  }
  holder.Release();
  EXPECT_EQ(t.index().SeekKey("B   ", false, 0, false), 3);
  EXPECT_EQ(t.Forward(), t.order());
}

TEST(NtxLock, AWalkTakesWhatOneLockListedUntilAnotherProgramChangesTheIndex) {
  std::vector<std::string> keys;
  for (int i = 0; i < 60; ++i) keys.push_back("K" + std::to_string(100 + i));
  ntx_test::KeyTable t(keys, 4, 4);
  t.table().SetWaitBusyRes(5);
  t.table().SetBufferSize(10);  // two records a window
  t.Open();
  qxdbf::TQxDBFNTX& table = t.table();
  table.First();
  LockHolder holder(t.ntx_path(), 1000000000u);
  ASSERT_TRUE(holder.ready());
  // The next windows were listed under the first one's lock.
  for (int i = 0; i < 5; ++i) table.Next();
  EXPECT_EQ(table.RecNo(), 6);
  // The other program raises the version under its lock: the list is
  // stale, and the next window waits for the lock like any read.
  std::vector<uint8_t> bytes = qxdbf_test::ReadAll(t.ntx_path());
  bytes[2] = static_cast<uint8_t>(bytes[2] + 1);
  qxdbf_test::WriteAll(t.ntx_path(), bytes);
  try {
    while (table.RecNo() < 20) table.Next();
    FAIL() << "read without the lock";
  } catch (const qxdbf::EQxDBFError& e) {
    EXPECT_STREQ(e.what(), "TDBFDataSet: Can not read from index file (FLock is false).");
  }
  holder.Release();
  table.First();
  EXPECT_EQ(t.Forward(), t.order());
}

TEST(NtxLock, ALockOnARecordByteDoesNotStopIndexReads) {
  ntx_test::KeyTable t({"C", "A", "B"}, 4, 0);
  t.table().SetWaitBusyRes(5);
  t.Open();
  LockHolder holder(t.ntx_path(), 1000000001u);
  ASSERT_TRUE(holder.ready());
  EXPECT_EQ(t.Forward(), t.order());
}

}  // namespace

namespace {

TEST(NtxLock, AnAppendWaitsForTheIndexLockThenFailsWritingNothing) {
  ntx_test::KeyTable t({"C", "A", "B"}, 4, 0);
  t.table().SetWaitBusyRes(20);
  t.Open();
  const std::vector<uint8_t> dbf = qxdbf_test::ReadAll(t.dbf_path());
  const std::vector<uint8_t> ntx = qxdbf_test::ReadAll(t.ntx_path());
  LockHolder holder(t.ntx_path(), 1000000000u);
  ASSERT_TRUE(holder.ready());
  t.table().Append();
  t.table().FieldByName("K").SetAsString("D");
  try {
    t.table().Post();
    ADD_FAILURE() << "the append went through";
  } catch (const qxdbf::EQxDBFError& e) {
    EXPECT_STREQ(e.what(), "TQxSmartDBF.InternalAddRecord: Can not add key to index file (FLock is false).");
  }
  t.table().Cancel();
  // The lock is asked for before the record is written: a refusal leaves
  // no record the index does not know.
  EXPECT_EQ(qxdbf_test::ReadAll(t.ntx_path()), ntx);
  EXPECT_EQ(qxdbf_test::ReadAll(t.dbf_path()), dbf);
  holder.Release();
  t.table().Append();
  t.table().FieldByName("K").SetAsString("D");
  t.table().Post();
  EXPECT_TRUE(t.index().VerifyIndex());
}

TEST(NtxLock, ARebuildOfAnOpenIndexWaitsForTheIndexLockThenFailsWritingNothing) {
  ntx_test::KeyTable t({"C", "A", "B", "E", "D"}, 4, 2);
  t.table().SetWaitBusyRes(20);
  t.Open();
  const std::vector<uint8_t> ntx = qxdbf_test::ReadAll(t.ntx_path());
  LockHolder holder(t.ntx_path(), 1000000000u);
  ASSERT_TRUE(holder.ready());
  // Other programs read the open file page by page: its new contents go
  // in only under the lock they take.
  try {
    t.index().Reindex(true);
    ADD_FAILURE() << "the index was rewritten without the lock";
  } catch (const qxdbf::EQxDBFError& e) {
    EXPECT_STREQ(e.what(), "TQxNTXIndex.CreateIndex: Can not lock index file (FLock is false).");
  }
  EXPECT_EQ(qxdbf_test::ReadAll(t.ntx_path()), ntx);
  holder.Release();
  t.index().Reindex(true);
  EXPECT_EQ(t.Forward(), t.order());
  EXPECT_TRUE(t.index().VerifyIndex());
}

}  // namespace
