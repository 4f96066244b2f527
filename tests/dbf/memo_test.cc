// Memo files through the table: the fixtures of another program, the fixed
// layouts of each format, damaged files, a missing memo file, and two
// programs saving memos of one table at once.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "dbf/access_mode.h"
#include "dbf/coding.h"
#include "dbf/errors.h"
#include "dbf/memo_file.h"
#include "dbf/smart_dbf.h"
#include "memo_child_text.h"
#include "test_util.h"

namespace {

using namespace qxdbf;
using qxdbf_test::ReadAll;
using qxdbf_test::TempDir;
using qxdbf_test::WriteAll;

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

std::string Repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// Every table these tests open is read-write shared, with Clipper locks for the table and for its
// memo file alike.
void OpenShared(TQxSmartDBF& table, const std::string& path) {
  table.SetDBFFileName(path);
  table.AccessMode().SetAccessMode(kReadWriteShared);
  table.SetLockProtocol(lpClipperLock);
  table.SetLobLockProtocol(lpClipperLock);
  table.Open();
}

// A new table ID N(6), TEXTO M of `version` with memo blocks of `block_size`.
std::string CreateMemoTable(const TempDir& dir, const std::string& name, xBaseVersion version,
                            int32_t block_size = 512) {
  const std::string path = dir.File(name);
  TQxSmartDBF table;
  table.SetDBFFileName(path);
  table.SetDbfVersion(version);
  // The block size goes into the new memo file's header. The FoxPro test passes 128 and reads it
  // back from the table.
  table.SetLobBlockSize(block_size);
  table.DBFFieldDefs().Add("ID", 'N', 6);
  table.DBFFieldDefs().Add("TEXTO", 'M', 10);
  table.CreateTable();
  return path;
}

std::string MemoOf(TQxSmartDBF& table) {
  std::vector<uint8_t> content;
  table.LobContent(table.FieldByName("TEXTO"), content);
  return {content.begin(), content.end()};
}

// Leaves the new record current, so callers can read its TEXTO pointer right afterwards.
void AppendMemo(TQxSmartDBF& table, int id, const std::string& text) {
  table.Append();
  table.FieldByName("ID").SetAsInteger(id);
  table.SaveLobContent(table.FieldByName("TEXTO"), Bytes(text), false);
  table.Post();
}

// Moves to recno first, so the later reads of TEXTO refer to that record.
void SetMemo(TQxSmartDBF& table, int recno, const std::string& text) {
  table.SetRecNo(recno);
  table.Edit();
  table.SaveLobContent(table.FieldByName("TEXTO"), Bytes(text), false);
  table.Post();
}

// Copies the .dbf and its memo file into the temporary folder, so the shared fixtures are never
// written. Returns the copy's .dbf path.
std::string CopyFixture(const TempDir& dir, const std::string& base, const std::string& memo_ext) {
  for (const std::string& ext : {std::string(".dbf"), std::string(memo_ext)})
    std::filesystem::copy_file(std::string(VELTRIX_MEMO_FIXTURES) + "/" + base + ext, dir.File(base + ext));
  return dir.File(base + ".dbf");
}

TEST(MemoFixtures, ReadWhatTheOtherProgramWrote) {
  struct Case {
    const char* base;
    const char* memo_ext;
    const char* piece;  // "%d" is the record number
    int times;
  };
  for (const Case c : {Case{"notas_dbt", ".dbt", "Linha %d do texto; ", 3}, Case{"notas_fpt", ".fpt", "Nota %d -- ", 5}}) {
    SCOPED_TRACE(c.base);
    TempDir dir;
    TQxSmartDBF table;
    OpenShared(table, CopyFixture(dir, c.base, c.memo_ext));
    ASSERT_TRUE(table.LobFileOpen());
    int count = 0;
    for (table.First(); !table.Eof(); table.Next()) {
      const int i = table.FieldByName("ID").AsInteger();
      char piece[64];
      std::snprintf(piece, sizeof(piece), c.piece, i);
      // The memo of record i is the piece with i filled in, repeated times*i. Record 2 of
      // notas_dbt therefore holds "Linha 2 do texto; " six times, and every seventh record holds
      // no memo.
      EXPECT_EQ(MemoOf(table), i % 7 == 0 ? "" : Repeat(piece, c.times * i)) << "record " << i;
      ++count;
    }
    EXPECT_EQ(count, 40);
  }
}

TEST(MemoLayouts, DBase3MemoGoesPastTheEndAndKeepsTheHeaderRight) {
  TempDir dir;
  const std::string path = CreateMemoTable(dir, "t.dbf", xBaseIII);
  const std::string memo = dir.File("t.dbt");
  std::vector<uint8_t> header = ReadAll(memo);
  // A new dBase III memo file is just its 512-byte header.
  ASSERT_EQ(header.size(), 512u);
  EXPECT_EQ(DecodeLE32(header.data()), 1u);  // other programs append at block 1
  // A memo file whose header is the 12 bytes some writers leave.
  WriteAll(memo, Bytes("This is Lob!"));
  {
    TQxSmartDBF table;
    OpenShared(table, path);
    // Though the header is only 12 bytes, the memo still starts at block 1, offset 512. The
    // pointer is 1, right-aligned in ten characters.
    AppendMemo(table, 1, std::string(1000, 'x'));
    EXPECT_EQ(table.FieldByName("TEXTO").AsString(), "         1");
  }
  const std::vector<uint8_t> file = ReadAll(memo);
  // The text, then the two end marks dBase III writes.
  ASSERT_EQ(file.size(), 1514u);
  EXPECT_EQ(std::string(file.begin() + 512, file.begin() + 1512), std::string(1000, 'x'));
  EXPECT_EQ(file[1512], 0x1A);
  EXPECT_EQ(file[1513], 0x1A);
  // The 1002 bytes from offset 512 reach into block 2 (bytes 1024 to 1535), so block 3 is next.
  EXPECT_EQ(DecodeLE32(file.data()), 3u);  // the next free block follows the file
  // Writing the next block number replaced only bytes 0 to 3 and left the rest of the short header
  // as it was.
  EXPECT_EQ(std::string(file.begin() + 4, file.begin() + 12), " is Lob!");
}

TEST(MemoLayouts, DBase4FreeListTakesFreesAndReusesRuns) {
  TempDir dir;
  const std::string path = CreateMemoTable(dir, "t.dbf", xBaseIV);
  const std::string memo = dir.File("t.dbt");
  // head reads the free list's head from the file's first four bytes. run_at reads a free run's
  // two words, as the values below show: the next run, then the run's length in blocks.
  auto head = [&] { return DecodeLE32(ReadAll(memo).data()); };
  auto run_at = [&](uint32_t block) {
    const std::vector<uint8_t> file = ReadAll(memo);
    return std::make_pair(DecodeLE32(&file[block * 512]), DecodeLE32(&file[block * 512 + 4]));
  };
  {
    const std::vector<uint8_t> file = ReadAll(memo);
    ASSERT_EQ(file.size(), 512u);
    EXPECT_EQ(DecodeLE32(file.data()), 1u);
    // The block size is kept as two bytes at offset 20.
    EXPECT_EQ(DecodeLE16(&file[20]), 512);
  }
  // The steps themselves, as the format lays them out.
  {
    TProxyStream proxy;
    proxy.SetFileName(memo);
    proxy.AccessMode().SetAccessMode(kReadWriteShared);
    proxy.Open();
    // A MemoFile over its own proxy stream, so the free-list steps can be checked without the
    // table.
    MemoFile file(proxy);
    file.Attach(MemoFormat::kDBase4, memo);
    MemoKind text;
    // 600 bytes need two 512-byte blocks. The memo takes blocks 1 and 2 from the end, and the head
    // moves to 3.
    EXPECT_EQ(file.Write(Bytes(std::string(600, 'a')), text, nullptr), 1u);
    EXPECT_EQ(head(), 3u);
    // Freeing block 1 makes it the head. Its run keeps the old head 3 as next and its length of 2
    // blocks.
    file.FreeRun(1);
    EXPECT_EQ(head(), 1u);
    EXPECT_EQ(run_at(1), std::make_pair(3u, 2u));
    // 100 bytes fit at the front of that run, so the memo takes block 1. The remainder, block 2,
    // becomes a one-block run whose next is 3.
    EXPECT_EQ(file.Write(Bytes(std::string(100, 'b')), text, nullptr), 1u);
    EXPECT_EQ(head(), 2u);
    EXPECT_EQ(run_at(2), std::make_pair(3u, 1u));
    file.FreeRun(2);  // no memo starts there: nothing is freed twice
    EXPECT_EQ(head(), 2u);
  }
  // Through the table, the replaced run is freed only once the record no
  // longer points at it, and taken by the next memo that fits.
  TQxSmartDBF table;
  OpenShared(table, path);
  // The free run at block 2 is one block, too small for 600 bytes, so it is passed over.
  AppendMemo(table, 1, std::string(600, 'c'));  // blocks 3 and 4
  EXPECT_EQ(table.FieldByName("TEXTO").AsString(), "         3");
  SetMemo(table, 1, std::string(100, 'd'));     // block 2 (the free run), then 3-4 freed
  EXPECT_EQ(table.FieldByName("TEXTO").AsString(), "         2");
  // The freed run 3-4 becomes the head, with block 5, the end of the file, as its next.
  EXPECT_EQ(head(), 3u);
  EXPECT_EQ(run_at(3), std::make_pair(5u, 2u));
  // 50 bytes take block 3, the front of the freed run.
  AppendMemo(table, 2, std::string(50, 'e'));
  EXPECT_EQ(table.FieldByName("TEXTO").AsString(), "         3");
  EXPECT_EQ(MemoOf(table), std::string(50, 'e'));
  // Record 1 still reads its own memo in block 2, untouched by the reuse of block 3.
  table.SetRecNo(1);
  EXPECT_EQ(MemoOf(table), std::string(100, 'd'));
}

TEST(MemoLayouts, FoxProMemosAndTheEmptyOne) {
  TempDir dir;
  const std::string path = CreateMemoTable(dir, "t.dbf", xFoxPro, 128);
  const std::string memo = dir.File("t.fpt");
  {
    const std::vector<uint8_t> file = ReadAll(memo);
    ASSERT_EQ(file.size(), 512u);
    EXPECT_EQ(DecodeBE32(file.data()), 4u);  // the first block past the header
    // The block size, 128, as a big-endian word after the first one.
    EXPECT_EQ(DecodeBE32(&file[4]), 128u);
  }
  TQxSmartDBF table;
  OpenShared(table, path);
  EXPECT_EQ(table.LobBlockSize(), 128);
  // An empty memo leaves the field null and adds nothing to the file.
  AppendMemo(table, 1, "");
  EXPECT_TRUE(table.FieldByName("TEXTO").IsNull());
  EXPECT_EQ(ReadAll(memo).size(), 512u);
  AppendMemo(table, 2, std::string(200, 'f'));
  const std::vector<uint8_t> file = ReadAll(memo);
  // An 8-byte block header of type and length, then the 200 bytes, with no padding to the end of
  // the block.
  ASSERT_EQ(file.size(), 512u + 8 + 200);
  EXPECT_EQ(DecodeBE32(&file[512]), 1u);    // text
  EXPECT_EQ(DecodeBE32(&file[516]), 200u);  // content length
  // 208 bytes from block 4 span blocks 4 and 5 of 128 bytes each, so the next free block is 6.
  EXPECT_EQ(DecodeBE32(file.data()), 4u + 2);
  EXPECT_EQ(MemoOf(table), std::string(200, 'f'));
}

// A table of `format` whose record 1 points at block 1 of a memo file with
// the given bytes.
struct Damage {
  const char* what;
  xBaseVersion version;
  const char* memo_ext;
  // The whole memo file, header included.
  std::vector<uint8_t> memo;
  const char* pointer;  // the record's ten pointer bytes
};

// A new 512-byte header of the format, laid down the way the engine does, to which each case
// appends its damaged block.
std::vector<uint8_t> Header(MemoFormat format, int32_t block_size) {
  std::vector<uint8_t> h(512);
  EncodeNewMemoHeader(format, block_size, h.data());
  return h;
}

// Takes the bytes by value and returns them with tail appended, so one header serves several
// cases.
std::vector<uint8_t> With(std::vector<uint8_t> bytes, const std::vector<uint8_t>& tail) {
  bytes.insert(bytes.end(), tail.begin(), tail.end());
  return bytes;
}

TEST(MemoDamage, ReadsStopAtTheFileOrFailClearly) {
  const std::vector<uint8_t> db4 = Header(MemoFormat::kDBase4, 512);
  const std::vector<uint8_t> fox = Header(MemoFormat::kFox, 512);
  // The cases are: a pointer past the 512-byte file; the largest pointer ten digits hold, whose
  // offset lies past 4 GiB; a dBase IV length of 0x7FFFFFFF after a valid marker; a dBase IV block
  // with no marker; a FoxPro text length of 0x7FFFFFFF; and a FoxPro block of type 2 rather than
  // the 1 written for text.
  const std::vector<Damage> cases = {
      {"pointer beyond the end", xBaseIV, ".dbt", db4, "        99"},
      {"pointer beyond 4 GiB", xFoxPro, ".fpt", fox, "4294967295"},
      {"dBase IV length beyond the file", xBaseIV, ".dbt", With(db4, {0xFF, 0xFF, 0x08, 0x00, 0xFF, 0xFF, 0xFF, 0x7F}), "         1"},
      {"dBase IV block without its marker", xBaseIV, ".dbt", With(db4, {1, 2, 3, 4, 5, 6, 7, 8}), "         1"},
      {"FoxPro length beyond the file", xFoxPro, ".fpt", With(fox, {0, 0, 0, 1, 0x7F, 0xFF, 0xFF, 0xFF}), "         1"},
      {"FoxPro block of type 2", xFoxPro, ".fpt", With(fox, {0, 0, 0, 2, 0, 0, 0, 1, 'x'}), "         1"},
  };
  for (const Damage& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string path = CreateMemoTable(dir, "t.dbf", c.version);
    WriteAll(dir.File(std::string("t") + c.memo_ext), c.memo);
    TQxSmartDBF table;
    OpenShared(table, path);
    table.Append();
    // Writes the ten pointer bytes as they stand, so the record points where the case says without
    // any memo being saved.
    table.FieldByName("TEXTO").SetData(c.pointer);
    table.Post();
    std::vector<uint8_t> content;
    // Each case must end in EQxDBFCorruptFile, not in a read past the end or a short memo.
    EXPECT_THROW(table.LobContent(table.FieldByName("TEXTO"), content), EQxDBFCorruptFile);
  }
  // A dBase III text without its 0x1A ends with the file.
  TempDir dir;
  const std::string path = CreateMemoTable(dir, "t.dbf", xBaseIII);
  // 700 bytes in block 1 with no end mark. The read returns all of them and stops at the end of
  // the file.
  WriteAll(dir.File("t.dbt"), With(Header(MemoFormat::kDBase3, 512), Bytes(std::string(700, 'z'))));
  TQxSmartDBF table;
  OpenShared(table, path);
  table.Append();
  table.FieldByName("TEXTO").SetData("         1");
  table.Post();
  EXPECT_EQ(MemoOf(table), std::string(700, 'z'));
}

TEST(MemoDamage, BrokenFreeListsNeverLoopNorWriteFarAway) {
  TempDir dir;
  const std::string path = CreateMemoTable(dir, "t.dbf", xBaseIV);
  const std::string memo = dir.File("t.dbt");
  std::vector<uint8_t> file = Header(MemoFormat::kDBase4, 512);
  // Two free runs of one block that point at each other.
  file.resize(3 * 512);
  // Block 1 is a one-block run whose next is 2, and block 2 a one-block run whose next is 1.
  EncodeLE32(&file[512], 2), EncodeLE32(&file[516], 1);
  EncodeLE32(&file[1024], 1), EncodeLE32(&file[1028], 1);
  WriteAll(memo, file);
  {
    TQxSmartDBF table;
    OpenShared(table, path);
    table.Append();
    // 600 bytes fit in neither one-block run, and the walk would return to block 1. The save must
    // throw instead of looping.
    EXPECT_THROW(table.SaveLobContent(table.FieldByName("TEXTO"), Bytes(std::string(600, 'a')), false),
                 EQxDBFCorruptFile);
    // Cancel drops the record whose save failed.
    table.Cancel();
  }
  // A head far past the end of the file is taken as the end.
  file.resize(512);
  // 0x7FFFFFF0 blocks of 512 bytes would put the head about a terabyte out, while the file holds
  // only the header.
  EncodeLE32(file.data(), 0x7FFFFFF0);
  WriteAll(memo, file);
  TQxSmartDBF table;
  OpenShared(table, path);
  // The memo lands at block 1, right after the header. The file grows only by the 8-byte block
  // header, the 5 bytes of text and the end mark, not toward the far head.
  AppendMemo(table, 1, "short");
  EXPECT_EQ(table.FieldByName("TEXTO").AsString(), "         1");
  EXPECT_EQ(ReadAll(memo).size(), 512u + 8 + 5 + 1);  // with its 0x1F
}

TEST(MemoMissing, TheTableReadsAndSavesFailNamingTheFile) {
  TempDir dir;
  const std::string path = CreateMemoTable(dir, "t.dbf", xBaseIII);
  {
    TQxSmartDBF table;
    OpenShared(table, path);
    AppendMemo(table, 1, "kept");
  }
  // The memo file is removed while record 1 keeps its pointer to block 1.
  std::filesystem::remove(dir.File("t.dbt"));
  TQxSmartDBF table;
  OpenShared(table, path);
  // The table still opens without its memo file. The field keeps its pointer, and reading the memo
  // gives empty text rather than an error.
  EXPECT_FALSE(table.LobFileOpen());
  EXPECT_FALSE(table.FieldByName("TEXTO").IsNull());
  EXPECT_EQ(MemoOf(table), "");
  table.Edit();
  try {
    // Saving must throw EQxDBFIoError with the memo file's full path in its message.
    table.SaveLobContent(table.FieldByName("TEXTO"), Bytes("lost?"), false);
    FAIL() << "saved without a memo file";
  } catch (const EQxDBFIoError& e) {
    EXPECT_NE(std::string(e.what()).find(dir.File("t.dbt")), std::string::npos) << e.what();
  }
  // Cancel brings back the pointer the record had before the edit.
  table.Cancel();
  EXPECT_EQ(table.FieldByName("TEXTO").AsString(), "         1");
}

TEST(MemoConcurrency, TwoProgramsNeverTakeTheSameBlocks) {
  constexpr int kCount = 2000;
  for (const xBaseVersion version : {xBaseIII, xBaseIV, xFoxPro}) {
    SCOPED_TRACE(VersionName(version));
    TempDir dir;
    const std::string path = CreateMemoTable(dir, "t.dbf", version);
    const std::string child = qxdbf_test::ChildProgram("memo_writer_child");
    // Two writer children run at once on one table, with tags 1 and 2 and 2000 memos each. Both
    // must exit 0 before the table is read.
    qxdbf_test::ChildProcess first({child, path, "1", std::to_string(kCount)});
    qxdbf_test::ChildProcess second({child, path, "2", std::to_string(kCount)});
    ASSERT_EQ(first.Wait(), 0);
    ASSERT_EQ(second.Wait(), 0);
    TQxSmartDBF table;
    OpenShared(table, path);
    int records = 0;
    for (table.First(); !table.Eof(); table.Next(), ++records) {
      const int id = table.FieldByName("ID").AsInteger();
      // An ID is read as tag*10000 plus index, so ID 20017 must hold writer 2's memo 17. A memo
      // sharing blocks with another would read back wrong here.
      ASSERT_EQ(MemoOf(table), qxdbf_test::MemoChildText(id / 10000, id % 10000)) << "record " << table.RecNo();
    }
    // 4000 records in all, none lost.
    EXPECT_EQ(records, 2 * kCount);
  }
}

}  // namespace

