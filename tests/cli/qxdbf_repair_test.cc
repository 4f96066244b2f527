// qxdbf repair, pack and zap on damaged tables built here and on copies of
// the fixtures, and killed at each step of putting their files in place.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "dbf/smart_dbf.h"
#include "test_util.h"

namespace {

namespace fs = std::filesystem;
using qxdbf_test::RawField;
using Bytes = std::vector<uint8_t>;
using Lines = std::vector<std::string>;

// A record is 1 flag byte plus 4 + 6 + 8 + 1 field bytes, 20 in all.
const std::vector<RawField> kFields = {{"CODIGO", 'C', 4}, {"PRECO", 'N', 6, 2}, {"DATA", 'D', 8}, {"ATIVO", 'L', 1}};
// Record 1 is " " (live), "A001", "  1.50", "20240131", "T". Record 3 is deleted ('*'), with a
// blank date and '?' as its logical value.
const std::vector<std::string> kRecords = {" A001  1.5020240131T", " A002 12.0020231231F", "*A003  0.25        ?"};

Lines Qxdbf(const Lines& args, int& status) { return qxdbf_test::CliOutput(args, status); }

// This quotes text for /bin/sh. Each ' becomes '\'' (close, escaped quote, reopen), so a'b turns
// into 'a'\''b'.
std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// True when any line contains text anywhere in it, not only when a line equals it.
bool Names(const Lines& lines, const std::string& text) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

// The names in `dir` starting with `prefix`.
Lines Starting(const std::string& dir, const std::string& prefix) {
  Lines names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(prefix, 0) == 0) names.push_back(name);
  }
  // directory_iterator gives no fixed order, so the names are sorted before being compared with
  // expected lists.
  std::sort(names.begin(), names.end());
  return names;
}

Bytes Cat(const Bytes& a, const std::string& b) {
  Bytes out = a;
  out.insert(out.end(), b.begin(), b.end());
  return out;
}

