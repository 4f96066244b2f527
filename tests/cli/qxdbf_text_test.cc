// qxdbf as a person at a terminal uses it: UTF-8 values converted to and
// from the table's code page, values that dump prints taken back by set,
// the lock wait, the system's reasons in errors and the header's date.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

#include "dbf/smart_dbf.h"
#include "test_util.h"

namespace {

using qxdbf_test::BuildTable;
using qxdbf_test::ChildProcess;
using qxdbf_test::CliProgram;
using qxdbf_test::ReadAll;
using qxdbf_test::TempDir;
using qxdbf_test::WriteAll;

struct Result {
  int status;
  std::vector<std::string> lines;  // standard output and error together
};

// Puts every argument in single quotes and adds 2>&1, so the lines hold output and error in the
// order printed; lines are read until ReadLine gives an empty string, and only then is the exit
// status taken.
Result RunTool(std::vector<std::string> argv) {
  std::string command;
  for (const auto& arg : argv) command += "'" + arg + "' ";
  ChildProcess child({"/bin/sh", "-c", command + "2>&1"});
  Result result{0, {}};
  for (std::string line = child.ReadLine(); !line.empty(); line = child.ReadLine())
    result.lines.push_back(line);
  result.status = child.Wait();
  return result;
}

// NOME C(10), QUANT N(6,2): 1 + 10 + 6 bytes a record after a 97-byte header.
std::string MakeTable(const TempDir& dir) {
  const std::string path = dir.File("t.dbf");
  WriteAll(path, BuildTable({{"NOME", 'C', 10}, {"QUANT", 'N', 6, 2}}, {}));
  return path;
}

// Skips each record's first byte, the deletion flag: record n starts at 97 + (n - 1) * 17, so
// record 1's text is bytes 98 to 113, NOME then QUANT.
std::string RecordText(const std::string& path, int recno) {
  const auto bytes = ReadAll(path);
  return std::string(bytes.begin() + 97 + (recno - 1) * 17 + 1, bytes.begin() + 97 + recno * 17);
}

// The same append, dump and set run with the default code page and with --oem; the stored bytes
// differ while dump shows the same UTF-8 text.
TEST(CliTextTest, TerminalTextMeetsTheTablesCodePage) {
  struct Case {
    std::vector<std::string> options;
    std::string stored;
  };
  const Case cases[] = {{{}, "A\xC7\xC3O"}, {{"--oem"}, "A\x80\xC7O"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options.empty() ? "1252" : "850");
    TempDir dir;
    const std::string path = MakeTable(dir);
    std::vector<std::string> append = {CliProgram(), "append", path, "NOME=AÇÃO", "QUANT=1.5"};
    append.insert(append.end(), c.options.begin(), c.options.end());
    // append prints the new record's number, 1 on an empty table.
    EXPECT_EQ(RunTool(append).lines, std::vector<std::string>{"1"});
    EXPECT_EQ(RecordText(path, 1).substr(0, 4), c.stored);
    std::vector<std::string> dump = {CliProgram(), "dump", path};
    dump.insert(dump.end(), c.options.begin(), c.options.end());
    EXPECT_EQ(RunTool(dump).lines, (std::vector<std::string>{"NOME,QUANT", "AÇÃO,1.50"}));
    dump.push_back("--raw");
    // --raw is checked only in the default case, where the stored bytes come out unconverted.
    if (c.options.empty()) {
      EXPECT_EQ(RunTool(dump).lines[1], "A\xC7\xC3O,1.50");  // the stored bytes as they are
    }
    std::vector<std::string> set = {CliProgram(), "set", path, "1", "NOME=ÇÃ"};
    set.insert(set.end(), c.options.begin(), c.options.end());
    EXPECT_EQ(RunTool(set).status, 0);
    // "ÇÃ" stores two bytes and a space pad, the same two as bytes 1 and 2 of "AÇÃO", so either
    // case reuses them.
    EXPECT_EQ(RecordText(path, 1).substr(0, 3), c.stored.substr(1, 2) + " ");
  }
}

// Without --oem or --raw the tool takes the code page that the header's
// code-page byte (offset 29) names: values go in and come out in it.
TEST(CliTextTest, TheHeadersCodePageByteChoosesTheConversion) {
  struct Case {
    uint8_t byte;
    const char* text;    // as the terminal shows it
    std::string stored;  // as the table keeps it
  };
  const Case cases[] = {
      {0x02, "AÇÃO", "A\x80\xC7O"},           // code page 850
      {0x57, "AÇÃO", "A\xC7\xC3O"},           // Windows-1252
      {0xC9, "ДОМ", "\xC4\xCE\xCC"},          // Windows-1251
      {0x7A, "名称", "\xC3\xFB\xB3\xC6"},     // GBK, two bytes a character
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.byte);
    TempDir dir;
    const std::string path = dir.File("t.dbf");
    auto bytes = BuildTable({{"NOME", 'C', 10}, {"QUANT", 'N', 6, 2}}, {});
    // Byte 29 is patched before any run, so it alone chooses the code page; GBK keeps "名称" in four
    // bytes.
    bytes[29] = c.byte;
    WriteAll(path, bytes);
    EXPECT_EQ(RunTool({CliProgram(), "append", path, std::string("NOME=") + c.text}).lines,
              std::vector<std::string>{"1"});
    EXPECT_EQ(RecordText(path, 1).substr(0, c.stored.size()), c.stored);
    // QUANT was never given, so the row ends with an empty field after the comma.
    EXPECT_EQ(RunTool({CliProgram(), "dump", path}).lines[1], std::string(c.text) + ",");
  }
}

