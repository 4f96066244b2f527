// Temporary file names: where the file goes, that it exists and is empty,
// and the empty answer when it cannot be made.
#include "dbf/temp_file.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "test_util.h"

namespace qxdbf {
namespace {

namespace fs = std::filesystem;

// Sets TMPDIR for one test and puts back what was there.
class ScopedTmpDir {
 public:
  explicit ScopedTmpDir(const char* value) {
    // The old value is saved before changing TMPDIR. An empty old_ means it was unset, so the
    // destructor unsets it again.
    if (const char* old = std::getenv("TMPDIR")) old_ = old;
    if (value)
      setenv("TMPDIR", value, 1);
    else
      unsetenv("TMPDIR");
  }
  ~ScopedTmpDir() {
    if (old_)
      setenv("TMPDIR", old_->c_str(), 1);
    else
      unsetenv("TMPDIR");
  }

 private:
  std::optional<std::string> old_;
};

// Moves into a directory for one test and back out again.
class ScopedWorkingDir {
 public:
  // old_ is set before the directory changes, so the destructor can return there.
  explicit ScopedWorkingDir(const fs::path& dir) : old_(fs::current_path()) {
    fs::current_path(dir);
  }
  ~ScopedWorkingDir() { fs::current_path(old_); }

 private:
  fs::path old_;
};

// The name is a fresh, empty, regular file named QxT... directly in `dir`.
void ExpectNewEmptyFileIn(const std::string& name, const fs::path& dir) {
  ASSERT_FALSE(name.empty());
  const fs::path file(name);
  EXPECT_TRUE(fs::is_regular_file(file)) << name;
  EXPECT_EQ(fs::file_size(file), 0u) << name;
  // Canonical forms let symbolic links and trailing slashes compare equal.
  EXPECT_EQ(fs::canonical(file.parent_path()), fs::canonical(dir)) << name;
  // rfind at position 0 is a prefix test.
  EXPECT_EQ(file.filename().string().rfind("QxT", 0), 0u) << name;
}

TEST(MakeTempFileNameTest, CreatesUniqueEmptyFilesInTheGivenDirectory) {
  qxdbf_test::TempDir dir;
  const std::string a = MakeTempFileName(dir.path());
  // A trailing slash must not produce a doubled slash in the name.
  const std::string b = MakeTempFileName(dir.path() + "/");
  ExpectNewEmptyFileIn(a, dir.path());
  ExpectNewEmptyFileIn(b, dir.path());
  EXPECT_NE(a, b);
  EXPECT_EQ(a.find("//"), std::string::npos) << a;
  EXPECT_EQ(b.find("//"), std::string::npos) << b;
}

TEST(MakeTempFileNameTest, EmptyDirectoryMeansTheCurrentOne) {
  qxdbf_test::TempDir dir;
  ScopedWorkingDir inside(dir.path());
  const std::string name = MakeTempFileName("");
  ExpectNewEmptyFileIn(name, dir.path());
  // An empty directory means the current one, and the returned name is still absolute.
  EXPECT_TRUE(fs::path(name).is_absolute()) << name;
}

TEST(MakeTempFileNameTest, MissingDirectoryGivesEmptyText) {
  qxdbf_test::TempDir dir;
  EXPECT_EQ(MakeTempFileName(dir.File("missing")), "");
  EXPECT_EQ(MakeTempFileName(dir.File("missing") + "/deeper/"), "");
  // A path holding an embedded NUL byte (length 8) also yields empty text.
  EXPECT_EQ(MakeTempFileName(std::string("bad\0name", 8)), "");
}

TEST(MakeTempFileNameTest, SystemPathUsesTmpDir) {
  qxdbf_test::TempDir dir;
  ScopedTmpDir tmp(dir.path().c_str());
  ExpectNewEmptyFileIn(MakeTempFileName(kSystemTempPath), dir.path());
}

TEST(MakeTempFileNameTest, SystemPathIsCutAtTheFirstBlank) {
  qxdbf_test::TempDir dir;
  fs::create_directory(dir.File("my"));
  fs::create_directory(dir.File("my dir"));
  // TMPDIR is cut at its first blank, so the file must land in "my", and "my dir" stays empty.
  const std::string with_blank = dir.File("my dir");
  ScopedTmpDir tmp(with_blank.c_str());
  const std::string name = MakeTempFileName(kSystemTempPath);
  ExpectNewEmptyFileIn(name, dir.File("my"));
  EXPECT_EQ(name.rfind(dir.File("my/QxT"), 0), 0u) << name;
  EXPECT_TRUE(fs::is_empty(dir.File("my dir")));
}

TEST(MakeTempFileNameTest, SystemPathWithoutTmpDirIsSlashTmp) {
  // Skipped when /tmp is missing or not writable. The file is removed afterwards since no TempDir
  // owns it.
  if (!fs::is_directory("/tmp") || access("/tmp", W_OK) != 0) GTEST_SKIP() << "no writable /tmp";
  ScopedTmpDir tmp(nullptr);
  const std::string name = MakeTempFileName(kSystemTempPath);
  ExpectNewEmptyFileIn(name, "/tmp");
  fs::remove(name);
}

TEST(MakeTempFileNameTest, LongDirectoryStillWorks) {
  qxdbf_test::TempDir dir;
  fs::path deep(dir.path());
  while (deep.string().size() < 400) deep /= std::string(60, 'd');
  fs::create_directories(deep);
  ExpectNewEmptyFileIn(MakeTempFileName(deep.string()), deep);
}

// The number of a process that has ended (a child waited for).
int EndedProcess() {
  // The child exits at once and waitpid reaps it, so the returned number belongs to an ended
  // process.
  const pid_t pid = fork();
  if (pid == 0) _exit(0);
  int status = 0;
  waitpid(pid, &status, 0);
  return static_cast<int>(pid);
}

TEST(MakeTempFileNameTest, FilesOfAnOwnerNameItAndTheirWriter) {
  qxdbf_test::TempDir dir;
  // Only the owner's file name is used: the name is dir/K.NTX.QxT<pid>. followed by six
  // characters.
  const std::string name = MakeTempFileName(dir.path(), "/somewhere/K.NTX");
  const std::string stem = dir.File("K.NTX.QxT" + std::to_string(getpid()) + ".");
  EXPECT_EQ(name.rfind(stem, 0), 0u) << name;
  EXPECT_EQ(name.size(), stem.size() + 6) << name;
  EXPECT_TRUE(fs::is_regular_file(name));
}

// Only files of the owner whose writer has ended go; a running writer's
// file, this process's own, another index's and look-alikes stay.
TEST(MakeTempFileNameTest, StaleFilesOfAnOwnerAreRemovedAndNoOthers) {
  qxdbf_test::TempDir dir;
  const std::string ended = std::to_string(EndedProcess());
  // The parent process is running for as long as the test runs.
  const std::string running = std::to_string(getppid());
  // Only the first name matches every part: the owner K.NTX, an ended writer's number and a
  // six-character suffix. The rest differ in writer, owner, suffix length, or a missing or
  // non-numeric number.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"K.NTX.QxT" + ended + ".a8Zq0b", true},
      {"K.NTX.QxT" + running + ".a8Zq0b", false},
      {"K.NTX.QxT" + std::to_string(getpid()) + ".a8Zq0b", false},
      {"L.NTX.QxT" + ended + ".a8Zq0b", false},
      {"K.NTX.QxT" + ended + ".a8Zq0", false},
      {"K.NTX.QxT" + ended + "x.a8Zq0b", false},
      {"K.NTX.QxT.a8Zq0b", false},
      {"K.NTX", false},
      {"QxTa8Zq0b", false},
  };
  for (const auto& [name, stale] : cases) qxdbf_test::WriteAll(dir.File(name), {1});
  // The owner's directory differs from dir, and only its file name matters. Full paths of the
  // removed files are returned.
  const std::vector<std::string> removed = RemoveStaleTempFiles(dir.path(), "elsewhere/K.NTX");
  EXPECT_EQ(removed, std::vector<std::string>{dir.File(cases[0].first)});
  for (const auto& [name, stale] : cases) EXPECT_EQ(fs::exists(dir.File(name)), !stale) << name;
}

}  // namespace
}  // namespace qxdbf
