// Index files through failures, as an administrator meets them: a build
// refused or killed part-way, a full disk under `append --index`, an index
// that cannot take a stored record's key, a file that does not open. Every
// case runs the real qxdbf on real files (a real small file system for the
// full disk).
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dbf/coding.h"
#include "ntx/ntx_format.h"
#include "ntx_file_check.h"
#include "ntx_fixture.h"
#include "test_util.h"

namespace {

namespace fs = std::filesystem;

std::string Fixture(const std::string& name) { return std::string(expr_test::kNtxFixtures) + "/" + name; }

std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

struct CliRun {
  int status = -1;  // -1: killed
  std::vector<std::string> out;
  std::string err;
};

// Runs qxdbf with `args` and the environment settings `env` ("NAME=VALUE
// ..."), its standard error kept in `dir`.
CliRun Qxdbf(const qxdbf_test::TempDir& dir, const std::vector<std::string>& args, const std::string& env = "") {
  const std::string err = dir.File("stderr.txt");
  std::string command = "exec env " + env + " " + Quoted(qxdbf_test::CliProgram());
  for (const std::string& a : args) command += " " + Quoted(a);
  command += " 2>" + Quoted(err);
  CliRun run;
  {
    qxdbf_test::ChildProcess child({"/bin/sh", "-c", command});
    for (std::string line = child.ReadLine(); !line.empty(); line = child.ReadLine()) run.out.push_back(line);
    run.status = child.Wait();
  }
  run.err = ReadText(err);
  fs::remove(err);
  return run;
}

// The names in `dir` other than the ones given.
std::vector<std::string> Others(const std::string& dir, const std::vector<std::string>& known) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (std::find(known.begin(), known.end(), name) == known.end()) names.push_back(name);
  }
  return names;
}

std::vector<std::pair<uint32_t, std::string>> FixtureEntries(const std::string& name) {
  std::vector<std::pair<uint32_t, std::string>> e;
  for (const auto& [recno, key] : expr_test::LoadNtxKeys(name).in_order) e.emplace_back(recno, key);
  return e;
}

TEST(QxdbfIndexFailures, AnExpressionTheHeaderCannotHoldIsRefusedBeforeAnythingChanges) {
  qxdbf_test::TempDir dir;
  fs::copy_file(Fixture("produtos.dbf"), dir.File("produtos.dbf"));
  std::string sum = "NOME";
  while (sum.size() < 300) sum += "+NOME";
  struct Case {
    std::vector<std::string> options;
    int status;
    std::string message;
  };
  const std::string key = "LEFT(" + sum + ",100)", for_expr = "LEFT(" + sum + ",1) = 'A'";
  const std::vector<Case> cases = {
      {{"--key", key}, 1,
       "the key expression is " + std::to_string(key.size()) + " characters long; an NTX header holds at most 255"},
      {{"--key", "NOME", "--for", for_expr}, 1, "the FOR expression is " + std::to_string(for_expr.size())},
      {{"--key", "NOME", "--for", "ATIVO\x01"}, 1, "the FOR expression holds a control character"},
      {{"--key", "UPPER(NOME)" + std::string(244, ' ')}, 0, ""},  // 255 characters: the most a header holds
  };
  for (bool existing : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.options.back().substr(0, 20) + (existing ? " over an index" : " without one"));
      if (existing) fs::copy_file(Fixture("nome.ntx"), dir.File("k.ntx"), fs::copy_options::overwrite_existing);
      else fs::remove(dir.File("k.ntx"));
      const std::vector<uint8_t> before = existing ? qxdbf_test::ReadAll(dir.File("k.ntx")) : std::vector<uint8_t>{};
      std::vector<std::string> args = {"index", "create", dir.File("produtos.dbf"), dir.File("k.ntx")};
      args.insert(args.end(), c.options.begin(), c.options.end());
      const CliRun run = Qxdbf(dir, args);
      EXPECT_EQ(run.status, c.status) << run.err;
      EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
      if (c.status == 0) {
        EXPECT_EQ(ntx_test::ReadNtxFile(dir.File("k.ntx")).header.key_expr, c.options[1]);
        EXPECT_EQ(Qxdbf(dir, {"index", "verify", dir.File("produtos.dbf"), dir.File("k.ntx")}).status, 0);
      } else if (existing) {
        EXPECT_EQ(qxdbf_test::ReadAll(dir.File("k.ntx")), before);
      } else {
        EXPECT_FALSE(fs::exists(dir.File("k.ntx")));
      }
      EXPECT_EQ(Others(dir.path(), {"produtos.dbf", "k.ntx"}), std::vector<std::string>{});
    }
  }
}

