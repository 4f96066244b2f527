// Tables as other writers store them: numbers left-aligned or NUL-padded,
// logicals in Y/N, field names in other code pages, descriptor arrays ended
// by a line feed, text lengths with a stray high byte, and Visual FoxPro
// tables with varchar, varbinary and blob fields. Where an independent
// reader (python3-dbfread) understands the shape, the engine must read what
// it reads.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "dbf/coding.h"
#include "dbf/dbf_ntx.h"
#include "dbf/errors.h"
#include "test_util.h"

namespace qxdbf {
namespace {

using qxdbf_test::BuildTable;
using qxdbf_test::ChildProcess;
using qxdbf_test::RawField;
using qxdbf_test::ReadAll;
using qxdbf_test::TempDir;
using qxdbf_test::WriteAll;

// A live record image from its fields' stored texts.
std::string Live(const std::vector<std::string>& fields) {
  std::string record = " ";
  for (const auto& f : fields) record += f;
  return record;
}

// Every field of every record as the engine reads it: "NULL" or AsString()
// (which is empty for a text that is no value of its type).
std::vector<std::vector<std::string>> EngineValues(const std::string& path) {
  TQxDBFNTX table;
  table.SetDBFFileName(path);
  table.AccessMode().SetAccessMode(qxdbf::kReadWriteShared);
  table.Open();
  std::vector<std::vector<std::string>> rows;
  for (table.First(); !table.Eof(); table.Next()) {
    std::vector<std::string> row;
    for (int i = 0; i < table.FieldCount(); ++i) {
      TField& f = table.Fields(i);
      row.push_back(f.IsNull() ? "NULL" : f.AsString());
    }
    rows.push_back(row);
  }
  table.Close();
  return rows;
}

// The same through python3-dbfread: "None", "True"/"False", numbers as
// Python prints them. Empty when the reader is not installed.
std::vector<std::vector<std::string>> PeerValues(const std::string& path) {
  if (access("/usr/bin/python3", X_OK) != 0) return {};
  ChildProcess child({"/usr/bin/python3", PEER_TABLE_SCRIPT, "read", path});
  std::vector<std::vector<std::string>> rows;
  for (std::string line = child.ReadLine(); !line.empty(); line = child.ReadLine()) {
    std::vector<std::string> row;
    size_t start = 0;
    for (;;) {
      const size_t bar = line.find('|', start);
      const std::string pair = line.substr(start, bar == std::string::npos ? bar : bar - start);
      row.push_back(pair.substr(pair.find('=') + 1));
      if (bar == std::string::npos) break;
      start = bar + 1;
    }
    rows.push_back(row);
  }
  if (child.Wait() != 0) return {};
  return rows;
}

// A peer value and an engine value mean the same.
bool SameValue(const std::string& peer, const std::string& engine) {
  if (peer == "None") return engine == "NULL";
  if (peer == "True") return engine == "T";
  if (peer == "False") return engine == "F";
  char* end = nullptr;
  const double p = std::strtod(peer.c_str(), &end);
  if (*end == '\0' && !peer.empty()) return engine != "NULL" && std::strtod(engine.c_str(), nullptr) == p;
  return peer == engine;
}

void ExpectPeerAgrees(const std::string& path) {
  const auto peer = PeerValues(path);
  if (peer.empty()) GTEST_SKIP() << "python3-dbfread is not installed";
  const auto engine = EngineValues(path);
  ASSERT_EQ(peer.size(), engine.size());
  for (size_t r = 0; r < peer.size(); ++r) {
    ASSERT_EQ(peer[r].size(), engine[r].size()) << "record " << r + 1;
    for (size_t f = 0; f < peer[r].size(); ++f)
      EXPECT_TRUE(SameValue(peer[r][f], engine[r][f]))
          << "record " << r + 1 << " field " << f + 1 << ": peer " << peer[r][f] << ", engine "
          << engine[r][f];
  }
}

TEST(ForeignTables, NumbersWithPaddingOnEitherSide) {
  TempDir dir;
  const std::string path = dir.File("n.dbf");
  const std::vector<RawField> fields = {{"A", 'N', 8}, {"B", 'N', 2},    {"C", 'N', 3},
                                        {"D", 'N', 5}, {"E", 'F', 8, 2}, {"F", 'N', 12, 3}};
  WriteAll(path, BuildTable(fields, {Live({"10855   ", "3 ", "13.", "1234.", "1.5     ", "  -2.5      "}),
                                     Live({"     42 ", "7 ", " 0.", " -12.", "-0.25   ", "         12."})}));
  EXPECT_EQ(EngineValues(path), (std::vector<std::vector<std::string>>{
                                    {"10855", "3", "13", "1234", "1.5", "-2.5"},
                                    {"42", "7", "0", "-12", "-0.25", "12"}}));
  ExpectPeerAgrees(path);
}

TEST(ForeignTables, NumbersEndedByNulBytesAndTextsThatAreNoNumbers) {
  TempDir dir;
  const std::string path = dir.File("n.dbf");
  const std::string record = Live({std::string("12\0\0\0\0", 6), "  . ", "  ab", " 1.2.3"});
  WriteAll(path, BuildTable({{"A", 'N', 6}, {"B", 'N', 4}, {"C", 'N', 4}, {"D", 'N', 6, 1}},
                            {record}));
  EXPECT_EQ(EngineValues(path),
            (std::vector<std::vector<std::string>>{{"12", "NULL", "", ""}}));
}

// Fields without decimals holding numbers written with them: read as the
// numbers they are, shown as they stand where the integer cannot hold them,
// and kept byte for byte when another field of the record is edited.
TEST(ForeignTables, NumbersWithDecimalsInFieldsWithout) {
  TempDir dir;
  const std::string path = dir.File("n.dbf");
  const std::vector<RawField> fields = {{"QTD", 'N', 6}, {"NOME", 'C', 4}};
  WriteAll(path, BuildTable(fields, {Live({"   2.0", "ABCD"}), Live({"  2.50", "EFGH"}), Live({"  -3. ", "IJKL"})}));
  EXPECT_EQ(EngineValues(path), (std::vector<std::vector<std::string>>{
                                    {"2", "ABCD"}, {"2.50", "EFGH"}, {"-3", "IJKL"}}));

  TQxDBFNTX table;
  table.SetDBFFileName(path);
  table.AccessMode().SetAccessMode(qxdbf::kReadWriteShared);
  table.Open();
  table.SetRecNo(2);
  EXPECT_EQ(table.FieldByName("QTD").AsFloat(), 2.5);
  EXPECT_EQ(table.FieldByName("QTD").AsCurrency(), 25000);
  EXPECT_EQ(table.FieldByName("QTD").AsInteger(), 3);
  for (int recno = 1; recno <= 3; ++recno) {
    table.SetRecNo(recno);
    table.Edit();
    table.FieldByName("NOME").SetAsString("XY");
    table.Post();
  }
  table.Close();
  const std::vector<uint8_t> bytes = ReadAll(path);
  const std::string stored(bytes.begin(), bytes.end());
  for (const char* number : {"   2.0XY  ", "  2.50XY  ", "  -3. XY  "})
    EXPECT_NE(stored.find(number), std::string::npos) << number;
}

TEST(ForeignTables, LogicalsInEveryLetterTheWritersUse) {
  TempDir dir;
  const std::string path = dir.File("l.dbf");
  WriteAll(path, BuildTable({{"A", 'L', 1}, {"B", 'L', 1}, {"C", 'L', 1}, {"D", 'L', 1},
                             {"E", 'L', 1}, {"F", 'L', 1}, {"G", 'L', 1}, {"H", 'L', 1},
                             {"I", 'L', 1}, {"J", 'L', 1}},
                            {" YyNnTtFf? "}));
  EXPECT_EQ(EngineValues(path), (std::vector<std::vector<std::string>>{
                                    {"T", "T", "F", "F", "T", "T", "F", "F", "NULL", "NULL"}}));
  ExpectPeerAgrees(path);
}

TEST(ForeignTables, FieldNamesKeepBytesOutsideTheAsciiLetters) {
  TempDir dir;
  const std::string path = dir.File("names.dbf");
  // "名称" in GBK, then "preço" in UTF-8: only a to z change case.
  const std::string gbk = "\xC3\xFB\xB3\xC6";
  const std::string utf8 = "pre\xC3\xA7o";
  WriteAll(path, BuildTable({{gbk, 'C', 2}, {utf8, 'C', 2}, {"abc_1", 'C', 2}}, {Live({"x ", "y ", "z "})}));
  TQxDBFNTX table;
  table.SetDBFFileName(path);
  table.AccessMode().SetAccessMode(qxdbf::kReadWriteShared);
  table.Open();
  EXPECT_EQ(table.Fields(0).FieldName(), gbk);
  EXPECT_EQ(table.Fields(1).FieldName(), "PRE\xC3\xA7O");
  EXPECT_EQ(table.Fields(2).FieldName(), "ABC_1");
  EXPECT_EQ(table.FieldByName("pre\xC3\xA7o").AsString(), "y ");
}

TEST(ForeignTables, DescriptorArrayEndedByALineFeed) {
  TempDir dir;
  const std::string path = dir.File("gis.dbf");
  auto bytes = BuildTable({{"NAME", 'C', 4}, {"ID", 'N', 3}}, {" abcd  7", " efgh 12"});
  ASSERT_EQ(bytes[32 + 2 * 32], 0x0D);
  bytes[32 + 2 * 32] = 0x0A;
  WriteAll(path, bytes);
  EXPECT_EQ(EngineValues(path),
            (std::vector<std::vector<std::string>>{{"abcd", "7"}, {"efgh", "12"}}));
  ExpectPeerAgrees(path);

  // A line feed where the header says more descriptors follow is no end:
  // the table stays refused as damaged.
  bytes = BuildTable({{"NAME", 'C', 4}, {"ID", 'N', 3}}, {" abcd  7"}, 0x03, true, 32 + 3 * 32 + 1);
  bytes[32 + 2 * 32] = 0x0A;
  WriteAll(path, bytes);
  EXPECT_THROW(EngineValues(path), EQxDBFError);
}

TEST(ForeignTables, TextLengthWithAStrayHighByte) {
  TempDir dir;
  const std::string path = dir.File("excel.dbf");
  // C(8) with "decimals" 2: 520 wide by the 16-bit rule, 8 by the 8-bit one,
  // and the record (1 + 8 + 4) agrees with the latter.
  // (python3-dbfread takes the 16-bit length here and misreads the table.)
  WriteAll(path, BuildTable({{"NAME", 'C', 8, 2}, {"QTY", 'N', 4}},
                            {Live({"widget  ", "   3"}), Live({"gadget  ", "  15"})}, 0x03, true, -1, 13));
  EXPECT_EQ(EngineValues(path),
            (std::vector<std::vector<std::string>>{{"widget  ", "3"}, {"gadget  ", "15"}}));

  // Fields wider than the record by either reading: still refused.
  WriteAll(path, BuildTable({{"NAME", 'C', 8, 2}, {"QTY", 'N', 4}}, {Live({"widget  ", "   3"})}, 0x03, true, -1, 10));
  EXPECT_THROW(EngineValues(path), EQxDBFCorruptFile);
}

// A Visual FoxPro table of version 0x32 as that program writes it: V(6)
// "abc" (length bit set, length in the last byte), V(6) full, Q(4) two
// bytes, W a blob pointer, and the _NULLFLAGS bits: V1 length bit 0, V2
// length bit 1, Q length bit 2, then Q's null bit 3 (Q is nullable).
std::vector<uint8_t> VarcharTable() {
  std::vector<RawField> fields = {{"V1", 'V', 6},
                                  {"V2", 'V', 6},
                                  {"Q1", 'Q', 4, 0, 0x02},
                                  {"W1", 'W', 4},
                                  {"_NullFlags", '0', 1, 0, 0x05}};
  std::string r1 = std::string(" abc\0\0\x03", 7) + "abcdef" + std::string("\x01\x02\0\x02", 4) +
                   std::string("\x05\0\0\0", 4) + "\x05";
  std::string r2 = std::string(" \0\0\0\0\0\0", 7) + "xyz   " + std::string(4, '\0') +
                   std::string(4, '\0') + "\x09";
  return BuildTable(fields, {r1, r2}, 0x32, true, 32 + 5 * 32 + 1 + 263);
}

TEST(ForeignTables, VisualFoxProVarcharVarbinaryAndBlob) {
  TempDir dir;
  const std::string path = dir.File("vfp.dbf");
  WriteAll(path, VarcharTable());
  TQxDBFNTX table;
  table.SetDBFFileName(path);
  table.AccessMode().SetAccessMode(qxdbf::kReadWriteShared);
  table.Open();
  EXPECT_EQ(table.DbfVersion(), xVisualFoxPro);
  table.First();
  EXPECT_EQ(table.FieldByName("V1").AsString(), "abc");
  EXPECT_EQ(table.FieldByName("V2").AsString(), "abcdef");
  EXPECT_EQ(table.FieldByName("Q1").AsString(), std::string("\x01\x02", 2));
  EXPECT_FALSE(table.FieldByName("W1").IsNull());
  table.Next();
  // V1 length 0: empty; V2 full, trailing blanks kept; Q1 NULL by its bit.
  EXPECT_TRUE(table.FieldByName("V1").IsNull());
  EXPECT_EQ(table.FieldByName("V2").AsString(), "xyz   ");
  EXPECT_TRUE(table.FieldByName("Q1").IsNull());
  EXPECT_TRUE(table.FieldByName("W1").IsNull());
  table.Close();
}

TEST(ForeignTables, VisualFoxProVarcharTablesAreCreatedAndWritten) {
  TempDir dir;
  const std::string path = dir.File("new.dbf");
  {
    TQxDBFNTX table;
    table.SetDBFFileName(path);
    table.SetDbfVersion(xVisualFoxPro);
    table.DBFFieldDefs().Add("NAME", 'V', 6);
    table.DBFFieldDefs().Add("RAW", 'Q', 4).FieldFlag().SetCanStoreNull(true);
    table.DBFFieldDefs().Add("DATA", 'W', 0);
    table.CreateTable();
  }
  auto bytes = ReadAll(path);
  EXPECT_EQ(bytes[0], 0x32);
  TQxDBFNTX table;
  table.SetDBFFileName(path);
  table.AccessMode().SetAccessMode(qxdbf::kReadWriteShared);
  table.Open();
  table.Append();
  table.FieldByName("NAME").SetAsString("ab");
  table.FieldByName("RAW").SetAsString(std::string("\x00\x07\x00", 3));
  table.Post();
  table.Append();
  table.FieldByName("NAME").SetAsString("abcdef");
  table.Post();
  table.Close();

  bytes = ReadAll(path);
  const size_t header = DecodeLE16(bytes.data() + 8);
  const size_t width = DecodeLE16(bytes.data() + 10);
  ASSERT_EQ(width, 1u + 6 + 4 + 4 + 1);
  // Record 1: "ab", zeros, length 2; RAW three bytes and length 3; the
  // flags: NAME length bit (0), RAW length bit (1), RAW null bit (2) clear.
  const std::string r1(bytes.begin() + static_cast<long>(header), bytes.begin() + static_cast<long>(header + width));
  EXPECT_EQ(r1.substr(1, 6), std::string("ab\0\0\0\x02", 6));
  EXPECT_EQ(r1.substr(7, 4), std::string("\x00\x07\x00\x03", 4));
  EXPECT_EQ(static_cast<uint8_t>(r1[15]) & 0x07, 0x03);
  // Record 2: NAME full (bit clear), RAW never set: NULL.
  const std::string r2(bytes.begin() + static_cast<long>(header + width),
                       bytes.begin() + static_cast<long>(header + 2 * width));
  EXPECT_EQ(r2.substr(1, 6), "abcdef");
  EXPECT_EQ(static_cast<uint8_t>(r2[15]) & 0x01, 0x00);
  EXPECT_EQ(static_cast<uint8_t>(r2[15]) & 0x04, 0x04);

  table.Open();
  table.First();
  EXPECT_EQ(table.FieldByName("NAME").AsString(), "ab");
  EXPECT_EQ(table.FieldByName("RAW").AsString(), std::string("\x00\x07\x00", 3));
  table.Next();
  EXPECT_EQ(table.FieldByName("NAME").AsString(), "abcdef");
  EXPECT_TRUE(table.FieldByName("RAW").IsNull());
  table.Close();
}

}  // namespace
}  // namespace qxdbf
