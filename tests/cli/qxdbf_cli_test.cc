// qxdbf on tables written by another DBF implementation, and its writes
// read back by that implementation.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "test_util.h"

namespace {

using qxdbf_test::ChildProcess;
using qxdbf_test::CliProgram;
using qxdbf_test::TempDir;

// Runs the qxdbf program as a child process against a table written by a Python DBF script, and
// checks its printed lines and exit statuses. After qxdbf writes to that table, the same script
// reads it back. PeerTableTest builds that table in a fresh temporary directory before each test,
// and skips the test when python3 or the script's write fails. The CliTest cases need no table:
// they check usage errors, missing files, version and help.
const char* const kPython = "/usr/bin/python3";

// Collects stdout lines until ReadLine returns an empty string, so an empty output line would also
// end the list. Wait runs only after reading stops. The exit status is stored only when a pointer
// is given.
std::vector<std::string> Lines(const std::vector<std::string>& argv, int* status = nullptr) {
  ChildProcess child(argv);
  std::vector<std::string> lines;
  for (std::string line = child.ReadLine(); !line.empty(); line = child.ReadLine()) lines.push_back(line);
  const int exit_status = child.Wait();
  if (status) *status = exit_status;
  return lines;
}

class PeerTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path = dir.File("peer.dbf");
    // A missing python3 and a failed write by the script both skip with the same message, so a
    // broken script looks like a missing package.
    if (access(kPython, X_OK) != 0 ||
        qxdbf_test::RunProgram({kPython, PEER_TABLE_SCRIPT, "write", path}) != 0)
      GTEST_SKIP() << "python3-dbf is not installed";
  }
  TempDir dir;
  std::string path;
};

TEST_F(PeerTableTest, InfoDescribesTheTable) {
  const auto lines = Lines({CliProgram(), "info", path});
  const std::vector<std::string> expected = {
      "Version byte:   0x03 (xBaseIII)", "Header length:  257", "Record length:  91",
      "Records:        3", "Fields:         7"};
  // Each expected line only has to appear somewhere in the output; their order is not checked.
  for (const auto& want : expected)
    EXPECT_NE(std::find(lines.begin(), lines.end(), want), lines.end()) << want;
  // Returns the first line that starts with the prefix (rfind at position 0 is a prefix test).
  // When none does, it returns an empty string, so the EXPECT_EQ below fails and shows the empty
  // value.
  auto field = [&](const std::string& prefix) {
    for (const auto& l : lines)
      if (l.rfind(prefix, 0) == 0) return l;
    return std::string();
  };
  EXPECT_EQ(field("3   QUANT"), "3   QUANT        N    -                      10    3      54  ftFloat");
  EXPECT_EQ(field("7   ESTOQUE"), "7   ESTOQUE      N    -                       6    0      85  ftInteger");
}

TEST_F(PeerTableTest, DumpPrintsWhatThePeerStored) {
  // A deleted record is hidden unless --deleted is given. A value containing a comma is quoted,
  // and the quotes inside it are doubled.
  EXPECT_EQ(Lines({CliProgram(), "dump", path}),
            (std::vector<std::string>{"CODIGO,NOME,QUANT,PRECO,DATA,ATIVO,ESTOQUE",
                                      "7891234567890,\"CAFE, \"\"TORRADO\"\" 500G\",12.500,15.90,2024-02-29,T,42",
                                      "456,SAL,0.001,1.00,1999-12-31,,0"}));
  const auto all = Lines({CliProgram(), "dump", path, "--deleted"});
  ASSERT_EQ(all.size(), 4u);
  // With --deleted, the deleted record comes back in table order as all[2] (after the header and
  // record 1), with a leading "*" column.
  EXPECT_EQ(all[2], "*,123,ACUCAR,-3.000,4.25,,F,-7");
}

TEST_F(PeerTableTest, WritesReadBackInThePeer) {
  int status = -1;
  // append prints the new record's number: the peer wrote three records, so this one is 4.
  EXPECT_EQ(Lines({CliProgram(), "append", path, "CODIGO=555", "NOME=PAO", "QUANT=7.25",
                   "DATA=2025-01-31", "ATIVO=T", "ESTOQUE=12"}, &status),
            std::vector<std::string>{"4"});
  EXPECT_EQ(status, 0);
  Lines({CliProgram(), "set", path, "1", "QUANT=99.5", "NOME=CAFE"}, &status);
  EXPECT_EQ(status, 0);
  Lines({CliProgram(), "delete", path, "3"}, &status);
  EXPECT_EQ(status, 0);
  Lines({CliProgram(), "recall", path, "2"}, &status);
  EXPECT_EQ(status, 0);
  // An unknown field and a record past the last one (9 of 4) both exit 1. The peer read below
  // still sees record 1 as the first set left it.
  Lines({CliProgram(), "set", path, "1", "NOPE=1"}, &status);
  EXPECT_EQ(status, 1);
  Lines({CliProgram(), "set", path, "9", "QUANT=1"}, &status);
  EXPECT_EQ(status, 1);

  // Record 3, deleted above, is missing from the peer's read. Record 2 is back after recall, and
  // PRECO, never given in the append, reads as None.
  EXPECT_EQ(Lines({kPython, PEER_TABLE_SCRIPT, "read", path}),
            (std::vector<std::string>{
                "CODIGO=7891234567890|NOME=CAFE|QUANT=99.5|PRECO=15.9|DATA=2024-02-29|ATIVO=True|ESTOQUE=42",
                "CODIGO=123|NOME=ACUCAR|QUANT=-3.0|PRECO=4.25|DATA=None|ATIVO=False|ESTOQUE=-7",
                "CODIGO=555|NOME=PAO|QUANT=7.25|PRECO=None|DATA=2025-01-31|ATIVO=True|ESTOQUE=12"}));
}

// Usage errors exit 2, and a table that cannot be opened exits 1.
TEST(CliTest, WrongUsageAndMissingFiles) {
  int status = 0;
  Lines({CliProgram()}, &status);
  EXPECT_EQ(status, 2);
  Lines({CliProgram(), "info", "/nonexistent/x.dbf"}, &status);
  EXPECT_EQ(status, 1);
  Lines({CliProgram(), "lock", "x.dbf", "--file"}, &status);
  EXPECT_EQ(status, 2);
}

TEST(CliTest, VersionAndHelp) {
  int status = -1;
  EXPECT_EQ(Lines({CliProgram(), "--version"}, &status),
            std::vector<std::string>{std::string("qxdbf ") + VELTRIX_VERSION});
  EXPECT_EQ(status, 0);
  const auto help = Lines({CliProgram(), "--help"}, &status);
  EXPECT_EQ(status, 0);
  ASSERT_FALSE(help.empty());
  EXPECT_EQ(help[0], "usage: qxdbf --version | --help");
  // Each command must appear on some help line as "qxdbf <command> ".
  for (const char* command : {"info", "dump", "eval", "append", "set", "delete", "recall", "lock"}) {
    const bool listed = std::any_of(help.begin(), help.end(), [&](const std::string& l) {
      return l.find(std::string("qxdbf ") + command + " ") != std::string::npos;
    });
    EXPECT_TRUE(listed) << command;
  }
}

}  // namespace
