// Memo files shared with other DBF implementations (python3-dbfread and
// python3-dbf, run as child processes through tests/fixtures/peer_memo.py):
// what the engine writes they read with the same contents, and the engine
// reads what they write. Skipped when python3 or its modules are missing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dbf/access_mode.h"
#include "dbf/smart_dbf.h"
#include "test_util.h"

namespace {

using namespace qxdbf;
using qxdbf_test::ChildProcess;
using qxdbf_test::TempDir;

constexpr int kRecords = 7;

// The memo of record i, as peer_memo.py's memo_text gives it, in code page
// 1252.
std::string MemoText(int i) {
  if (i % 3 == 0) return {};
  std::string out;
  const std::string piece = "Memo " + std::to_string(i) + " a\xE7\xE3o; ";
  for (int r = 0; r < i * 40; ++r) out += piece;
  return out;
}

std::string Line(int i, const std::string& memo) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (const unsigned char c : memo) {
    hex += kDigits[c >> 4];
    hex += kDigits[c & 0x0F];
  }
  return std::to_string(i) + "\t" + (memo.empty() ? "-" : hex);
}

bool PeerAvailable(const char* module) {
  if (access("/usr/bin/python3", X_OK) != 0) return false;
  return qxdbf_test::RunProgram({"/usr/bin/python3", "-c", std::string("import ") + module}) == 0;
}

std::vector<std::string> PeerRead(const std::string& how, const std::string& path) {
  ChildProcess child({"/usr/bin/python3", PEER_MEMO_SCRIPT, how, path});
  std::vector<std::string> lines;
  for (std::string line = child.ReadLine(); !line.empty(); line = child.ReadLine()) lines.push_back(line);
  EXPECT_EQ(child.Wait(), 0) << how << " " << path;
  return lines;
}

void OpenShared(TQxSmartDBF& table, const std::string& path) {
  table.SetDBFFileName(path);
  table.AccessMode().SetAccessMode(kReadWriteShared);
  table.Open();
}

void SaveMemo(TQxSmartDBF& table, const std::string& text) {
  table.SaveLobContent(table.FieldByName("TEXTO"), std::vector<uint8_t>(text.begin(), text.end()), false);
}

// Writes the memos through the engine; record 2 gets a first, longer text
// and is then rewritten, so that the readers see the latest one.
void WriteWithEngine(const std::string& path, xBaseVersion version) {
  {
    TQxSmartDBF table;
    table.SetDBFFileName(path);
    table.SetDbfVersion(version);
    table.DBFFieldDefs().Add("ID", 'N', 6);
    table.DBFFieldDefs().Add("TEXTO", 'M', 10);
    table.CreateTable();
  }
  TQxSmartDBF table;
  OpenShared(table, path);
  for (int i = 1; i <= kRecords; ++i) {
    table.Append();
    table.FieldByName("ID").SetAsInteger(i);
    SaveMemo(table, i == 2 ? std::string(3000, 'q') : MemoText(i));
    table.Post();
  }
  table.SetRecNo(2);
  table.Edit();
  SaveMemo(table, MemoText(2));
  table.Post();
}

// The first line that differs, cut short: memos are long.
std::string FirstDifference(const std::vector<std::string>& got, const std::vector<std::string>& want) {
  for (size_t i = 0; i < std::max(got.size(), want.size()); ++i) {
    const std::string a = i < got.size() ? got[i] : "(none)", b = i < want.size() ? want[i] : "(none)";
    if (a != b) return "line " + std::to_string(i + 1) + ": got " + a.substr(0, 60) + "... want " + b.substr(0, 60) + "...";
  }
  return {};
}

std::vector<std::string> Expected() {
  std::vector<std::string> lines;
  for (int i = 1; i <= kRecords; ++i) lines.push_back(Line(i, MemoText(i)));
  return lines;
}

TEST(MemoInterop, OtherReadersReadWhatTheEngineWrites) {
  if (!PeerAvailable("dbfread")) GTEST_SKIP() << "python3-dbfread is not installed";
  const bool dbf_module = PeerAvailable("dbf");
  struct Case {
    xBaseVersion version;
    bool dbf_reads;  // the dbf module reads no dBase IV memo files
  };
  for (const Case c : {Case{xBaseIII, true}, Case{xBaseIV, false}, Case{xFoxPro, true}, Case{xVisualFoxPro, true}}) {
    SCOPED_TRACE(VersionName(c.version));
    TempDir dir;
    const std::string path = dir.File("engine.dbf");
    WriteWithEngine(path, c.version);
    EXPECT_EQ(FirstDifference(PeerRead("read", path), Expected()), "");
    if (c.dbf_reads && dbf_module) {
      EXPECT_EQ(FirstDifference(PeerRead("read-dbf", path), Expected()), "");
    }
  }
}

TEST(MemoInterop, TheEngineReadsWhatOtherWritersWrite) {
  if (!PeerAvailable("dbf")) GTEST_SKIP() << "python3-dbf is not installed";
  for (const std::string kind : {"db3", "fp", "vfp"}) {
    SCOPED_TRACE(kind);
    TempDir dir;
    const std::string path = dir.File("peer.dbf");
    ASSERT_EQ(qxdbf_test::RunProgram({"/usr/bin/python3", PEER_MEMO_SCRIPT, "write", path, kind}), 0);
    TQxSmartDBF table;
    OpenShared(table, path);
    ASSERT_TRUE(table.LobFileOpen());
    std::vector<std::string> lines;
    for (table.First(); !table.Eof(); table.Next()) {
      std::vector<uint8_t> content;
      table.LobContent(table.FieldByName("TEXTO"), content);
      lines.push_back(Line(table.FieldByName("ID").AsInteger(), std::string(content.begin(), content.end())));
    }
    EXPECT_EQ(FirstDifference(lines, Expected()), "");
    // And a memo the engine adds there reads back in the other program.
    table.Append();
    table.FieldByName("ID").SetAsInteger(8);
    SaveMemo(table, MemoText(8));
    table.Post();
    table.Close();
    const std::vector<std::string> after = PeerRead("read", path);
    ASSERT_EQ(after.size(), static_cast<size_t>(kRecords + 1));
    EXPECT_TRUE(after.back() == Line(8, MemoText(8))) << after.back().substr(0, 60);
  }
}

}  // namespace
