// qxdbf check on tables damaged each way a table is damaged in the field,
// built here byte by byte, and on the fixtures another program wrote.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "dbf/smart_dbf.h"
#include "test_util.h"

namespace {

namespace fs = std::filesystem;
using qxdbf_test::RawField;
using Bytes = std::vector<uint8_t>;

// Four fields make each record 1 + 4 + 6 + 8 + 1 = 20 bytes, which is kRecordLength, and a header
// of 32 bytes plus one 32-byte descriptor per field plus the 0x0D terminator, 161 bytes, which is
// kHeaderLength.
const std::vector<RawField> kFields = {{"CODIGO", 'C', 4}, {"PRECO", 'N', 6, 2}, {"DATA", 'D', 8}, {"ATIVO", 'L', 1}};
// Each string is a whole raw record whose first character is the deletion flag; the third is
// deleted and has a blank date and a "?" logical, and AWholeTableIsClean shows check accepts both.
const std::vector<std::string> kRecords = {" A001  1.5020240131T", " A002 12.0020231231F", "*A003  0.25        ?"};
constexpr int kHeaderLength = 32 * 4 + 33;
constexpr int kRecordLength = 20;

// Puts "check" before the arguments and runs the command-line tool, returning its output lines and
// setting `status` to its exit code.
std::vector<std::string> Check(const std::vector<std::string>& args, int& status) {
  std::vector<std::string> all = {"check"};
  all.insert(all.end(), args.begin(), args.end());
  return qxdbf_test::CliOutput(all, status);
}

// Matches by substring, so a finding is found whatever line it sits on and whatever else check
// reports.
bool Names(const std::vector<std::string>& lines, const std::string& text) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

// Writes the header's last-update date in bytes 1 to 3, the year as an offset from 1900, so 2150
// is stored as 250 and still fits a byte.
void PutDate(Bytes& b, int year, int month, int day) {
  b[1] = static_cast<uint8_t>(year - 1900);
  b[2] = static_cast<uint8_t>(month);
  b[3] = static_cast<uint8_t>(day);
}

TEST(QxdbfCheck, AWholeTableIsClean) {
  qxdbf_test::TempDir dir;
  const std::string path = dir.File("t.dbf");
  qxdbf_test::WriteAll(path, qxdbf_test::BuildTable(kFields, kRecords));
  int status = -1;
  EXPECT_EQ(Check({path}, status), std::vector<std::string>{});
  EXPECT_EQ(status, 0);
}

// Tables this engine creates and fills, in each format it writes, are
// clean: check holds them to what their writers do.
TEST(QxdbfCheck, TablesOfEveryFormatTheEngineWritesAreClean) {
  // Each format is created through the engine rather than built byte by byte, so check's rules
  // must agree with what the engine itself writes.
  for (const qxdbf::xBaseVersion version :
       {qxdbf::xBaseIII, qxdbf::xBaseIV, qxdbf::xBaseVII, qxdbf::xFoxPro, qxdbf::xVisualFoxPro}) {
    SCOPED_TRACE(qxdbf::VersionName(version));
    qxdbf_test::TempDir dir;
    const std::string path = dir.File("t.dbf");
    {
      qxdbf::TQxSmartDBF table;
      table.SetDBFFileName(path);
      table.SetDbfVersion(version);
      table.DBFFieldDefs().Add("CODIGO", 'C', 6);
      table.DBFFieldDefs().Add("PRECO", 'N', 8, 2);
      table.DBFFieldDefs().Add("DATA", 'D', 8);
      table.DBFFieldDefs().Add("ATIVO", 'L', 1);
      // The memo column is 4 bytes wide in Visual FoxPro tables and 10 in the others.
      table.DBFFieldDefs().Add("TEXTO", 'M', version == qxdbf::xVisualFoxPro ? 4 : 10);
      table.CreateTable();
    }
    int status = -1;
    EXPECT_EQ(Check({path}, status), std::vector<std::string>{});
    // A full record, then one with a single field set, then a deletion: the table must stay clean
    // after each kind of change.
    qxdbf_test::CliOutput({"append", path, "CODIGO=A1", "PRECO=1.50", "DATA=2024-01-31", "ATIVO=T", "TEXTO=memo"},
                          status);
    ASSERT_EQ(status, 0);
    qxdbf_test::CliOutput({"append", path, "CODIGO=A2"}, status);
    qxdbf_test::CliOutput({"delete", path, "1"}, status);
    EXPECT_EQ(Check({path}, status), std::vector<std::string>{});
    EXPECT_EQ(status, 0);
  }
}

// Each damage, made on a whole table, and the line that names it.
TEST(QxdbfCheck, NamesEachDamage) {
  struct Case {
    std::string name;
    std::function<Bytes()> make;
    std::string finding;
  };
  // Each case overrides one argument and leaves the others at their defaults, so each table
  // carries just one damage.
  auto table = [](std::vector<std::string> records = kRecords, bool marker = true, int header = -1, int length = -1,
                  uint32_t count = 0xFFFFFFFF) {
    return qxdbf_test::BuildTable(kFields, records, 0x03, marker, header, length, count);
  };
  auto with_record = [&](int i, const std::string& r) {
    std::vector<std::string> records = kRecords;
    records[static_cast<size_t>(i)] = r;
    return table(records);
  };
  const std::vector<Case> cases = {
      {"stale count", [&] { return table(kRecords, true, -1, -1, 7); },
       "t.dbf: the header counts 7 records, the file holds 3"},
      {"partial record",
       [&] {
         // Without the marker, the four bytes " A00" sit where a fourth 20-byte record would
         // start, so they are reported as a partial record.
         Bytes b = table(kRecords, false);
         for (char c : std::string(" A00")) b.push_back(static_cast<uint8_t>(c));
         return b;
       },
       "t.dbf: a partial record of 4 bytes follows record 3"},
      {"partial record before the marker",
       [&] {
         // The 0x1A after the stray blank is not counted in the partial record: the finding gives
         // 1 byte, not 2.
         Bytes b = table(kRecords, false);
         b.push_back(' ');
         b.push_back(0x1A);
         return b;
       },
       "t.dbf: a partial record of 1 bytes follows record 3"},
      {"marker followed by bytes",
       [&] {
         // The marker is in place, and the two bytes after it are reported apart from any partial
         // record.
         Bytes b = table();
         b.push_back('x');
         b.push_back('y');
         return b;
       },
       "t.dbf: the 0x1A after record 3 is followed by 2 more bytes"},
      {"no marker", [&] { return table(kRecords, false); },
       "t.dbf: the 0x1A end-of-file marker is missing after record 3"},
      {"header length past the descriptors", [&] { return table(kRecords, true, kHeaderLength + 3); },
       "t.dbf: the header length is 164, the descriptors end at 161"},
      {"header length inside the descriptors", [&] { return table(kRecords, true, kHeaderLength - 40); },
       "t.dbf: the header length ends inside the field descriptors"},
      {"record length past the fields",
       [&] {
         // Each record gains two blanks so the records fill the declared 22 bytes, and the only
         // damage is the length the fields do not use.
         std::vector<std::string> records = kRecords;
         for (auto& r : records) r += "  ";
         return table(records, true, -1, kRecordLength + 2);
       },
       "t.dbf: the record length is 22, the deletion flag and the fields take 20"},
      {"fields past the record length", [&] { return table(kRecords, true, -1, kRecordLength - 1); },
       "t.dbf: the fields are wider than the record length"},
      {"terminator",
       [&] {
         Bytes b = table();
         // Offset 160 is the last header byte, where the descriptors' 0x0D terminator belongs.
         b[kHeaderLength - 1] = 0x0A;
         return b;
       },
       "t.dbf: the field descriptors end with 0x0A at offset 160, not with 0x0D"},
      {"deletion flag", [&] { return with_record(1, "XA002 12.0020231231F"); },
       "t.dbf, record 2: the deletion flag is \"X\", neither a blank nor \"*\""},
      {"number", [&] { return with_record(0, " A001 1x.5020240131T"); },
       "t.dbf, record 1, PRECO: the value \" 1x.50\" does not read as a N field"},
      {"date", [&] { return with_record(1, " A002 12.0020230230F"); },
       "t.dbf, record 2, DATA: the value \"20230230\" does not read as a D field"},
      {"logical", [&] { return with_record(2, "*A003  0.25        Z"); },
       "t.dbf, record 3, ATIVO: the value \"Z\" does not read as a L field"},
      {"month 0",
       [&] {
         Bytes b = table();
         PutDate(b, 2024, 0, 5);
         return b;
       },
       "t.dbf: the date of last update 2024-0-5 is no date"},
      {"future date",
       [&] {
         Bytes b = table();
         PutDate(b, 2150, 1, 1);
         return b;
       },
       "t.dbf: the date of last update 2150-1-1 lies in the future"},
  };
  // One path serves every case; each case overwrites the file before check runs.
  qxdbf_test::TempDir dir;
  const std::string path = dir.File("t.dbf");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qxdbf_test::WriteAll(path, c.make());
    int status = -1;
    const auto lines = Check({path}, status);
    EXPECT_EQ(status, 1);
    // Findings begin with the full path as it was passed, so the expected text gets the folder put
    // in front of it.
    EXPECT_TRUE(Names(lines, dir.path() + "/" + c.finding)) << ::testing::PrintToString(lines);
  }
}

