// Memo content under the table's Crypt: stored enciphered under the memo's
// file offset, with block headers, lengths and end marks left plain so the
// file keeps its layout; read back plain, rewritten in place and anew.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dbf/errors.h"
#include "dbf/smart_dbf.h"
#include "test_util.h"

namespace qxdbf {
namespace {

using qxdbf_test::TempDir;

// Creates the table with ID N(6) and the memo field TEXTO and returns the .dbf path. The tests
// find the memo file beside it, named t plus the extension their case gives.
std::string CreateMemoTable(const TempDir& dir, xBaseVersion version) {
  const std::string path = dir.File("t.dbf");
  TQxSmartDBF table;
  table.SetDBFFileName(path);
  table.SetDbfVersion(version);
  table.DBFFieldDefs().Add("ID", 'N', 6);
  table.DBFFieldDefs().Add("TEXTO", 'M', 10);
  table.CreateTable();
  return path;
}

// Sets the cipher before Open, with the one password every test here uses. Each caller leaves
// active at its default of true.
void Open(TQxSmartDBF& table, const std::string& path, TCryptMethod method, bool active = true) {
  table.SetDBFFileName(path);
  table.AccessMode().SetAccessMode(kReadWriteShared);
  table.Crypt().SetCryptMethod(method);
  table.Crypt().SetPassword("memo pw");
  table.Crypt().SetActive(active);
  table.Open();
}

// Returns the current record's memo as LobContent gives it. These tests expect that to be the
// plain text, whatever bytes the file holds.
std::string MemoOf(TQxSmartDBF& table) {
  std::vector<uint8_t> content;
  table.LobContent(table.FieldByName("TEXTO"), content);
  return {content.begin(), content.end()};
}

// Posts after saving, so each call also ends the Append or Edit the caller began.
void SaveMemo(TQxSmartDBF& table, const std::string& text) {
  table.SaveLobContent(table.FieldByName("TEXTO"), std::vector<uint8_t>(text.begin(), text.end()), false);
  table.Post();
}

// Gives each record its own text, so each one can be searched for by itself in the raw memo file.
std::string Text(int n) { return "memo number " + std::to_string(n) + " of the enciphered table"; }

// Scans the whole file's bytes for the plain text. A miss is the evidence that the memo was stored
// enciphered.
bool FileHolds(const std::string& path, const std::string& text) {
  const auto bytes = qxdbf_test::ReadAll(path);
  return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

struct Case {
  xBaseVersion version;
  const char* memo_ext;
  TCryptMethod method;
};

class MemoCryptTest : public ::testing::TestWithParam<Case> {};

TEST_P(MemoCryptTest, MemosAreStoredEncipheredAndReadBackPlain) {
  TempDir dir;
  const std::string path = CreateMemoTable(dir, GetParam().version);
  const std::string memo_path = dir.File(std::string("t") + GetParam().memo_ext);
  {
    TQxSmartDBF table;
    Open(table, path, GetParam().method);
    for (int n = 1; n <= 3; ++n) {
      table.Append();
      table.FieldByName("ID").SetAsInteger(n);
      SaveMemo(table, Text(n));
    }
    table.SetRecNo(2);
    table.Edit();
    // Record 2 gets a longer text, so a rewritten enciphered memo is read back as well.
    SaveMemo(table, Text(2) + ", edited and longer than it was before");
  }
  // Runs after the table above has gone out of scope. The edited memo begins with Text(2), so this
  // loop checks it too.
  for (int n = 1; n <= 3; ++n) EXPECT_FALSE(FileHolds(memo_path, Text(n))) << n;

  TQxSmartDBF table;
  Open(table, path, GetParam().method);
  // Open leaves record 1 current, as this first read relies on.
  EXPECT_EQ(MemoOf(table), Text(1));
  table.Next();
  EXPECT_EQ(MemoOf(table), Text(2) + ", edited and longer than it was before");
  table.Next();
  EXPECT_EQ(MemoOf(table), Text(3));
}

// One dBase IV case and two FoxPro cases, each with a different cipher method.
INSTANTIATE_TEST_SUITE_P(Formats, MemoCryptTest,
                         ::testing::Values(Case{xBaseIV, ".dbt", cmGost}, Case{xFoxPro, ".fpt", cmXOR},
                                           Case{xFoxPro, ".fpt", cmGost1}));

TEST(MemoCryptDBase3, AMemoWhoseCipherHoldsTheEndMarkIsRefused) {
  // A dBase III text memo ends at its first 0x1A: enciphered content that
  // holds one would read back cut short, so it is refused before anything
  // is written. Memo offsets are multiples of 512: all under context 0.
  TQxDBFCrypt crypt;
  // Uses the same method and password that Open gives the table, so the cipher computed here
  // matches what the table would store at context 0.
  crypt.SetCryptMethod(cmXOR);
  crypt.SetPassword("memo pw");
  crypt.SetActive(true);
  // Takes the text by value and enciphers that copy in place, then looks for 0x1A in the result.
  auto holds_mark = [&](std::string text) {
    crypt.Encrypt(0, text.data(), static_cast<int32_t>(text.size()));
    return text.find('\x1A') != std::string::npos;
  };
  std::string fits, refused;
  // Tries every first byte from 0 to 255 ahead of " memo" and keeps the last text of each kind.
  // The asserts stop the test if this password leaves either kind empty.
  for (int n = 0; n < 256; ++n) {
    const std::string text = std::string(1, static_cast<char>(n)) + " memo";
    (holds_mark(text) ? refused : fits) = text;
  }
  ASSERT_FALSE(fits.empty());
  ASSERT_FALSE(refused.empty());

  TempDir dir;
  const std::string path = CreateMemoTable(dir, xBaseIII);
  TQxSmartDBF table;
  Open(table, path, cmXOR);
  table.Append();
  SaveMemo(table, fits);
  // Snapshot of the memo file after the first memo, so the comparison below proves the refused
  // save wrote nothing.
  const auto memo_before = qxdbf_test::ReadAll(dir.File("t.dbt"));
  table.Append();
  EXPECT_THROW(SaveMemo(table, refused), EQxDBFBadArgument);
  // Drops the second appended record, which never got its memo.
  table.Cancel();
  EXPECT_EQ(qxdbf_test::ReadAll(dir.File("t.dbt")), memo_before);
  table.Close();
  // Reopened from the file, record 1 must still hold the memo that fits.
  Open(table, path, cmXOR);
  EXPECT_EQ(MemoOf(table), fits);
}

}  // namespace
}  // namespace qxdbf
