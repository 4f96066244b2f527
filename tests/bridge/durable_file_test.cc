// Small files written whole or in place through the platform layer: what a
// reader finds, who may read it, and what a failure says.
#include "bridge/durable_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "dbf/errors.h"
#include "test_util.h"

namespace veltrix {
namespace {

using qxdbf_test::TempDir;

// A missing file reads as false, not as an error; the test checks this before the first write and
// again after the removal.
TEST(DurableFileTest, WritesWholeReadsBackAndRemoves) {
  TempDir dir;
  const std::string path = dir.File("state");
  std::string content;
  EXPECT_FALSE(ReadWholeFile(path, content));
  WriteFileDurably(path, "first");
  // The second write replaces the five-byte content with a longer one, so the read-back shows
  // whether anything of the old file is left.
  WriteFileDurably(path, std::string(10000, 'x'));
  ASSERT_TRUE(ReadWholeFile(path, content));
  EXPECT_EQ(content, std::string(10000, 'x'));
  // The write goes through path + ".tmp", as the open failure below names it, and that file must
  // be gone once the write returns.
  EXPECT_FALSE(qxdbf::FileExists(path + ".tmp"));
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0007, 0u);  // nobody else's to read
  RemoveFileDurably(path);
  EXPECT_FALSE(ReadWholeFile(path, content));
  // Removing a file that is already gone must not throw.
  RemoveFileDurably(path);  // absent: nothing to do
}

TEST(DurableFileTest, WritesInPlaceAtAnOffset) {
  TempDir dir;
  const std::string path = dir.File("log");
  WriteFileDurably(path, std::string(8, '.'));
  qxdbf::PlatformFile file;
  OpenForWriting(file, path);
  WriteAt(file, 2, "ab", path);
  // The file holds 8 bytes, so writing at 10 leaves bytes 8 and 9 as NULs. The expected string
  // therefore gives its length, 12, outright, since a C string would stop at the first NUL.
  WriteAtDurably(file, 10, "cd", path);  // past the end: the file grows
  file.Close();
  std::string content;
  ASSERT_TRUE(ReadWholeFile(path, content));
  EXPECT_EQ(content, std::string("..ab....\0\0cd", 12));
}

TEST(DurableFileTest, FailuresNameTheCallTheFileAndTheReason) {
  TempDir dir;
  const std::string nowhere = dir.File("none/state");
  // Returns the I/O error's text, or "no error" when the call throws nothing, so a missing throw
  // fails as a plain mismatch.
  const auto message = [](const auto& call) {
    try {
      call();
    } catch (const qxdbf::EQxDBFIoError& e) {
      return std::string(e.what());
    }
    return std::string("no error");
  };
  EXPECT_EQ(message([&] { WriteFileDurably(nowhere, "x"); }),
            "open " + nowhere + ".tmp: No such file or directory");
  // SyncFile opens the file itself, so a missing parent folder fails at that open.
  EXPECT_EQ(message([&] { SyncFile(nowhere); }), "open " + nowhere + ": No such file or directory");
  qxdbf::PlatformFile file;
  EXPECT_EQ(message([&] { OpenForWriting(file, nowhere); }), "open " + nowhere + ": No such file or directory");
  std::string content;
  // Opening a directory does throw, unlike a missing file.
  EXPECT_EQ(message([&] { ReadWholeFile(dir.path(), content); }),
            "open " + dir.path() + ": Is a directory");
}

}  // namespace
}  // namespace veltrix