// The header claims 4 records against 3, and record 1 holds a bad PRECO value.
TEST(QxdbfCheck, JsonLinesCarryFileRecordAndField) {
  qxdbf_test::TempDir dir;
  const std::string path = dir.File("t.dbf");
  std::vector<std::string> records = kRecords;
  records[0] = " A001 1x.5020240131T";
  qxdbf_test::WriteAll(path, qxdbf_test::BuildTable(kFields, records, 0x03, true, -1, -1, 4));
  int status = -1;
  const auto lines = Check({path, "--json"}, status);
  EXPECT_EQ(status, 1);
  // A finding about the whole file has record 0 and an empty field; record findings count from 1
  // and name the field.
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "{\"file\":\"" + path + "\",\"record\":0,\"field\":\"\",\"finding\":\"the header counts 4 "
                       "records, the file holds 3\"}",
                       "{\"file\":\"" + path + "\",\"record\":1,\"field\":\"PRECO\",\"finding\":\"the value \\\" "
                       "1x.50\\\" does not read as a N field\"}"}));
}

// Status 2 is kept for files check cannot read as a table: one that does not exist, and one of 10
// bytes, shorter than the 32-byte header.
TEST(QxdbfCheck, AFileThatIsNoTableIsStatus2) {
  qxdbf_test::TempDir dir;
  int status = -1;
  Check({dir.File("missing.dbf")}, status);
  EXPECT_EQ(status, 2);
  qxdbf_test::WriteAll(dir.File("short.dbf"), Bytes(10, 3));
  Check({dir.File("short.dbf")}, status);
  EXPECT_EQ(status, 2);
}