namespace {

TEST(MemoStream, ReadsTheMemoAndSavesOnlyWhatChanged) {
  TempDir dir;
  const std::string path = CreateMemoTable(dir, "t.dbf", xFoxPro);
  TQxSmartDBF table;
  OpenShared(table, path);
  AppendMemo(table, 1, "first");
  // File size after the first memo, to show below that reading alone writes nothing.
  const size_t size = ReadAll(dir.File("t.fpt")).size();
  table.Edit();
  {
    // A read stream holds the saved content and starts unmodified. It is released at the end of
    // this block.
    auto stream = table.CreateBlobStream(table.FieldByName("TEXTO"), bmRead);
    EXPECT_EQ(std::string(stream->Data().begin(), stream->Data().end()), "first");
    EXPECT_FALSE(stream->Modified());
  }
  EXPECT_EQ(ReadAll(dir.File("t.fpt")).size(), size);  // an unchanged stream writes nothing
  {
    // A write stream starts empty whatever the memo held. After Save it is no longer marked
    // modified.
    auto stream = table.CreateBlobStream(table.FieldByName("TEXTO"), bmWrite);
    EXPECT_EQ(stream->Size(), 0);
    stream->Write("second", 6);
    stream->Save();
    EXPECT_FALSE(stream->Modified());
  }
  // Post keeps the memo saved through the stream.
  table.Post();
  EXPECT_EQ(MemoOf(table), "second");
  // A field of no memo kind has no memo stream.
  std::vector<uint8_t> content;
  // ID is numeric, so asking for its memo content throws.
  EXPECT_THROW(table.LobContent(table.FieldByName("ID"), content), EQxDBFError);
}

}  // namespace