// A rebuild in place killed at each of its steps leaves the old index, or
// a file whose header still names the index's expressions, which reindex
// rebuilds; the temporary files of the killed build go with the next
// verify.
TEST(QxdbfIndexFailures, AReindexKilledAtAnyStepIsRebuiltByTheNextReindex) {
  const std::vector<std::pair<std::string, bool>> steps = {
      {"ntx.build.finished", true},  // the old index stays usable
      {"ntx.copy.marked", false},
      {"ntx.copy.pages", false},
  };
  for (const auto& [step, old_usable] : steps) {
    for (const char* method : {"merge8", "compact", "insert"}) {
      SCOPED_TRACE(step + " " + method);
      qxdbf_test::TempDir dir;
      fs::copy_file(Fixture("produtos.dbf"), dir.File("produtos.dbf"));
      fs::copy_file(Fixture("dcodigo.ntx"), dir.File("dcodigo.ntx"));
      const std::string table = dir.File("produtos.dbf"), index = dir.File("dcodigo.ntx");
      const std::string tmp = "TMPDIR=" + Quoted(dir.path());
      CliRun run = Qxdbf(dir, {"reindex", table, index, "--method", method}, tmp + " VELTRIX_KILL_AT=" + step);
      ASSERT_EQ(run.status, -1) << run.err;
      const std::vector<std::string> left = Others(dir.path(), {"produtos.dbf", "dcodigo.ntx"});
      ASSERT_FALSE(left.empty());
      for (const std::string& name : left) EXPECT_EQ(name.rfind("dcodigo.ntx.QxT", 0), 0u) << name;

      run = Qxdbf(dir, {"index", "verify", table, index}, tmp);
      EXPECT_EQ(run.status, old_usable ? 0 : 1) << run.err;
      EXPECT_EQ(Others(dir.path(), {"produtos.dbf", "dcodigo.ntx"}), std::vector<std::string>{});
      if (!old_usable) {
        EXPECT_NE(run.err.find("was left half rebuilt"), std::string::npos) << run.err;
        run = Qxdbf(dir, {"index", "info", index});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(std::find(run.out.begin(), run.out.end(), "key expression: CODIGO"), run.out.end());
      }
      run = Qxdbf(dir, {"reindex", table, index}, tmp);
      ASSERT_EQ(run.status, 0) << run.err;
      const ntx_test::NtxFileContents rebuilt = ntx_test::ReadNtxFile(index);
      EXPECT_EQ(rebuilt.fault, "");
      EXPECT_TRUE(rebuilt.header.descend);
      EXPECT_EQ(rebuilt.entries, FixtureEntries("dcodigo"));
      EXPECT_EQ(Others(dir.path(), {"produtos.dbf", "dcodigo.ntx"}), std::vector<std::string>{});
    }
  }
}

// The offset of the rightmost leaf of an index file.
uint32_t RightmostLeaf(const std::vector<uint8_t>& file) {
  uint32_t offset = qxdbf::DecodeLE32(file.data() + qxntx::kHeaderRoot);
  for (;;) {
    const uint8_t* page = file.data() + offset;
    const uint16_t count = qxdbf::DecodeLE16(page);
    const uint16_t slot = qxdbf::DecodeLE16(page + qxntx::kPageSlotTable + 2 * count);
    const uint32_t child = qxdbf::DecodeLE32(page + slot + qxntx::kSlotChild);
    if (child == 0) return offset;
    offset = child;
  }
}

// A record goes into the table, then its key meets a damaged page of the
// index: the record stays, and the command says so with exit status 4
// instead of a failure a caller would repeat.
TEST(QxdbfIndexFailures, ARecordStoredWhoseKeyAnIndexRefusedIsReportedWithStatus4) {
  qxdbf_test::TempDir dir;
  fs::copy_file(Fixture("produtos.dbf"), dir.File("produtos.dbf"));
  const std::string table = dir.File("produtos.dbf"), index = dir.File("nome.ntx");
  std::vector<uint8_t> bytes = qxdbf_test::ReadAll(Fixture("nome.ntx"));
  const uint32_t leaf = RightmostLeaf(bytes);
  ASSERT_NE(leaf, qxdbf::DecodeLE32(bytes.data() + qxntx::kHeaderRoot));  // the open reads only the leftmost path
  qxdbf::EncodeLE16(bytes.data() + leaf, 0xFFFF);
  qxdbf_test::WriteAll(index, bytes);
  const int32_t count = static_cast<int32_t>(FixtureEntries("nome").size());

  CliRun run = Qxdbf(dir, {"append", table, "NOME=~~~~", "--index", index});
  EXPECT_EQ(run.status, 4) << run.err;
  EXPECT_EQ(run.out, std::vector<std::string>{std::to_string(count + 1)});
  const std::string stored = "record " + std::to_string(count + 1) + " was stored, but the index \"" + index + "\"";
  EXPECT_NE(run.err.find(stored), std::string::npos) << run.err;
  run = Qxdbf(dir, {"dump", table, "--filter", "NOME = '~~~~'"});
  EXPECT_EQ(run.out.size(), 2u);

  run = Qxdbf(dir, {"set", table, "1", "NOME=~~~~~", "--index", index});
  EXPECT_EQ(run.status, 4) << run.err;
  EXPECT_NE(run.err.find("record 1 was changed"), std::string::npos) << run.err;
  // Without the damaged index the same write is a plain success.
  EXPECT_EQ(Qxdbf(dir, {"set", table, "1", "NOME=A"}).status, 0);
}