// Every refused set must leave the file byte for byte as it was; the last case shows the width
// counts characters in the code page, not UTF-8 bytes.
TEST(CliTextTest, RefusedValuesLeaveTheTableAlone) {
  TempDir dir;
  const std::string path = MakeTable(dir);
  ASSERT_EQ(RunTool({CliProgram(), "append", path, "NOME=A"}).status, 0);
  const auto before = ReadAll(path);
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"NOME=A€", "--oem"}, "qxdbf: the value \"A€\" of field NOME holds \"€\", which code page 850 cannot hold"},
      {{"NOME=Ωmega"}, "qxdbf: the value \"Ωmega\" of field NOME holds \"Ω\", which code page 1252 cannot hold"},
      {{"NOME=\xC7\xC3"}, "qxdbf: the value \"\xC7\xC3\" of field NOME is not UTF-8 text"},
      {{"NOME=ABCDEFGHIJK"}, "qxdbf: the value \"ABCDEFGHIJK\" of field NOME is longer than its 10 characters"},
      {{"NOME=ÇÇÇÇÇÇÇÇÇÇ"}, ""},  // ten characters in twenty UTF-8 bytes fit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    std::vector<std::string> argv = {CliProgram(), "set", path, "1"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const Result result = RunTool(argv);
    if (c.message.empty()) {
      EXPECT_EQ(result.status, 0);
      continue;
    }
    // A refusal exits 1 with its message as the only line.
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.lines, std::vector<std::string>{c.message});
    EXPECT_EQ(ReadAll(path), before);
  }
}