// Every .ntx index in the fixture folder is checked against produtos.dbf in one run.
TEST(QxdbfCheck, FixturesAreClean) {
  const std::string ntx = VELTRIX_NTX_FIXTURES;
  std::vector<std::string> args = {ntx + "/produtos.dbf", "--index"};
  for (const auto& entry : fs::directory_iterator(ntx))
    if (entry.path().extension() == ".ntx") args.push_back(entry.path().string());
  int status = -1;
  EXPECT_EQ(Check(args, status), std::vector<std::string>{});
  EXPECT_EQ(status, 0);
  for (const char* memo : {"notas_dbt.dbf", "notas_fpt.dbf"}) {
    EXPECT_EQ(Check({std::string(VELTRIX_MEMO_FIXTURES) + "/" + memo}, status), std::vector<std::string>{}) << memo;
    EXPECT_EQ(status, 0) << memo;
  }
}

// Memo pointers: past the end of the memo file, into its header.
TEST(QxdbfCheck, NamesMemoPointersThatNameNoMemo) {
  qxdbf_test::TempDir dir;
  for (const char* name : {"notas_dbt", "notas_fpt"}) {
    SCOPED_TRACE(name);
    const std::string table = dir.File(std::string(name) + ".dbf");
    const std::string memo = std::string(name) == "notas_dbt" ? "dbt" : "fpt";
    fs::copy_file(std::string(VELTRIX_MEMO_FIXTURES) + "/" + name + ".dbf", table);
    fs::copy_file(std::string(VELTRIX_MEMO_FIXTURES) + "/" + name + "." + memo,
                  dir.File(std::string(name) + "." + memo));
    qxdbf::DbfFile file;
    qxdbf_test::OpenDbfFile(file, table);
    file.ReadFieldDescriptors();
    const auto& texto = file.FieldDefs()[1];
    ASSERT_EQ(texto.Name(), "TEXTO");
    // Byte offset of record 2's TEXTO field in the file: past the header and one whole record;
    // rec5 skips four records the same way.
    const int64_t rec2 = file.HeaderLength() + file.RecordLength() + texto.Offset();
    const int64_t rec5 = file.HeaderLength() + 4 * file.RecordLength() + texto.Offset();
    // The file is closed before its bytes are read and rewritten on disk.
    file.Proxy().Close();
    Bytes bytes = qxdbf_test::ReadAll(table);
    // Ten digits in a dBase III table, 32 bits in this FoxPro one.
    auto put = [&](int64_t at, uint32_t where) {
      std::string text = std::to_string(where);
      if (texto.Width() == 4)
        text = {static_cast<char>(where & 0xFF), static_cast<char>((where >> 8) & 0xFF),
                static_cast<char>((where >> 16) & 0xFF), static_cast<char>(where >> 24)};
      else
        text.insert(0, static_cast<size_t>(texto.Width()) - text.size(), ' ');
      std::copy(text.begin(), text.end(), bytes.begin() + at);
    };
    put(rec2, 999999);
    put(rec5, 1);
    qxdbf_test::WriteAll(table, bytes);
    int status = -1;
    const auto lines = Check({table}, status);
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(Names(lines, ", record 2, TEXTO: memo pointer 999999 lies past the end of the memo file"))
        << ::testing::PrintToString(lines);
    // Only the fpt table is expected to report pointer 1 as falling into the memo header.
    if (memo == "fpt") {
      EXPECT_TRUE(Names(lines, ", record 5, TEXTO: memo pointer 1 points into the memo file's header"))
          << ::testing::PrintToString(lines);
    }
  }
}