TEST(QxdbfIndexFailures, AnIndexThatDoesNotOpenNamesTheSystemsReason) {
  qxdbf_test::TempDir dir;
  fs::copy_file(Fixture("produtos.dbf"), dir.File("produtos.dbf"));
  fs::create_directory(dir.File("dir.ntx"));
  const std::string table = dir.File("produtos.dbf");
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"dump", table, "--index", dir.File("none.ntx")}, ": No such file or directory"},
      {{"append", table, "NOME=X", "--index", dir.File("none.ntx")}, ": No such file or directory"},
      {{"index", "info", dir.File("none.ntx")}, ": No such file or directory"},
      {{"dump", table, "--index", dir.File("dir.ntx")}, ": Is a directory"},
  };
  for (const auto& [args, reason] : cases) {
    const CliRun run = Qxdbf(dir, args);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("Open error"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(reason), std::string::npos) << run.err;
  }
}

// A tmpfs of its own, mounted for one test and gone with it.
class SmallFileSystem {
 public:
  SmallFileSystem(const std::string& path, const char* options) : path_(path) {
    fs::create_directory(path_);
    mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", 0, options) == 0;
  }
  ~SmallFileSystem() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  }
  bool Mounted() const { return mounted_; }
  bool RemountReadOnly() { return ::mount("tmpfs", path_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
  bool mounted_ = false;
};

// Fills the file system of `path` but `keep` bytes; answers false when it
// could not.
bool FillAllBut(const std::string& path, int64_t keep) {
  const fs::space_info space = fs::space(fs::path(path).parent_path());
  const int64_t size = static_cast<int64_t>(space.available) - keep;
  if (size < 0) return false;
  std::ofstream out(path, std::ios::binary);
  const std::vector<char> block(4096, 'f');
  for (int64_t left = size; left > 0; left -= 4096) out.write(block.data(), std::min<int64_t>(left, 4096));
  return static_cast<bool>(out.flush());
}

// The records a table file holds whole, as every reader counts them.
int32_t RecordsIn(const std::string& table) {
  const std::vector<uint8_t> bytes = qxdbf_test::ReadAll(table);
  const int32_t header = qxdbf::DecodeLE16(bytes.data() + 8), record = qxdbf::DecodeLE16(bytes.data() + 10);
  return (static_cast<int32_t>(bytes.size()) - header) / record;
}

// Appends one record a line until the disk is full: the append that does
// not fit fails whole, before the table or the index changes, whatever
// the room left; the index stays sound and takes appends again once there
// is room.
TEST(QxdbfIndexFailures, AFullDiskFailsTheAppendBeforeTheIndexOrTheRecordChanges) {
  qxdbf_test::TempDir dir;
  SmallFileSystem small(dir.File("m"), "size=2m");
  if (!small.Mounted()) GTEST_SKIP() << "mounting a tmpfs is not permitted here";
  const std::string table = small.File("t.dbf"), index = small.File("k.ntx");
  qxdbf_test::WriteAll(table, qxdbf_test::BuildTable({{"NOME", 'C', 200}}, {}));
  ASSERT_EQ(Qxdbf(dir, {"index", "create", table, index, "--key", "NOME"}).status, 0);
  std::string lines;
  for (int i = 0; i < 3000; ++i) lines += "NOME=" + std::to_string(i * 7919 % 3000) + "\n";
  std::ofstream(dir.File("lines.txt")) << lines;
  int32_t stored = 0;
  // Each run leaves another amount of room, so the disk fills at another
  // step of an append: the record, a leaf, a split.
  for (int64_t room : {0, 1024, 3072, 5120, 9216, 20480, 41984, 70000}) {
    SCOPED_TRACE(room);
    fs::remove(small.File("filler"));
    ASSERT_TRUE(FillAllBut(small.File("filler"), room));
    const CliRun run = Qxdbf(dir, {"append", table, "--stdin", "--index", index},
                             "< " + Quoted(dir.File("lines.txt")));
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("No space left on device"), std::string::npos) << run.err;
    stored += static_cast<int32_t>(run.out.size());
    EXPECT_EQ(RecordsIn(table), stored);
    const CliRun verify = Qxdbf(dir, {"index", "verify", table, index});
    EXPECT_EQ(verify.status, 0) << (verify.out.empty() ? verify.err : verify.out[0]);
    EXPECT_EQ(ntx_test::ReadNtxFile(index).entries.size(), static_cast<size_t>(stored));
  }
  fs::remove(small.File("filler"));
  EXPECT_EQ(Qxdbf(dir, {"append", table, "NOME=LAST", "--index", index}).status, 0);
  EXPECT_EQ(Qxdbf(dir, {"index", "verify", table, index}).status, 0);
  // And an index on a read-only file system: the open says why it failed.
  fs::copy_file(table, dir.File("t.dbf"));
  ASSERT_TRUE(small.RemountReadOnly());
  const CliRun run = Qxdbf(dir, {"append", dir.File("t.dbf"), "NOME=X", "--index", index});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("Read-only file system"), std::string::npos) << run.err;
}

}  // namespace
