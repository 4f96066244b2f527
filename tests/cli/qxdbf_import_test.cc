// qxdbf import: what dump writes comes back byte for byte, and a bad row
// is refused whole, named by line and field.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_util.h"
#include "tool_run.h"

namespace {

using qxdbf_cli_test::ReadText;
using qxdbf_cli_test::RunQxdbf;
using qxdbf_cli_test::ToolRun;
using qxdbf_cli_test::WriteText;
using qxdbf_test::ReadAll;
using qxdbf_test::TempDir;

// The records of a table file: what follows its header.
std::vector<uint8_t> Records(const std::string& path) {
  const std::vector<uint8_t> bytes = ReadAll(path);
  // Bytes 8 and 9 of a dBase header hold the header length, low byte first. Everything from that
  // offset to the end of the file is the records and any end marker.
  const size_t header = bytes[8] | (bytes[9] << 8);
  return std::vector<uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(header), bytes.end());
}

// ASSERT inside a helper only leaves the helper, so the test goes on after a failed step. The
// message shown is the tool's standard error.
void Ok(const TempDir& dir, const std::vector<std::string>& args) {
  const ToolRun run = RunQxdbf(dir, args);
  ASSERT_EQ(run.status, 0) << run.err;
}

TEST(QxdbfImport, DumpThenImportGivesTheSameRecords) {
  struct Case {
    std::string version, codepage, format;
  };
  const Case cases[] = {{"dbase3", "1252", "csv"}, {"dbase3", "850", "tsv"},  {"foxpro", "850", "csv"},
                        {"dbase4", "1252", "tsv"}, {"foxpro", "1252", "jsonl"}, {"dbase3", "850", "json"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version + " " + c.codepage + " " + c.format);
    TempDir dir;
    const std::string from = dir.File("from.dbf"), to = dir.File("to.dbf"), data = dir.File("data." + c.format);
    Ok(dir, {"create", from, "--fields", "CODIGO C 6, NOME C 20, PRECO N 12 2, DATA D, ATIVO L, OBS M", "--version",
              c.version, "--codepage", c.codepage});
    // These values put commas, quotes, newlines, tabs and non-ASCII text into every output format,
    // so quoting and escaping must round-trip.
    Ok(dir, {"append", from, "CODIGO=1", "NOME=Pão, \"fino\"", "PRECO=-1.5", "DATA=2024-02-29", "ATIVO=T",
              "OBS=linha 1\nlinha 2, \"ç\"\tfim"});
    Ok(dir, {"append", from, "--blank"});
    Ok(dir, {"append", from, "CODIGO=3", "NOME=a\tb\\c ÇÃ", "ATIVO=F", "PRECO=0.01"});
    // Record 2 is the blank one. Dumping with --deleted carries its deletion flag, and the import
    // restores it, which is why three records are stored.
    Ok(dir, {"delete", from, "2"});
    // --like gives the target the same field layout, so the record bytes can be compared one for
    // one.
    Ok(dir, {"create", to, "--like", from});

    const ToolRun dump = RunQxdbf(dir, {"dump", from, "--deleted", "--format", c.format});
    ASSERT_EQ(dump.status, 0) << dump.err;
    WriteText(data, dump.out);
    const ToolRun import = RunQxdbf(dir, {"import", to, data});
    EXPECT_EQ(import.status, 0) << import.err;
    EXPECT_EQ(import.err, "qxdbf: 3 records stored\n");
    // Only the records are compared. The headers of the two files are not.
    EXPECT_EQ(Records(to), Records(from));
    EXPECT_EQ(RunQxdbf(dir, {"dump", to, "--deleted", "--format", c.format}).out, dump.out);
  }
}

TEST(QxdbfImport, BadRowsAreNamedByLineAndField) {
  TempDir dir;
  const std::string table = dir.File("t.dbf"), data = dir.File("in.csv");
  Ok(dir, {"create", table, "--fields", "NOME C 5, PRECO N 6 2, DATA D"});
  WriteText(data,
            "NOME,PRECO,DATA\n"
            "A,1.5,2024-01-31\n"
            "TOOLONG,1,\n"
            "B,abc,\n"
            "\"C\nD\",1,2024-02-30\n"
            "E,2\n"
            "F,3,2024-12-01\n");
  const std::string bad_rows =
      "qxdbf: line 3, field NOME: the value \"TOOLONG\" of field NOME is longer than its 5 characters\n"
      "qxdbf: line 4, field PRECO: 'abc' is not a valid floating point value for field 'PRECO'\n"
      "qxdbf: line 5, field DATA: the value \"2024-02-30\" of field DATA is a day that does not exist\n"
      "qxdbf: line 7: 2 cells where the header names 3\n";

  // Checked without writing: every bad row named, nothing stored.
  const std::vector<uint8_t> empty = ReadAll(table);
  ToolRun run = RunQxdbf(dir, {"import", table, data, "--dry-run"});
  EXPECT_EQ(run.status, 1);
  // The dry run reads every row, reports every bad one, and counts the 2 good rows without writing
  // them.
  EXPECT_EQ(run.err, bad_rows + "qxdbf: 2 records would be stored, 4 rows refused\n");
  EXPECT_EQ(ReadAll(table), empty);

  // By default the first bad row stops the import; the rows before it stay.
  run = RunQxdbf(dir, {"import", table, data});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, bad_rows.substr(0, bad_rows.find('\n') + 1) +
                         "qxdbf: 1 record stored, 1 row refused (the import stopped there)\n");
  EXPECT_EQ(RunQxdbf(dir, {"dump", table}).out, "NOME,PRECO,DATA\nA,1.50,2024-01-31\n");

  // --keep-going skips each bad row.
  run = RunQxdbf(dir, {"import", table, data, "--keep-going", "--exclusive"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, bad_rows + "qxdbf: 2 records stored, 4 rows refused\n");
  // A comes twice because the stopped import above had already stored it once. --keep-going then
  // adds A again and F.
  EXPECT_EQ(RunQxdbf(dir, {"dump", table}).out,
            "NOME,PRECO,DATA\nA,1.50,2024-01-31\nA,1.50,2024-01-31\nF,3.00,2024-12-01\n");

  // A header naming no field refuses the whole file.
  WriteText(data, "NOME,PRECIO\nA,1\n");
  run = RunQxdbf(dir, {"import", table, data});
  EXPECT_EQ(run.status, 1);
  // A header cell that names no field refuses the file before any row, and the message suggests
  // the nearest field name.
  EXPECT_EQ(run.err, "qxdbf: line 1: the table has no field PRECIO; did you mean PRECO?\n");
  // JSON: a later object may leave keys out, but name no other.
  run = RunQxdbf(dir, {"import", table, "-", "--format", "jsonl"},
                 "{\"NOME\":\"G\",\"PRECO\":7}\n{\"PRECO\":null}\n{\"NOME\":\"H\",\"DATA\":\"2024-01-01\"}\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "qxdbf: 2 records stored\nqxdbf: line 3: \"DATA\" is not a key of the first record\n");
  // The first two records are still the A rows from the CSV imports. The JSON rows were added
  // after them.
  EXPECT_EQ(RunQxdbf(dir, {"dump", table, "--limit", "2", "--format", "jsonl", "--fields", "NOME,PRECO"}).out,
            "{\"NOME\":\"A\",\"PRECO\":1.50}\n{\"NOME\":\"A\",\"PRECO\":1.50}\n");
  // Standard input, and a quote never closed.
  run = RunQxdbf(dir, {"import", table, "-"}, "NOME\n\"X\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "qxdbf: 0 records stored\nqxdbf: line 2: a quote is never closed\n");
}

}  // namespace
