// qxdbf with memo fields: info names the memo file, dump shows the memos,
// set and append store them from text or from a file, and a missing memo
// file is shown and refused rather than written around.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "dbf/smart_dbf.h"
#include "test_util.h"

namespace {

using qxdbf_test::ChildProcess;
using qxdbf_test::CliProgram;
using qxdbf_test::TempDir;
using qxdbf_test::WriteAll;

struct Result {
  int status;
  std::vector<std::string> lines;  // standard output and error together
};

Result RunTool(const std::vector<std::string>& args) {
  // Each argument is wrapped in single quotes for /bin/sh. Standard error is merged into standard
  // output, so lines holds both, in the order the tool wrote them.
  std::string command = "'" + CliProgram() + "' ";
  for (const auto& arg : args) command += "'" + arg + "' ";
  ChildProcess child({"/bin/sh", "-c", command + "2>&1"});
  Result result{0, {}};
  // Reading stops at the first empty string ReadLine returns. The status is taken only after that.
  for (std::string line = child.ReadLine(); !line.empty(); line = child.ReadLine()) result.lines.push_back(line);
  result.status = child.Wait();
  return result;
}

bool Has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// ID N(3), TEXTO M, FOTO G of a FoxPro table with its .fpt.
std::string MakeFoxTable(const TempDir& dir) {
  // The table is created with a FoxPro version, so its memo file is the .fpt next to it with the
  // same base name.
  const std::string path = dir.File("t.dbf");
  qxdbf::TQxSmartDBF table;
  table.SetDBFFileName(path);
  table.SetDbfVersion(qxdbf::xFoxPro);
  table.DBFFieldDefs().Add("ID", 'N', 3);
  table.DBFFieldDefs().Add("TEXTO", 'M', 10);
  table.DBFFieldDefs().Add("FOTO", 'G', 10);
  table.CreateTable();
  return path;
}

TEST(QxdbfMemo, InfoNamesTheMemoFileOfTheFixture) {
  TempDir dir;
  for (const char* ext : {".dbf", ".fpt"})
    std::filesystem::copy_file(std::string(VELTRIX_MEMO_FIXTURES) + "/notas_fpt" + ext, dir.File(std::string("n") + ext));
  const Result info = RunTool({"info", dir.File("n.dbf")});
  ASSERT_EQ(info.status, 0);
  EXPECT_TRUE(Has(info.lines, "Memo file:      " + dir.File("n.fpt")));
  EXPECT_TRUE(Has(info.lines, "Memo format:    FoxPro"));
  EXPECT_TRUE(Has(info.lines, "Block size:     64"));
  EXPECT_TRUE(Has(info.lines, "Next free block: 649"));
  const Result dump = RunTool({"dump", dir.File("n.dbf")});
  // 41 lines are the header line plus 40 records.
  ASSERT_EQ(dump.lines.size(), 41u);
  EXPECT_EQ(dump.lines[1], "1,Nota 1 -- Nota 1 -- Nota 1 -- Nota 1 -- Nota 1 -- ");
  // Record 7's memo is empty, so nothing follows the comma.
  EXPECT_EQ(dump.lines[7], "7,");
}

TEST(QxdbfMemo, SetAndAppendTakeTextFilesAndEmpty) {
  TempDir dir;
  const std::string path = MakeFoxTable(dir);
  const std::string photo = dir.File("photo.bin");
  // The bytes include NUL, 0xFF, 0x1A and a newline, so the G value can only round-trip as raw
  // bytes.
  WriteAll(photo, {0x00, 0xFF, 0x1A, 'a', '\n'});
  // @ followed by a path stores that file's contents. On success, append prints a single line,
  // "1".
  EXPECT_EQ(RunTool({"append", path, "ID=1", "TEXTO=a\xC3\xA7\xC3\xA3o, \"dito\"", "FOTO=@" + photo}).lines,
            std::vector<std::string>{"1"});
  EXPECT_EQ(RunTool({"dump", path}).lines,
            (std::vector<std::string>{"ID,TEXTO,FOTO", "1,\"a\xC3\xA7\xC3\xA3o, \"\"dito\"\"\",<5 bytes>"}));
  // With --hex the G field shows its bytes in hex: 00 ff 1a, then 61 for 'a' and 0a for the
  // newline.
  EXPECT_EQ(RunTool({"dump", path, "--hex"}).lines[1], "1,\"a\xC3\xA7\xC3\xA3o, \"\"dito\"\"\",00ff1a610a");
  // An empty value after = empties the memo.
  ASSERT_EQ(RunTool({"set", path, "1", "TEXTO=", "FOTO=@" + photo}).status, 0);
  EXPECT_EQ(RunTool({"dump", path, "--hex"}).lines[1], "1,,00ff1a610a");
  // A path after @ that cannot be read fails with status 1 and prints only that message.
  const Result missing_file = RunTool({"set", path, "1", "FOTO=@" + dir.File("none.bin")});
  EXPECT_EQ(missing_file.status, 1);
  EXPECT_EQ(missing_file.lines, std::vector<std::string>{"qxdbf: the file \"" + dir.File("none.bin") + "\" cannot be read"});
}

TEST(QxdbfMemo, AMissingMemoFileIsShownAndNeverWrittenAround) {
  TempDir dir;
  const std::string path = MakeFoxTable(dir);
  ASSERT_EQ(RunTool({"append", path, "ID=1", "TEXTO=kept"}).status, 0);
  // The table still points at memo blocks that are now gone.
  std::filesystem::remove(dir.File("t.fpt"));
  // The memo of record 1 is shown as missing. FOTO was never set, so it stays empty.
  EXPECT_EQ(RunTool({"dump", path}).lines, (std::vector<std::string>{"ID,TEXTO,FOTO", "1,<missing memo>,"}));
  const Result info = RunTool({"info", path});
  EXPECT_TRUE(std::any_of(info.lines.begin(), info.lines.end(), [&](const std::string& l) {
    // The info line starts with the memo path followed by " (missing".
    return l.rfind("Memo file:      " + dir.File("t.fpt") + " (missing", 0) == 0;
  }));
  const Result refused = RunTool({"set", path, "1", "TEXTO=lost"});
  EXPECT_EQ(refused.status, 1);
  ASSERT_EQ(refused.lines.size(), 1u);
  // The refusal must name the missing memo file.
  EXPECT_NE(refused.lines[0].find(dir.File("t.fpt")), std::string::npos) << refused.lines[0];
}

}  // namespace
