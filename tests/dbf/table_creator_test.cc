// Creating tables: the exact bytes written, and every version read back.
#include "dbf/table_creator.h"

#include <gtest/gtest.h>

#include <ctime>

#include "dbf/coding.h"
#include "dbf/dbf_file.h"
#include "dbf/errors.h"
#include "test_util.h"

namespace qxdbf {
namespace {

using qxdbf_test::OpenDbfFile;
using qxdbf_test::ReadAll;
using qxdbf_test::TempDir;

// Wraps the path in a TProxyStream and passes the version, flags and OEM choice straight to
// CreateTableFile.
CreatedTable Create(const std::string& path, TQxDBFFieldDefs& defs, xBaseVersion version,
                    TTableFlag flags = {}, bool oem = false) {
  TProxyStream proxy;
  proxy.SetFileName(path);
  return CreateTableFile(proxy, defs, version, flags, oem);
}

TEST(TableCreatorTest, DBaseIIIBytes) {
  TempDir dir;
  const std::string path = dir.File("t.dbf");
  TQxDBFFieldDefs defs;
  defs.Add("CODIGO", 'C', 6);
  defs.Add("PRECO", 'N', 12, 3);
  Create(path, defs, xBaseIII);

  const auto bytes = ReadAll(path);
  // 32 header bytes + 2 * 32 descriptor bytes + the 0x0D terminator + the 0x1A end marker = 98,
  // with no record bytes.
  ASSERT_EQ(bytes.size(), 98u);
  std::time_t now = std::time(nullptr);
  std::tm today{};
  localtime_r(&now, &today);
  EXPECT_EQ(bytes[0], 0x03);
  // tm_year counts years since 1900, and the header's year byte is compared with it unchanged.
  EXPECT_EQ(bytes[1], today.tm_year);
  EXPECT_EQ(bytes[2], today.tm_mon + 1);
  EXPECT_EQ(bytes[3], today.tm_mday);
  EXPECT_EQ(bytes[4] | bytes[5] | bytes[6] | bytes[7], 0);  // count 0
  // The header length of 98 includes the 0x1A byte, so record 1 starts at offset 98, as
  // RecordPosition confirms below.
  EXPECT_EQ(DecodeLE16(bytes.data() + 8), 98);
  // Record length 19 = 1 deletion flag + 6 for CODIGO + 12 for PRECO.
  EXPECT_EQ(DecodeLE16(bytes.data() + 10), 19);
  for (int i = 12; i < 32; ++i) EXPECT_EQ(bytes[i], 0) << "header byte " << i;
  // First descriptor: name, letter, length, decimals.
  EXPECT_EQ(std::string(bytes.begin() + 32, bytes.begin() + 38), "CODIGO");
  // The six-letter name is followed by a zero byte.
  EXPECT_EQ(bytes[38], 0);
  EXPECT_EQ(bytes[32 + 11], 'C');
  // Within each descriptor, byte 16 holds the length and byte 17 the decimals.
  EXPECT_EQ(bytes[32 + 16], 6);
  EXPECT_EQ(bytes[64 + 11], 'N');
  EXPECT_EQ(bytes[64 + 16], 12);
  EXPECT_EQ(bytes[64 + 17], 3);
  EXPECT_EQ(bytes[96], 0x0D);
  EXPECT_EQ(bytes[97], 0x1A);

  DbfFile file;
  OpenDbfFile(file, path);
  EXPECT_EQ(file.RecordCount(), 0);
  EXPECT_EQ(file.RecordPosition(1), 98);
}

// Fields each version accepts at creation, with a memo field where the
// version has one.
struct VersionCase {
  xBaseVersion version;
  bool memo;
  // Expected version byte for this version and memo choice.
  uint8_t byte;
  // What DbfVersion reports after reopening. Versions sharing byte 0x03, such as xClipper and
  // xBaseIV without memo, come back as xBaseIII.
  xBaseVersion reopened;
  // Descriptor size in bytes; 48 marks the layout that also adds 36 header bytes.
  int descriptor;
};

TEST(TableCreatorTest, EveryVersionReadsBack) {
  const VersionCase cases[] = {
      {xClipper, false, 0x03, xBaseIII, 32},     {xBaseIII, false, 0x03, xBaseIII, 32},
      {xBaseIII, true, 0x83, xBaseIII, 32},      {xBaseIV, false, 0x03, xBaseIII, 32},
      {xBaseIV, true, 0x8B, xBaseIV, 32},        {xBaseV, false, 0x04, xBaseVII, 48},
      {xBaseVII, true, 0x8C, xBaseVII, 48},      {xFoxPro, true, 0xF5, xFoxPro, 32},
      {xVisualFoxPro, true, 0x30, xVisualFoxPro, 32},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(VersionName(c.version)) + (c.memo ? " with memo" : ""));
    TempDir dir;
    const std::string path = dir.File("t.dbf");
    TQxDBFFieldDefs defs;
    defs.Add("NAME", 'C', 20);
    defs.Add("PRICE", 'N', 10, 2);
    defs.Add("WHEN", 'D', 0);
    defs.Add("OK", 'L', 0);
    // RATIO is added only when this condition holds, because an F field in dBase III is refused
    // (see RefusedDefinitions).
    if (c.version >= xBaseIV && c.version != xBaseV) defs.Add("RATIO", 'F', 12, 4);
    if (c.memo) defs.Add("NOTES", 'M', 0);
    const CreatedTable created = Create(path, defs, c.version);
    EXPECT_EQ(created.version_byte, c.byte);
    EXPECT_EQ(created.has_memo, c.memo);

    DbfFile file;
    OpenDbfFile(file, path);
    EXPECT_EQ(file.DbfVersion(), c.reopened);
    const int n = defs.Count();
    // For example, xBaseIII with four fields: 32 + 32 * 4 + 2 = 162. The 48-byte layouts add 36,
    // and Visual FoxPro adds 263 after the terminator bytes.
    const int expected_header = 32 + (c.descriptor == 48 ? 36 : 0) + c.descriptor * n + 2 +
                                (c.version == xVisualFoxPro ? 263 : 0);
    EXPECT_EQ(file.HeaderLength(), expected_header);
    EXPECT_EQ(file.RecordLength(), created.record_length);
    ASSERT_EQ(file.FieldDefs().Count(), n);
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(file.FieldDefs()[i].Name(), defs[i].Name());
      EXPECT_EQ(file.FieldDefs()[i].field_type(), defs[i].field_type());
      EXPECT_EQ(file.FieldDefs()[i].Offset(), defs[i].Offset());
      EXPECT_EQ(file.FieldDefs()[i].Width(), defs[i].Width());
      // The definitions passed in and those read back must agree on record offset, width and
      // descriptor offset.
      EXPECT_EQ(file.FieldDefs()[i].OffsetHD(), defs[i].OffsetHD());
    }
    if (c.version == xVisualFoxPro) {
      // A Visual FoxPro table marks its memo in the table flag, and its memo version is Visual
      // FoxPro too.
      EXPECT_TRUE(file.FoxTableFlag().HasGotMemo());
      EXPECT_EQ(file.LobVersion(), xVisualFoxPro);
    }
  }
}