// Each damage repair mends: afterwards check is clean, the file is the
// whole table again, the backup holds the damaged file and the partial
// record lies aside.
TEST(QxdbfRepair, MendsTheFileAndKeepsEveryWholeRecord) {
  const Bytes whole = qxdbf_test::BuildTable(kFields, kRecords);
  // Built without the 0x1A end marker, as the repair dry run below confirms.
  const Bytes unmarked = qxdbf_test::BuildTable(kFields, kRecords, 0x03, false);
  Bytes future = whole;
  // Byte 1 of a dBase header is the year of the last update, counted from 1900.
  future[1] = 250;  // 2150
  struct Case {
    std::string name;
    Bytes damaged;
    std::string partial;  // what goes aside; empty: no partial file
  };
  const std::vector<Case> cases = {
      {"stale count", qxdbf_test::BuildTable(kFields, kRecords, 0x03, true, -1, -1, 9), ""},
      {"no marker", unmarked, ""},
      {"partial record", Cat(unmarked, " A00"), " A00"},
      {"partial record and marker", Cat(unmarked, " A0\x1A"), " A0"},
      {"bytes after the marker", Cat(whole, "xy"), "\x1Axy"},
      {"date of last update in the future", future, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qxdbf_test::TempDir dir;
    const std::string path = dir.File("t.dbf");
    qxdbf_test::WriteAll(path, c.damaged);
    int status = -1;
    const Lines out = Qxdbf({"repair", path}, status);
    ASSERT_EQ(status, 0) << ::testing::PrintToString(out);
    EXPECT_EQ(Qxdbf({"check", path}, status), Lines{});
    EXPECT_EQ(status, 0);
    const Bytes repaired = qxdbf_test::ReadAll(path);
    // Every damage must come back to the byte length of the intact table.
    ASSERT_EQ(repaired.size(), whole.size());
    EXPECT_TRUE(std::equal(whole.begin() + 4, whole.end(), repaired.begin() + 4));  // all but the date
    // Each repair leaves exactly one backup, named with the t.dbf.bak- prefix.
    const Lines backups = Starting(dir.path(), "t.dbf.bak-");
    ASSERT_EQ(backups.size(), 1u);
    // The backup holds the damaged bytes exactly, not the repaired ones.
    EXPECT_EQ(qxdbf_test::ReadAll(dir.File(backups[0])), c.damaged);
    const Lines partials = Starting(dir.path(), "t.dbf.partial-");
    if (c.partial.empty()) {
      EXPECT_EQ(partials, Lines{});
    } else {
      ASSERT_EQ(partials.size(), 1u);
      EXPECT_EQ(qxdbf_test::ReadAll(dir.File(partials[0])), Bytes(c.partial.begin(), c.partial.end()));
    }
  }
}

TEST(QxdbfRepair, ListsValuesThatDoNotReadAndLeavesThem) {
  qxdbf_test::TempDir dir;
  const std::string path = dir.File("t.dbf");
  std::vector<std::string> records = kRecords;
  // " 1x.00" fills PRECO's 6 bytes but is not a number.
  records[1] = " A002 1x.0020231231F";
  qxdbf_test::WriteAll(path, qxdbf_test::BuildTable(kFields, records, 0x03, false));
  const Bytes before = qxdbf_test::ReadAll(path);
  int status = -1;
  // --dry-run only reports: the file stays as it is and no file is made beside it.
  Lines out = Qxdbf({"repair", path, "--dry-run"}, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out, (Lines{"left as it is: record 2, PRECO: the value \" 1x.00\" does not read as a N field",
                        "would write the 0x1A after record 3"}));
  EXPECT_EQ(qxdbf_test::ReadAll(path), before);
  // The prefix "t.dbf." also catches backups and partial files, so none may exist after a dry run.
  EXPECT_EQ(Starting(dir.path(), "t.dbf."), Lines{});
  out = Qxdbf({"repair", path}, status);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(Names(out, "left as it is: record 2, PRECO"));
  const Bytes after = qxdbf_test::ReadAll(path);
  // The unreadable value is still there, byte for byte. Repair changed only the date and added the
  // end marker.
  EXPECT_TRUE(std::equal(before.begin() + 4, before.end(), after.begin() + 4));
  EXPECT_EQ(after.back(), 0x1A);
  // A second repair still lists the value but finds nothing to change.
  out = Qxdbf({"repair", path}, status);
  EXPECT_EQ(out, (Lines{"left as it is: record 2, PRECO: the value \" 1x.00\" does not read as a N field",
                        "nothing to repair"}));

  // The header starts with 32 bytes and each of the 4 descriptors takes 32 more, with a one-byte
  // terminator, so the descriptors end at 161. The header length here is 164, which repair reports
  // but leaves as it is.
  qxdbf_test::WriteAll(path, qxdbf_test::BuildTable(kFields, kRecords, 0x03, true, 32 * 4 + 36));
  EXPECT_EQ(Qxdbf({"repair", path}, status),
            (Lines{"left as it is: the header length is 164, the descriptors end at 161", "nothing to repair"}));
}

TEST(QxdbfRepair, RebuildsTheIndexesGiven) {
  qxdbf_test::TempDir dir;
  const std::string table = dir.File("produtos.dbf"), codigo = dir.File("codigo.ntx"), nome = dir.File("nome.ntx");
  fs::copy_file(std::string(VELTRIX_NTX_FIXTURES) + "/produtos.dbf", table);
  fs::copy_file(std::string(VELTRIX_NTX_FIXTURES) + "/codigo.ntx", codigo);
  fs::copy_file(std::string(VELTRIX_NTX_FIXTURES) + "/nome.ntx", nome);
  int status = -1;
  // Only the table gets the new record, so both indexes now miss it.
  Qxdbf({"append", table, "CODIGO=ZZZ999", "NOME=NOVO"}, status);
  ASSERT_EQ(status, 0);
  // Status 1 here shows the stale indexes. check takes both files after one --index, while repair
  // below gives --index once per file.
  Qxdbf({"check", table, "--index", codigo, nome}, status);
  ASSERT_EQ(status, 1);
  Qxdbf({"repair", table, "--index", codigo, "--index", nome}, status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(Qxdbf({"check", table, "--index", codigo, nome}, status), Lines{});
  EXPECT_EQ(status, 0);
  // The fixture holds 3000 records, so the appended record is 3001. Its key ZZZ999 sorts last, so
  // it comes last in the key listing.
  EXPECT_EQ(Qxdbf({"index", "keys", table, codigo}, status).back().substr(0, 5), "3001\t");
  // The rebuilt index replaces the file itself. Nothing else named codigo.ntx-something is left
  // beside it.
  EXPECT_EQ(Starting(dir.path(), "codigo.ntx"), Lines{"codigo.ntx"});
}

TEST(QxdbfRepair, RefusesAnIndexWithoutAKeyExpressionBeforeChangingAnything) {
  qxdbf_test::TempDir dir;
  const std::string path = dir.File("t.dbf");
  qxdbf_test::WriteAll(path, qxdbf_test::BuildTable(kFields, kRecords, 0x03, false));
  // A file of 100 zero bytes holds no key expression.
  qxdbf_test::WriteAll(dir.File("bad.ntx"), Bytes(100, 0));
  const Bytes before = qxdbf_test::ReadAll(path);
  int status = -1;
  Qxdbf({"repair", path, "--index", dir.File("bad.ntx")}, status);
  EXPECT_EQ(status, 1);
  // The index is read before anything is written, so the table is unchanged and no backup exists.
  EXPECT_EQ(qxdbf_test::ReadAll(path), before);
  EXPECT_EQ(Starting(dir.path(), "t.dbf."), Lines{});
}

// pack keeps every live record with its memo, in order, and the indexes
// list exactly them; zap leaves an empty table, memo file and index.
TEST(QxdbfPack, KeepsEveryLiveRecordItsMemoAndItsIndexEntries) {
  for (const char* name : {"notas_dbt", "notas_fpt"}) {
    SCOPED_TRACE(name);
    qxdbf_test::TempDir dir;
    const std::string ext = std::string(name) == "notas_dbt" ? ".dbt" : ".fpt";
    const std::string table = dir.File("notas.dbf"), memo = dir.File("notas" + ext), index = dir.File("id.ntx");
    fs::copy_file(std::string(VELTRIX_MEMO_FIXTURES) + "/" + name + ".dbf", table);
    fs::copy_file(std::string(VELTRIX_MEMO_FIXTURES) + "/" + name + ext, memo);
    int status = -1;
    Qxdbf({"index", "create", table, index, "--key", "ID"}, status);
    ASSERT_EQ(status, 0);
    // Each delete also passes the index, so the index stays in step. 40 records minus these 5
    // leaves 35 live ones.
    for (const char* recno : {"1", "2", "9", "39", "40"}) {
      Qxdbf({"delete", table, recno, "--index", index}, status);
      ASSERT_EQ(status, 0);
    }
    const Lines live = Qxdbf({"dump", table}, status);
    // 36 lines are the header line plus the 35 live records.
    ASSERT_EQ(live.size(), 36u);
    const auto memo_size = fs::file_size(memo);
    Lines out = Qxdbf({"pack", table, "--index", index}, status);
    ASSERT_EQ(status, 0) << ::testing::PrintToString(out);
    EXPECT_EQ(out.back(), "35 records kept, 5 removed");
    EXPECT_EQ(Qxdbf({"dump", table}, status), live);
    // The memos of the removed records are dropped, so the memo file shrinks.
    EXPECT_LT(fs::file_size(memo), memo_size);
    EXPECT_EQ(Qxdbf({"check", table, "--index", index}, status), Lines{});
    EXPECT_EQ(status, 0);
    // The index lists exactly the 35 records that were kept.
    EXPECT_EQ(Qxdbf({"index", "keys", table, index}, status).size(), 35u);
    // pack backs up both the table and the memo file, once each.
    EXPECT_EQ(Starting(dir.path(), "notas.dbf.bak-").size(), 1u);
    EXPECT_EQ(Starting(dir.path(), "notas" + ext + ".bak-").size(), 1u);

    out = Qxdbf({"zap", table, "--index", index}, status);
    ASSERT_EQ(status, 0) << ::testing::PrintToString(out);
    // With --deleted the dump adds a leading "*" column. After zap only the header line remains.
    EXPECT_EQ(Qxdbf({"dump", table, "--deleted"}, status), Lines{"*,ID,TEXTO"});
    EXPECT_EQ(Qxdbf({"check", table, "--index", index}, status), Lines{});
    EXPECT_EQ(Qxdbf({"index", "keys", table, index}, status), Lines{});
    // After zap the memo file is 512 bytes, and so holds no memo data.
    EXPECT_EQ(fs::file_size(memo), 512u);
  }
}

TEST(QxdbfPack, ThePackOfTheFixtureKeepsItsLiveRecordsAndIndexes) {
  qxdbf_test::TempDir dir;
  const std::string table = dir.File("produtos.dbf"), codigo = dir.File("codigo.ntx"), grupo = dir.File("grupo.ntx");
  fs::copy_file(std::string(VELTRIX_NTX_FIXTURES) + "/produtos.dbf", table);
  fs::copy_file(std::string(VELTRIX_NTX_FIXTURES) + "/codigo.ntx", codigo);
  fs::copy_file(std::string(VELTRIX_NTX_FIXTURES) + "/grupo.ntx", grupo);
  int status = -1;
  const Lines live = Qxdbf({"dump", table}, status);
  const Lines out = Qxdbf({"pack", table, "--index", codigo, grupo}, status);
  ASSERT_EQ(status, 0);
  // The fixture has 3000 records, 33 of them deleted.
  EXPECT_EQ(out.back(), "2967 records kept, 33 removed");
  EXPECT_EQ(Qxdbf({"dump", table}, status), live);
  // With no deleted record left, --deleted shows nothing more than a plain dump.
  EXPECT_EQ(Qxdbf({"dump", table, "--deleted"}, status).size(), live.size());
  EXPECT_EQ(Qxdbf({"check", table, "--index", codigo, grupo}, status), Lines{});
  EXPECT_EQ(status, 0);
}

TEST(QxdbfPack, RefusesATableEndingWithAPartialRecord) {
  qxdbf_test::TempDir dir;
  const std::string path = dir.File("t.dbf");
  // The 3-byte tail is shorter than a 20-byte record, so pack has no whole record to keep there.
  qxdbf_test::WriteAll(path, Cat(qxdbf_test::BuildTable(kFields, kRecords, 0x03, false), " A0"));
  const Bytes before = qxdbf_test::ReadAll(path);
  int status = -1;
  Qxdbf({"pack", path}, status);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(qxdbf_test::ReadAll(path), before);
  EXPECT_EQ(Starting(dir.path(), "t.dbf."), Lines{});
}

TEST(QxdbfPack, RefusesATableAnotherProgramHolds) {
  qxdbf_test::TempDir dir;
  const std::string path = dir.File("t.dbf");
  qxdbf_test::WriteAll(path, qxdbf_test::BuildTable(kFields, kRecords));
  const Bytes before = qxdbf_test::ReadAll(path);
  // The other program is a second qxdbf holding a lock on record 1 for 20 seconds.
  qxdbf_test::ChildProcess holder({qxdbf_test::CliProgram(), "lock", path, "--record", "1", "--seconds", "20"});
  // Waiting for the holder's first line means pack runs only after the holder has written that
  // line.
  holder.ReadLine();
  const std::string err = dir.File("err.txt");
  // Standard error goes to a file, so the message can be checked after the shell's exit status.
  const std::string command = Quoted(qxdbf_test::CliProgram()) + " pack " + Quoted(path) + " 2>" + Quoted(err);
  EXPECT_EQ(qxdbf_test::RunProgram({"/bin/sh", "-c", command}), 1);
  const Bytes message = qxdbf_test::ReadAll(err);
  EXPECT_NE(std::string(message.begin(), message.end()).find("another program has it open; nothing changed"),
            std::string::npos);
  fs::remove(err);
  // The holder is killed before the files are read, but its lock did not change them.
  holder.Kill();
  EXPECT_EQ(qxdbf_test::ReadAll(path), before);
  EXPECT_EQ(Starting(dir.path(), "t.dbf."), Lines{});
}

}  // namespace

namespace {

// Runs qxdbf killed at the step `kill_at` (dbf/kill_point.h); answers its
// exit status, -1 when it was killed.
int QxdbfKilledAt(const std::string& kill_at, const Lines& args) {
  // exec makes qxdbf replace the shell, so the process waited on is the tool itself and a kill
  // shows up as -1. VELTRIX_KILL_AT names the step where the tool is to stop.
  std::string command = "exec env VELTRIX_KILL_AT=" + kill_at + " " + Quoted(qxdbf_test::CliProgram());
  for (const std::string& a : args) command += " " + Quoted(a);
  // Standard error is thrown away, because an interrupted run's messages are not checked.
  command += " 2>/dev/null";
  qxdbf_test::ChildProcess child({"/bin/sh", "-c", command});
  return child.Wait();
}

// The table, memo and index files of a pack, as bytes.
struct PackFiles {
  Bytes table, memo, index;
  // The defaulted == compares all three byte vectors.
  bool operator==(const PackFiles&) const = default;
};

struct PackDir {
  qxdbf_test::TempDir dir;
  // These members are set up in declaration order, so dir exists before table, memo and index use
  // it.
  std::string table = dir.File("notas.dbf"), memo = dir.File("notas.dbt"), index = dir.File("id.ntx");

  PackDir() {
    fs::copy_file(std::string(VELTRIX_MEMO_FIXTURES) + "/notas_dbt.dbf", table);
    fs::copy_file(std::string(VELTRIX_MEMO_FIXTURES) + "/notas_dbt.dbt", memo);
    int status = -1;
    Qxdbf({"index", "create", table, index, "--key", "ID"}, status);
    // Records 2, 5, 17 and 40 are deleted through the index, so a pack changes the table, the memo
    // file and the index.
    for (const char* recno : {"2", "5", "17", "40"}) Qxdbf({"delete", table, recno, "--index", index}, status);
  }
  PackFiles Files() const {
    return {qxdbf_test::ReadAll(table), qxdbf_test::ReadAll(memo), qxdbf_test::ReadAll(index)};
  }
  Lines Pack() const {
    int status = -1;
    Lines out = Qxdbf({"pack", table, "--index", index}, status);
    EXPECT_EQ(status, 0) << ::testing::PrintToString(out);
    return out;
  }
};

}  // namespace

// Killed at each step, a pack leaves each of the table, its memo file and
// its index whole, as before or as after; check names an interrupted
// change, and the next pack finishes it to the same files a pack that ran
// through gives.
TEST(QxdbfPack, AKillAtAnyStepLeavesEachFileAsBeforeOrAfter) {
  // One run that is never killed gives the expected files before and after a pack.
  PackDir reference;
  const PackFiles before = reference.Files();
  reference.Pack();
  const PackFiles after = reference.Files();
  // Both files must differ after a pack, or "as before or after" would prove nothing.
  ASSERT_NE(before.table, after.table);
  ASSERT_NE(before.memo, after.memo);

  struct Step {
    std::string kill_at;
    // The step decides which outcome is expected. Before the journal exists the files must be
    // exactly as before, and only afterwards may check report an interruption.
    bool decided;  // the journal is in place
  };
  for (const Step& step : {Step{"ntx.build.finished", false}, Step{"swap.decided", true},
                           Step{"swap.renamed", true}, Step{"swap.renamed@2", true}, Step{"swap.renamed@3", true}}) {
    SCOPED_TRACE(step.kill_at);
    PackDir run;
    ASSERT_EQ(run.Files(), before);
    // -1 means the tool was killed at the named step instead of exiting.
    ASSERT_EQ(QxdbfKilledAt(step.kill_at, {"pack", run.table, "--index", run.index}), -1);
    const PackFiles left = run.Files();
    // Each file is checked on its own: a kill may leave some files as before and others as after.
    EXPECT_TRUE(left.table == before.table || left.table == after.table);
    EXPECT_TRUE(left.memo == before.memo || left.memo == after.memo);
    EXPECT_TRUE(left.index == before.index || left.index == after.index);
    if (!step.decided) {
      EXPECT_EQ(left, before);
    }

    int status = -1;
    const Lines found = Qxdbf({"check", run.table}, status);
    // check must report an interruption exactly when the journal was in place.
    EXPECT_EQ(Names(found, "an interrupted repair, pack or zap left"), step.decided) << ::testing::PrintToString(found);

    run.Pack();
    // Whatever state the kill left, the next pack must end at the same bytes as the uninterrupted
    // run.
    EXPECT_EQ(run.Files(), after);
    EXPECT_EQ(Qxdbf({"check", run.table, "--index", run.index}, status), Lines{});
    EXPECT_EQ(Starting(run.dir.path(), "notas.dbf.swap"), Lines{});
    // The only notas.dbf.* and notas.dbt.* files left are backups. The index gets no backup at
    // all.
    EXPECT_EQ(Starting(run.dir.path(), "notas.dbf."), Starting(run.dir.path(), "notas.dbf.bak-"));
    EXPECT_EQ(Starting(run.dir.path(), "notas.dbt."), Starting(run.dir.path(), "notas.dbt.bak-"));
    EXPECT_EQ(Starting(run.dir.path(), "id.ntx."), Lines{});
  }
}

// The same for repair, whose table is the only file it changes: killed
// before or after the rename, the table is whole, and the next repair
// leaves it repaired.
TEST(QxdbfRepair, AKillAtAnyStepLeavesTheTableAsBeforeOrAfter) {
  // The table has no end marker and ends in 3 bytes of a partial record, so repair must both set
  // those bytes aside and write the marker.
  const Bytes damaged = Cat(qxdbf_test::BuildTable(kFields, kRecords, 0x03, false), " A0");
  const Bytes whole = qxdbf_test::BuildTable(kFields, kRecords);
  for (const char* kill_at : {"swap.decided", "swap.renamed", "swap.renamed@2"}) {
    SCOPED_TRACE(kill_at);
    qxdbf_test::TempDir dir;
    const std::string path = dir.File("t.dbf");
    qxdbf_test::WriteAll(path, damaged);
    ASSERT_EQ(QxdbfKilledAt(kill_at, {"repair", path}), -1);
    const Bytes left = qxdbf_test::ReadAll(path);
    // The date bytes (1 to 3) may differ, so a mended file is matched on its length and on
    // everything from byte 4 on.
    const bool mended = left.size() == whole.size() && std::equal(whole.begin() + 4, whole.end(), left.begin() + 4);
    EXPECT_TRUE(left == damaged || mended);
    int status = -1;
    Qxdbf({"repair", path}, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Qxdbf({"check", path}, status), Lines{});
    const Bytes repaired = qxdbf_test::ReadAll(path);
    ASSERT_EQ(repaired.size(), whole.size());
    EXPECT_TRUE(std::equal(whole.begin() + 4, whole.end(), repaired.begin() + 4));
    // The partial record is set aside once, whether the killed run or the next one did it.
    EXPECT_EQ(Starting(dir.path(), "t.dbf.partial-").size(), 1u);
  }
}

// A live record whose memo does not read stops the pack before anything
// changes: its memo would otherwise be lost.
TEST(QxdbfPack, AMemoThatDoesNotReadStopsThePack) {
  qxdbf_test::TempDir dir;
  const std::string table = dir.File("notas.dbf"), memo = dir.File("notas.dbt");
  fs::copy_file(std::string(VELTRIX_MEMO_FIXTURES) + "/notas_dbt.dbf", table);
  fs::copy_file(std::string(VELTRIX_MEMO_FIXTURES) + "/notas_dbt.dbt", memo);
  Bytes bytes = qxdbf_test::ReadAll(table);
  // "    999999" fills the 10-byte memo field with a block number far past the end of the memo
  // file.
  const std::string far = "    999999";
  const size_t texto = 98 + 2 * 16 + 6;  // record 3's TEXTO: header 98 bytes, records of 16, ID N(5) first
  // Byte texto - 6 is record 3's deletion flag. A blank there means the record is live, so its
  // memo matters to pack.
  ASSERT_EQ(bytes[texto - 6], ' ');
  std::copy(far.begin(), far.end(), bytes.begin() + static_cast<std::ptrdiff_t>(texto));
  qxdbf_test::WriteAll(table, bytes);
  const Bytes memo_before = qxdbf_test::ReadAll(memo);
  const std::string err = dir.File("err.txt");
  const std::string command = Quoted(qxdbf_test::CliProgram()) + " pack " + Quoted(table) + " 2>" + Quoted(err);
  EXPECT_EQ(qxdbf_test::RunProgram({"/bin/sh", "-c", command}), 1);
  const Bytes message = qxdbf_test::ReadAll(err);
  EXPECT_NE(std::string(message.begin(), message.end()).find("record 3, field TEXTO: memo pointer 999999 lies past"),
            std::string::npos);
  // The pack fails before any write: the table, the memo file and the directory are as they were.
  EXPECT_EQ(qxdbf_test::ReadAll(table), bytes);
  EXPECT_EQ(qxdbf_test::ReadAll(memo), memo_before);
  EXPECT_EQ(Starting(dir.path(), "notas.dbf.new"), Lines{});
  EXPECT_EQ(Starting(dir.path(), "notas.dbt.new"), Lines{});
}

// A dBase IV memo file keeps freed runs in a list: check names a pointer
// into it, and pack leaves the list behind with the memos in order.
TEST(QxdbfPack, ADBase4MemoFileIsCompactedAndItsFreeListChecked) {
  qxdbf_test::TempDir dir;
  const std::string table = dir.File("t.dbf"), memo = dir.File("t.dbt");
  {
    // The object's lifetime ends at the closing brace, before qxdbf touches the files.
    qxdbf::TQxSmartDBF create;
    create.SetDBFFileName(table);
    create.SetDbfVersion(qxdbf::xBaseIV);
    create.DBFFieldDefs().Add("ID", 'N', 6);
    create.DBFFieldDefs().Add("TEXTO", 'M', 10);
    create.CreateTable();
  }
  int status = -1;
  for (int id = 1; id <= 6; ++id) {
    // Record n gets 300·n copies of letter 'a' + n, so record 1 is 300 'b's and record 6 is 1800
    // 'g's.
    Qxdbf({"append", table, "ID=" + std::to_string(id), "TEXTO=" + std::string(300 * id, 'a' + id)}, status);
    ASSERT_EQ(status, 0);
  }
  // The longer memos take new runs; the old ones go to the free list.
  Qxdbf({"set", table, "1", "TEXTO=" + std::string(2000, 'z')}, status);
  Qxdbf({"set", table, "2", "TEXTO=" + std::string(1500, 'y')}, status);
  Qxdbf({"delete", table, "4"}, status);
  // Before any damage, the free list that the longer memos created must pass check.
  EXPECT_EQ(Qxdbf({"check", table}, status), Lines{});
  EXPECT_EQ(status, 0);
  const Lines live = Qxdbf({"dump", table}, status);
  // 6 lines are the header line plus the 5 live records.
  ASSERT_EQ(live.size(), 6u);

  // Record 3's pointer moved onto the first block, which record 1 gave up.
  Bytes bytes = qxdbf_test::ReadAll(table);
  qxdbf::DbfFile file;
  qxdbf_test::OpenDbfFile(file, table);
  file.ReadFieldDescriptors();
  // The header length, plus two records, plus TEXTO's offset in a record, is where record 3's memo
  // pointer is in the file.
  const size_t texto =
      static_cast<size_t>(file.HeaderLength() + 2 * file.RecordLength() + file.FieldDefs()[1].Offset());
  // The file is closed before the test writes its bytes again.
  file.Proxy().Close();
  const Bytes good = bytes;
  // The 10-byte pointer now names block 1, which is on the free list.
  const std::string first = "         1";
  std::copy(first.begin(), first.end(), bytes.begin() + static_cast<std::ptrdiff_t>(texto));
  qxdbf_test::WriteAll(table, bytes);
  EXPECT_TRUE(Names(Qxdbf({"check", table}, status),
                    "record 3, TEXTO: memo pointer 1 points into the memo file's free list"));
  // The intact bytes go back before pack, so pack compacts a good table.
  qxdbf_test::WriteAll(table, good);

  const auto size = fs::file_size(memo);
  const Lines out = Qxdbf({"pack", table}, status);
  ASSERT_EQ(status, 0) << ::testing::PrintToString(out);
  EXPECT_EQ(Qxdbf({"dump", table}, status), live);
  // The runs freed by the longer memos and by deleted record 4 are gone, so the memo file shrinks.
  EXPECT_LT(fs::file_size(memo), size);
  EXPECT_EQ(Qxdbf({"check", table}, status), Lines{});
  EXPECT_EQ(status, 0);
}