namespace {

TEST(MemoPack, ResavedMemosReplaceTheOldFileWhole) {
  TempDir dir;
  const std::string path = CreateMemoTable(dir, "t.dbf", xFoxPro);
  const std::string memo = dir.File("t.fpt");
  TQxSmartDBF table;
  OpenShared(table, path);
  // Memos of 700*i bytes are replaced by memos of 100*i bytes, so the file ends up larger than the
  // current memos need.
  for (int i = 1; i <= 4; ++i) AppendMemo(table, i, std::string(700 * i, static_cast<char>('a' + i)));
  for (int i = 1; i <= 4; ++i) SetMemo(table, i, std::string(100 * i, static_cast<char>('k' + i)));
  // Size before packing; the packed file must end up smaller than this.
  const size_t before = ReadAll(memo).size();
  const std::string packed = dir.File("t.pack");
  // Between Open and Close each memo is read and saved again. PackLobHandlerClose then puts the
  // new file at the memo path.
  table.PackLobHandlerOpen(packed);
  for (table.First(); !table.Eof(); table.Next()) {
    std::vector<uint8_t> content;
    table.LobContent(table.FieldByName("TEXTO"), content);
    table.Edit();
    table.SaveLobContent(table.FieldByName("TEXTO"), content, false);
    table.Post();
  }
  table.PackLobHandlerClose(memo, packed);
  // The packed file was renamed away, and the table has its memo file open again.
  EXPECT_FALSE(std::filesystem::exists(packed));
  EXPECT_TRUE(table.LobFileOpen());
  EXPECT_LT(ReadAll(memo).size(), before);
  for (int i = 1; i <= 4; ++i) {
    table.SetRecNo(i);
    EXPECT_EQ(MemoOf(table), std::string(100 * i, static_cast<char>('k' + i)));
  }
  // A new file that cannot take the old one's place: the system's reason.
  table.PackLobHandlerOpen(packed);
  try {
    table.PackLobHandlerClose(dir.File("none/t.fpt"), packed);
    FAIL() << "renamed into a missing folder";
  } catch (const EQxDBFIoError& e) {
    const std::string text = e.what();
    // rfind from position 0 checks that the message begins with this text. Error code 2 is the
    // system's code for a missing file or folder.
    EXPECT_EQ(text.rfind("TQxSmartDBF.PackLobHandlerClose: Can not rename file \"" + packed + "\" to \"" +
                             dir.File("none/t.fpt") + "\" !\r\n####> OS info\r\nError code: 2\r\nError message: ",
                         0),
              0u)
        << text;
  }
}

}  // namespace