TEST(TableCreatorTest, VisualFoxProNullFlags) {
  // Two nullable fields fit in one flag byte, while nine need a second byte.
  for (int nullable : {2, 9}) {
    SCOPED_TRACE(nullable);
    TempDir dir;
    TQxDBFFieldDefs defs;
    for (int i = 0; i < nullable; ++i)
      defs.Add("F" + std::to_string(i), 'C', 3).FieldFlag().SetCanStoreNull(true);
    defs.Add("PLAIN", 'C', 3);
    Create(dir.File("t.dbf"), defs, xVisualFoxPro);
    DbfFile file;
    OpenDbfFile(file, dir.File("t.dbf"));
    const auto& read = file.FieldDefs();
    // The nullable fields, PLAIN, and the system field _NULLFLAGS appended at the end.
    ASSERT_EQ(read.Count(), nullable + 2);
    const auto& flags = read[read.Count() - 1];
    EXPECT_EQ(flags.Name(), "_NULLFLAGS");
    EXPECT_EQ(flags.Width(), nullable == 2 ? 1 : 2);
    EXPECT_TRUE(flags.FieldFlag().System());
    EXPECT_TRUE(flags.FieldFlag().BinaryColumn());
    EXPECT_EQ(read.NullFlagsOffset(), flags.Offset());
    // 8 % 2 = 0 checks field 0 against byte 0; 8 % 9 = 8 checks field 8 against byte 8 / 8 = 1.
    EXPECT_EQ(read[8 % nullable].NullByte(), (8 % nullable) / 8);
    if (nullable == 9) {
      EXPECT_EQ(read[8].NullByte(), 1);
      EXPECT_EQ(read[8].NullMask(), 0x01);
      // Field 3 takes bit 3 (0x08) of byte 0, while field 8 wraps to bit 0 of byte 1.
      EXPECT_EQ(read[3].NullMask(), 0x08);
    }
    // PLAIN cannot store null, so it has no flag byte.
    EXPECT_EQ(read[nullable].NullByte(), -1);
  }
}