// An index against a table that lost a record and gained one it was not
// told of.
TEST(QxdbfCheck, NamesIndexEntriesForMissingRecordsAndRecordsWithoutEntries) {
  qxdbf_test::TempDir dir;
  const std::string table = dir.File("produtos.dbf"), index = dir.File("codigo.ntx");
  fs::copy_file(std::string(VELTRIX_NTX_FIXTURES) + "/produtos.dbf", table);
  fs::copy_file(std::string(VELTRIX_NTX_FIXTURES) + "/codigo.ntx", index);
  int status = -1;
  // The record is appended without the index being told, so the table holds 3001 records while the
  // index keeps 3000 entries.
  qxdbf_test::CliOutput({"append", table, "CODIGO=ZZZ999"}, status);
  ASSERT_EQ(status, 0);
  auto lines = Check({table, "--index", index}, status);
  EXPECT_EQ(status, 1);
  EXPECT_TRUE(Names(lines, index + ", record 3001: the record has no entry in the index"))
      << ::testing::PrintToString(lines);
  // Both the per-record finding and the index engine's own count mismatch are expected in the
  // output.
  EXPECT_TRUE(Names(lines, index + ": TQxNTXIndex.VerifyIndex: ItemCount in index 3000, but record count in dbf 3001"))
      << ::testing::PrintToString(lines);

  Bytes bytes = qxdbf_test::ReadAll(table);
  qxdbf::DbfFile file;
  qxdbf_test::OpenDbfFile(file, table);
  // Cuts the table back to 2999 whole records and puts the end-of-file marker back after them.
  bytes.resize(static_cast<size_t>(file.HeaderLength() + 2999 * file.RecordLength()));
  bytes.push_back(0x1A);
  // Bytes 4 and 5 hold the low half of the little-endian record count; bytes 6 and 7 stay zero
  // from the count of 3001, so the header now says 2999.
  bytes[4] = 2999 & 0xFF;
  bytes[5] = 2999 >> 8;
  file.Proxy().Close();
  qxdbf_test::WriteAll(table, bytes);
  lines = Check({table, "--index", index}, status);
  EXPECT_EQ(status, 1);
  // Record 3000 is gone from the table but still has its entry in the index.
  EXPECT_TRUE(
      Names(lines, index + ", record 3000: the index has an entry for record 3000, which the table does not hold"))
      << ::testing::PrintToString(lines);
}

}  // namespace