namespace {

TEST(MemoInPlace, ReusesTheBlockOnlyWhenTheNewMemoFits) {
  for (const xBaseVersion version : {xBaseIII, xBaseIV, xFoxPro}) {
    SCOPED_TRACE(VersionName(version));
    TempDir dir;
    TQxSmartDBF table;
    OpenShared(table, CreateMemoTable(dir, "t.dbf", version));
    // A 6-byte memo, whose pointer is kept for the comparisons below.
    AppendMemo(table, 1, "abcdef");
    const std::string pointer = table.FieldByName("TEXTO").AsString();
    table.Edit();
    TMemoryStream shorter;
    shorter.Write("xyz", 3);
    // 3 bytes, shorter than the memo there: written over the same block, so the pointer stays.
    table.SaveLobInPlace(shorter, table.FieldByName("TEXTO"));
    table.Post();
    EXPECT_EQ(table.FieldByName("TEXTO").AsString(), pointer);
    EXPECT_EQ(MemoOf(table), "xyz");
    table.Edit();
    TMemoryStream longer;
    longer.Write("much longer than before", 23);
    // 23 bytes, longer than the 6 first saved: the memo gets a new pointer, even though one
    // 512-byte block would hold it.
    table.SaveLobInPlace(longer, table.FieldByName("TEXTO"));
    table.Post();
    EXPECT_NE(table.FieldByName("TEXTO").AsString(), pointer);
    EXPECT_EQ(MemoOf(table), "much longer than before");
  }
}

}  // namespace