TEST(TableCreatorTest, RefusedDefinitions) {
  struct Case { const char* what; xBaseVersion version; char letter; TQxDBFType ext; const char* message; bool file_left; };
  const Case cases[] = {
      {"I before dBase VII", xBaseIII, 'I', dbftUndefined,
       "TQxSmartDBF.CreateTable: DBF Version must be greater then xBaseVII for fields \"I\", \"+\", \"O\", \"@\"!", true},
      {"B before dBase V", xBaseIV, 'B', dbftUndefined,
       "TQxSmartDBF.CreateTable: DBF Version must be greater then xBaseIV for field type \"B\" or \"G\"!", true},
      {"F in dBase III", xBaseIII, 'F', dbftUndefined,
       "TQxSmartDBF.CreateTable: DBF Version must be greater then xBaseIII for field type \"F\"!", true},
      {"T before FoxPro", xBaseVII, 'T', dbftUndefined,
       "TQxSmartDBF.CreateTable: DBF Version must be xFoxPro or greater for field type \"T\"!", true},
      {"unknown letter", xBaseIII, 'Q', dbftUndefined, "Field_type incarect!", true},
      {"E undefined", xBaseIII, 'E', dbftUndefined, "Extend_type incarect!", true},
      {"E guid", xBaseIII, 'E', dbftGuid, "Extend_type incarect!", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    TQxDBFFieldDefs defs;
    defs.Add("A", 'C', 4);
    // An E field is refused both with no extend_type and with dbftGuid; NestedDescriptorList shows
    // dbftDBFDataSet accepted.
    defs.Add("X", c.letter, 8).Setextend_type(c.ext);
    TProxyStream proxy;
    proxy.SetFileName(dir.File("t.dbf"));
    TTableFlag flags;
    try {
      CreateTableFile(proxy, defs, c.version, flags, false);
      // Reached only when CreateTableFile returns instead of throwing.
      FAIL() << "accepted";
    } catch (const EQxDBFError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
    // After a refusal the proxy must be closed, and in every case here the file is expected to be
    // non-empty.
    EXPECT_FALSE(proxy.IsOpen());
    EXPECT_EQ(ReadAll(dir.File("t.dbf")).empty(), !c.file_left);
  }
  TempDir dir;
  TQxDBFFieldDefs empty;
  TProxyStream proxy;
  proxy.SetFileName(dir.File("e.dbf"));
  TTableFlag flags;
  // The inner catch checks the message and rethrows, so both the exception type and its text are
  // tested.
  EXPECT_THROW(
      try { CreateTableFile(proxy, empty, xBaseIII, flags, false); } catch (const EQxDBFError& e) {
        EXPECT_STREQ(e.what(), "TQxSmartDBF.CreateTable: You should define one field at least to create table!");
        throw;
      },
      EQxDBFError);
}

TEST(TableCreatorTest, ACreateTheSystemRefusesSaysWhy) {
  TempDir dir;
  // The parent directory does not exist, so the system error text follows the quoted path.
  const std::string path = dir.File("missing/t.dbf");
  TQxDBFFieldDefs defs;
  defs.Add("A", 'C', 4);
  TProxyStream proxy;
  proxy.SetFileName(path);
  TTableFlag flags;
  try {
    CreateTableFile(proxy, defs, xBaseIII, flags, false);
    FAIL() << "created";
  } catch (const EQxDBFIoError& e) {
    EXPECT_EQ(std::string(e.what()),
              "TQxSmartDBF.CreateTable: Create error \"" + path + "\": No such file or directory");
  }
}

TEST(TableCreatorTest, NamesAreCutAndConvertedToOem) {
  TempDir dir;
  TQxDBFFieldDefs defs;
  // A 12-letter name is cut to its first 10 bytes, followed by a zero.
  defs.Add("ABCDEFGHIJKL", 'C', 4);
  defs.Add("A\xC7\xC3O", 'C', 4);  // ACAO with C-cedilla and A-tilde in code page 1252
  // The final true converts names to OEM bytes on writing. Reopening with true below turns them
  // back into the original bytes.
  Create(dir.File("t.dbf"), defs, xBaseIII, {}, true);
  const auto bytes = ReadAll(dir.File("t.dbf"));
  EXPECT_EQ(std::string(bytes.begin() + 32, bytes.begin() + 42), "ABCDEFGHIJ");
  EXPECT_EQ(bytes[42], 0);
  EXPECT_EQ(bytes[64 + 1], 0x80);  // C-cedilla in code page 850
  EXPECT_EQ(bytes[64 + 2], 0xC7);  // A-tilde in code page 850
  DbfFile file;
  OpenDbfFile(file, dir.File("t.dbf"), true);
  EXPECT_EQ(file.FieldDefs()[0].Name(), "ABCDEFGHIJ");
  EXPECT_EQ(file.FieldDefs()[1].Name(), "A\xC7\xC3O");
}

// ITEMS carries its own child definitions through dbftDBFDataSet.
TEST(TableCreatorTest, NestedDescriptorList) {
  TempDir dir;
  TQxDBFFieldDefs defs;
  defs.Add("ID", 'N', 5);
  TQxDBFFieldDef& nested = defs.Add("ITEMS", 'E', 0);
  nested.Setextend_type(dbftDBFDataSet);
  nested.DBFFieldDefs().Add("QTY", 'N', 4);
  nested.DBFFieldDefs().Add("WHAT", 'C', 10);
  defs.Add("TAIL", 'C', 3);
  const CreatedTable created = Create(dir.File("t.dbf"), defs, xBaseIII);
  EXPECT_TRUE(created.has_memo);
  // 32 header + 3 top-level descriptors + 2 child descriptors + one more 32-byte block + 2 = 226.
  EXPECT_EQ(created.header_length, 32 + 32 * 3 + 32 * 2 + 32 + 2);
  // ITEMS takes 10 record bytes whatever its children's widths, which is how 1 + 5 + 10 + 3 = 19
  // comes about.
  EXPECT_EQ(created.record_length, 1 + 5 + 10 + 3);

  DbfFile file;
  OpenDbfFile(file, dir.File("t.dbf"));
  ASSERT_EQ(file.FieldDefs().Count(), 3);
  const auto& children = file.FieldDefs()[1].DBFFieldDefs();
  ASSERT_EQ(children.Count(), 2);
  EXPECT_EQ(children[1].Name(), "WHAT");
  // Child offsets count from 1 like a record's: QTY at 1 with width 4 puts WHAT at 5.
  EXPECT_EQ(children[1].Offset(), 5);
  EXPECT_EQ(file.FieldDefs()[2].Offset(), 16);
  // TAIL's descriptor follows the header, ID, ITEMS, the two child descriptors and the extra
  // 32-byte block.
  EXPECT_EQ(file.FieldDefs()[2].OffsetHD(), 32 + 32 * 4 + 32);
  // Find ignores case and reaches into child definitions, returning the child itself.
  EXPECT_EQ(file.FieldDefs().Find("what"), &children[1]);
}

}  // namespace
}  // namespace qxdbf