// Builds a Visual FoxPro table with one field of each type, appends a full and a blank record,
// then sets each dumped row into the other record; a second dump equal to the first with rows
// swapped shows every printed value is taken back unchanged.
TEST(CliTextTest, EveryValueDumpPrintsIsTakenBack) {
  TempDir dir;
  const std::string path = dir.File("vfp.dbf");
  {
    qxdbf::TQxSmartDBF table;
    table.SetDBFFileName(path);
    table.SetDbfVersion(qxdbf::xVisualFoxPro);
    auto& defs = table.DBFFieldDefs();
    defs.Add("NOME", 'C', 12);
    defs.Add("QUANT", 'N', 9, 3);
    defs.Add("DATA", 'D', 8);
    defs.Add("ATIVO", 'L', 1);
    defs.Add("CONTA", 'I', 4);
    defs.Add("HORA", 'T', 8);
    defs.Add("PRECO", 'Y', 8);
    defs.Add("PESO", 'B', 8, 2);
    defs.Add("NOTA", 'M', 4);
    table.CreateTable();
  }
  ASSERT_EQ(RunTool({CliProgram(), "append", path, "NOME=Pão, \"fino\"", "QUANT=-12.125", "DATA=2024-02-29",
                 "ATIVO=T", "CONTA=-7", "HORA=2026-12-12 23:59:58", "PRECO=1234.5678", "PESO=0.25",
                 "NOTA=2a000000"})
                .status,
            0);
  ASSERT_EQ(RunTool({CliProgram(), "append", path, "--blank"}).status, 0);  // every field empty
  const Result first = RunTool({CliProgram(), "dump", path});
  ASSERT_EQ(first.status, 0);
  ASSERT_EQ(first.lines.size(), 3u);
  // The comma and quotes in NOME make dump quote the value and double the inner quotes.
  EXPECT_EQ(first.lines[1], "\"Pão, \"\"fino\"\"\",-12.125,2024-02-29,T,-7,2026-12-12 23:59:58,1234.5678,0.25,2a000000");
  // Each row set back field by field, into the other record, leaves the
  // dump as it was with the rows swapped.
  const std::vector<std::string> names = {"NOME", "QUANT", "DATA", "ATIVO", "CONTA", "HORA", "PRECO", "PESO", "NOTA"};
  const std::vector<std::vector<std::string>> rows = {
      {"Pão, \"fino\"", "-12.125", "2024-02-29", "T", "-7", "2026-12-12 23:59:58", "1234.5678", "0.25", "2a000000"},
      {"", "", "", "", "0", "", "0", "0", ""}};
  // The blank record prints CONTA, PRECO and PESO as 0 and every other field empty.
  EXPECT_EQ(first.lines[2], ",,,,0,,0,0,");
  for (int r = 0; r < 2; ++r) {
    // Row 0 goes into record 2 and row 1 into record 1.
    std::vector<std::string> argv = {CliProgram(), "set", path, std::to_string(2 - r)};
    for (size_t f = 0; f < names.size(); ++f) argv.push_back(names[f] + "=" + rows[r][f]);
    const Result set = RunTool(argv);
    EXPECT_EQ(set.status, 0) << (set.lines.empty() ? "" : set.lines[0]);
  }
  const Result second = RunTool({CliProgram(), "dump", path});
  ASSERT_EQ(second.lines.size(), 3u);
  EXPECT_EQ(second.lines[1], first.lines[2]);
  EXPECT_EQ(second.lines[2], first.lines[1]);
}

