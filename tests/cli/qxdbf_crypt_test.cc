// qxdbf and enciphered tables: --cipher/--password on the commands that
// read and write records, and `crypt` taking a table and its index into a
// cipher and back to their original bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "dbf/smart_dbf.h"
#include "test_util.h"

namespace {

using qxdbf_test::CliOutput;
using qxdbf_test::ReadAll;
using qxdbf_test::TempDir;

// Moves tables, their NTX indexes and their memo files into a cipher and back with crypt, and
// reads and writes them through --cipher and --password. The tests compare raw bytes and dump
// output before and after each change. Qxdbf runs the program with the given arguments and records
// a failure when the exit status differs from expected_status, naming args[0] (the command). It
// returns the output lines either way.
std::vector<std::string> Qxdbf(std::vector<std::string> args, int expected_status = 0) {
  int status = -1;
  auto out = CliOutput(args, status);
  EXPECT_EQ(status, expected_status) << args[0];
  return out;
}

TEST(QxdbfCrypt, ATableAndItsIndexRoundTripThroughCrypt) {
  TempDir dir;
  const std::string dbf = dir.File("t.dbf");
  const std::string ntx = dir.File("t.ntx");
  std::vector<std::string> records;
  for (int n = 1; n <= 300; ++n) records.push_back(" " + std::string("code") + std::to_string(1000 + n) + "  ");
  qxdbf_test::WriteAll(dbf, qxdbf_test::BuildTable({{"K", 'C', 10}}, records));
  Qxdbf({"index", "create", dbf, ntx, "--key", "K"});
  const auto plain_dbf = ReadAll(dbf);
  const auto plain_ntx = ReadAll(ntx);
  const auto plain_dump = Qxdbf({"dump", dbf});

  const std::string password_file = dir.File("pw");
  // The file holds "secret" and a newline. The table it enciphers is later read with --password
  // secret, so that trailing newline is not part of the password.
  qxdbf_test::WriteAll(password_file, {'s', 'e', 'c', 'r', 'e', 't', '\n'});
  Qxdbf({"crypt", dbf, "--cipher", "gost", "--password-file", password_file, "--index", ntx});
  EXPECT_NE(ReadAll(dbf), plain_dbf);
  EXPECT_NE(ReadAll(ntx), plain_ntx);
  // Enciphering changes the bytes but not the table's size.
  EXPECT_EQ(ReadAll(dbf).size(), plain_dbf.size());
  EXPECT_EQ(Qxdbf({"dump", dbf, "--cipher", "gost", "--password", "secret"}), plain_dump);
  EXPECT_NE(Qxdbf({"dump", dbf}), plain_dump);
  // Back to none: the original bytes, table and index.
  Qxdbf({"crypt", dbf, "--cipher", "none", "--from-cipher", "gost", "--from-password", "secret", "--index", ntx});
  EXPECT_EQ(ReadAll(dbf), plain_dbf);
  EXPECT_EQ(ReadAll(ntx), plain_ntx);
  Qxdbf({"crypt", dbf, "--cipher", "gost", "--password", "secret", "--index", ntx});

  // Writes through the cipher, and the enciphered index kept current.
  Qxdbf({"append", dbf, "K=zzz", "--cipher", "gost", "--password", "secret", "--index", ntx});
  const auto keys = Qxdbf({"index", "keys", dbf, ntx, "--cipher", "gost", "--password", "secret"});
  ASSERT_EQ(keys.size(), 301u);
  EXPECT_NE(keys.back().find("zzz"), std::string::npos);
  Qxdbf({"index", "verify", dbf, ntx, "--cipher", "gost", "--password", "secret"});
  // Record 301 is the one just appended. After the ciphers are removed it shows in dump --deleted
  // with a leading "*".
  Qxdbf({"delete", dbf, "301", "--cipher", "gost", "--password", "secret", "--index", ntx});

  // Into another cipher, then back to none.
  Qxdbf({"crypt", dbf, "--cipher", "xor", "--password", "other", "--from-cipher", "gost", "--from-password", "secret",
       "--index", ntx});
  Qxdbf({"index", "verify", dbf, ntx, "--cipher", "xor", "--password", "other"});
  Qxdbf({"crypt", dbf, "--cipher", "none", "--from-cipher", "xor", "--from-password", "other", "--index", ntx});
  Qxdbf({"index", "verify", dbf, ntx});
  const auto after = Qxdbf({"dump", dbf, "--deleted"});
  ASSERT_EQ(after.size(), plain_dump.size() + 1);
  EXPECT_NE(after.back().find("zzz"), std::string::npos);
  EXPECT_EQ(after.back().rfind("*", 0), 0u);
}

// Killed after the first of its files went into place: the next crypt
// finishes the change (and does nothing more), leaving the table and its
// index in the new cipher together.
TEST(QxdbfCrypt, AKilledCryptIsFinishedByTheNextRun) {
  TempDir dir;
  const std::string dbf = dir.File("t.dbf");
  const std::string ntx = dir.File("t.ntx");
  std::vector<std::string> records;
  for (int n = 1; n <= 50; ++n) records.push_back("k" + std::to_string(100 + n) + "      ");
  qxdbf_test::WriteAll(dbf, qxdbf_test::BuildTable({{"K", 'C', 10}}, records));
  Qxdbf({"index", "create", dbf, ntx, "--key", "K"});
  const auto plain_dump = Qxdbf({"dump", dbf});
  const std::vector<std::string> crypt = {"crypt", dbf, "--cipher", "xor", "--password", "pw", "--index", ntx};
  // env sets VELTRIX_KILL_AT=swap.renamed for this run only. RunProgram must return -1 for it, not
  // an exit status.
  std::vector<std::string> killed = {"/usr/bin/env", "VELTRIX_KILL_AT=swap.renamed", qxdbf_test::CliProgram()};
  killed.insert(killed.end(), crypt.begin(), crypt.end());
  ASSERT_EQ(qxdbf_test::RunProgram(killed), -1);
  // The rerun of the same crypt exits 1, yet the dump and the index check that follow both read
  // cleanly in xor.
  Qxdbf(crypt, 1);
  EXPECT_EQ(Qxdbf({"dump", dbf, "--cipher", "xor", "--password", "pw"}), plain_dump);
  Qxdbf({"index", "verify", dbf, ntx, "--cipher", "xor", "--password", "pw"});
  EXPECT_FALSE(std::filesystem::exists(dbf + ".swap"));
  EXPECT_FALSE(std::filesystem::exists(dbf + ".new"));
}

TEST(QxdbfCrypt, AMemoFileRoundTripsThroughCrypt) {
  TempDir dir;
  const std::string dbf = dir.File("t.dbf");
  const std::string fpt = dir.File("t.fpt");
  {
    // The table object is destroyed at the closing brace, before any qxdbf run opens the files.
    qxdbf::TQxSmartDBF table;
    table.SetDBFFileName(dbf);
    table.SetDbfVersion(qxdbf::xFoxPro);
    table.DBFFieldDefs().Add("ID", 'N', 3);
    table.DBFFieldDefs().Add("TEXTO", 'M', 10);
    table.CreateTable();
  }
  for (int n = 1; n <= 5; ++n) Qxdbf({"append", dbf, "ID=" + std::to_string(n), "TEXTO=memo text " + std::to_string(n)});
  const auto plain_dbf = ReadAll(dbf);
  const auto plain_fpt = ReadAll(fpt);
  const auto plain_dump = Qxdbf({"dump", dbf});

  // No --index is given, yet the memo file's bytes change as well.
  Qxdbf({"crypt", dbf, "--cipher", "gost1", "--password", "m"});
  EXPECT_NE(ReadAll(fpt), plain_fpt);
  EXPECT_EQ(Qxdbf({"dump", dbf, "--cipher", "gost1", "--password", "m"}), plain_dump);
  Qxdbf({"append", dbf, "ID=6", "TEXTO=added enciphered", "--cipher", "gost1", "--password", "m"});
  Qxdbf({"crypt", dbf, "--cipher", "none", "--from-cipher", "gost1", "--from-password", "m"});
  const auto after = Qxdbf({"dump", dbf});
  ASSERT_EQ(after.size(), plain_dump.size() + 1);
  // The header line and the five original records dump as before; only the added record follows
  // them.
  EXPECT_TRUE(std::equal(plain_dump.begin(), plain_dump.end(), after.begin()));
  EXPECT_NE(after.back().find("added enciphered"), std::string::npos);
  // The first five memos are back to their original bytes (the header's
  // next free block, bytes 0-3, moved with the append).
  const auto fpt_after = ReadAll(fpt);
  ASSERT_GT(fpt_after.size(), plain_fpt.size());
  EXPECT_TRUE(std::equal(plain_fpt.begin() + 4, plain_fpt.end(), fpt_after.begin() + 4));
}

TEST(QxdbfCrypt, BadCipherOptionsAreRefused) {
  TempDir dir;
  const std::string dbf = dir.File("t.dbf");
  qxdbf_test::WriteAll(dbf, qxdbf_test::BuildTable({{"K", 'C', 10}}, {" a         "}));
  // An unknown cipher, a password without a cipher, a cipher without a value and an unknown crypt
  // option all exit 2.
  Qxdbf({"dump", dbf, "--cipher", "rot13", "--password", "x"}, 2);
  Qxdbf({"dump", dbf, "--password", "x"}, 2);
  Qxdbf({"dump", dbf, "--cipher"}, 2);
  Qxdbf({"crypt", dbf, "--cipher", "xor", "--password", "x", "--bogus"}, 2);
}

}  // namespace