TEST(CliTextTest, MemoBlockNumbersInDigitsStayDigits) {
  // Older tables keep the memo pointer as right-aligned digits: dump shows
  // the number and set takes it, or the bytes in hexadecimal.
  TempDir dir;
  const std::string path = dir.File("m.dbf");
  // "   1" fills ID and "         7" holds memo block 7 as right-aligned digits; record 2's TEXTO
  // is all spaces and dumps empty.
  WriteAll(path, BuildTable({{"ID", 'N', 3}, {"TEXTO", 'M', 10}}, {"   1         7", "   2          "}));
  EXPECT_EQ(RunTool({CliProgram(), "dump", path}).lines, (std::vector<std::string>{"ID,TEXTO", "1,7", "2,"}));
  EXPECT_EQ(RunTool({CliProgram(), "set", path, "2", "TEXTO=12"}).status, 0);
  // Twenty hexadecimal digits set all ten bytes, and dump prints them back in the same
  // hexadecimal.
  EXPECT_EQ(RunTool({CliProgram(), "set", path, "1", "TEXTO=2020202020202020200a"}).status, 0);
  EXPECT_EQ(RunTool({CliProgram(), "dump", path}).lines,
            (std::vector<std::string>{"ID,TEXTO", "1,2020202020202020200a", "2,12"}));
  // Eleven decimal digits fit neither form, so set exits 1.
  const Result refused = RunTool({CliProgram(), "set", path, "2", "TEXTO=12345678901"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.lines, std::vector<std::string>{"qxdbf: the value \"12345678901\" of field TEXTO is not 20 "
                                                    "hexadecimal digits nor up to 10 decimal ones"});
}

TEST(CliTextTest, WritesWaitForALockAsLongAsAsked) {
  TempDir dir;
  const std::string path = MakeTable(dir);
  ASSERT_EQ(RunTool({CliProgram(), "append", path, "NOME=A"}).status, 0);
  // The holder prints "locked" once it has record 1, so reading that line first makes sure the
  // lock is held before the write tries.
  ChildProcess holder({CliProgram(), "lock", path, "--record", "1", "--seconds", "1"});
  ASSERT_EQ(holder.ReadLine(), "locked");
  const Result refused = RunTool({CliProgram(), "set", path, "1", "NOME=B", "--wait", "0.05"});
  // A 0.05-second wait runs out while the lock is held: exit 3 with the engine's lock message.
  EXPECT_EQ(refused.status, 3);
  EXPECT_EQ(refused.lines, std::vector<std::string>{"qxdbf: Can not lock DBF record."});
  // Waiting longer than the holder keeps the lock lets the change through.
  EXPECT_EQ(RunTool({CliProgram(), "delete", path, "1", "--wait", "30"}).status, 0);
  EXPECT_EQ(holder.Wait(), 0);
  // Byte 97 is record 1's deletion flag, '*' once the delete has gone through.
  EXPECT_EQ(ReadAll(path)[97], '*');
  // A --wait that is not a number is a usage error, status 2.
  EXPECT_EQ(RunTool({CliProgram(), "set", path, "1", "--wait", "x"}).status, 2);
}

TEST(CliTextTest, ErrorsNameTheSystemsReason) {
  TempDir dir;
  const std::string missing = dir.File("missing.dbf");
  // set also gets a record number and a value, so only the open can fail for each command.
  for (const std::string command : {"info", "dump", "set"}) {
    SCOPED_TRACE(command);
    std::vector<std::string> argv = {CliProgram(), command, missing};
    if (command == "set") argv.insert(argv.end(), {"1", "NOME=A"});
    EXPECT_EQ(RunTool(argv).lines, std::vector<std::string>{"qxdbf: Open error \"" +
                                                        missing + "\": No such file or directory"});
  }
  // A directory given as the table is reported with the system's reason.
  EXPECT_EQ(RunTool({CliProgram(), "dump", dir.path()}).lines,
            std::vector<std::string>{"qxdbf: Open error \"" + dir.path() + "\": Is a directory"});
  // --verbose keeps the engine's wording, with the method that failed.
  EXPECT_EQ(RunTool({CliProgram(), "dump", missing, "--verbose"}).lines,
            std::vector<std::string>{"qxdbf: TQxSmartDBF.InternalOpen: Open error \"" + missing +
                                     "\": No such file or directory"});
}

TEST(CliTextTest, InfoReadsTheDateOfLastUpdate) {
  TempDir dir;
  const std::string path = MakeTable(dir);
  struct Case {
    uint8_t year;
    std::string shown;
  };
  // Header bytes 1 to 3 hold year, month and day; the cases put years 26 and 79 in the 2000s, 99
  // in the 1900s, and 126 counted from 1900.
  for (const Case& c : {Case{26, "2026-03-09"}, Case{126, "2026-03-09"}, Case{99, "1999-03-09"}, Case{79, "2079-03-09"}}) {
    auto bytes = ReadAll(path);
    bytes[1] = c.year;
    bytes[2] = 3;
    bytes[3] = 9;
    WriteAll(path, bytes);
    const auto lines = RunTool({CliProgram(), "info", path}).lines;
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Last update:    " + c.shown), lines.end()) << c.shown;
  }
  // An append dates the table today.
  ASSERT_EQ(RunTool({CliProgram(), "append", path, "NOME=A"}).status, 0);
  // The expected line is built from today's local date, the date an append writes into the header.
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char today[32];
  std::strftime(today, sizeof(today), "Last update:    %Y-%m-%d", &local);
  const auto lines = RunTool({CliProgram(), "info", path}).lines;
  EXPECT_NE(std::find(lines.begin(), lines.end(), today), lines.end());
}

}  // namespace
