// A table under its Crypt: the file holds every record enciphered under
// its record number and the header plain; a reopen with the same method
// and password (the open derives the key afresh) walks, appends, edits and
// deletes plain records; a table whose Crypt is inactive reads the stored
// bytes as they are.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dbf/smart_dbf.h"
#include "dbf/table_creator.h"
#include "test_util.h"

namespace qxdbf {
namespace {

using qxdbf_test::TempDir;

constexpr int32_t kRecordLength = 17;  // flag, N N(6), NAME C(10)
constexpr uint32_t kShared = kOpenReadWriteBit | kShareDenyNoneBit;

size_t CreateEmpty(const std::string& path) {
  TQxDBFFieldDefs defs;
  defs.Add("N", 'N', 6);
  defs.Add("NAME", 'C', 10);
  TProxyStream proxy;
  proxy.SetFileName(path);
  TTableFlag flags;
  return static_cast<size_t>(CreateTableFile(proxy, defs, xBaseIII, flags, false).header_length);
}

// The NAME field without its trailing blanks.
std::string NameOf(TQxSmartDBF& table) {
  std::string name = table.FieldByName("NAME").AsString();
  name.erase(name.find_last_not_of(' ') + 1);
  return name;
}

std::string Name(int n) { return "NAME-" + std::to_string(n); }

std::string Plain(int n, const std::string& name, char flag = ' ') {
  const std::string number = std::to_string(n);
  std::string padded = name;
  padded.resize(10, ' ');
  return std::string(1, flag) + std::string(6 - number.size(), ' ') + number + padded;
}

struct Method {
  TCryptMethod method;
  const char* password;
};

class TableCryptTest : public ::testing::TestWithParam<Method> {
 protected:
  void SetUp() override { header = CreateEmpty(path); }
  void Open(TQxSmartDBF& table, bool enciphered = true) {
    table.SetDBFFileName(path);
    table.AccessMode().SetAccessMode(kShared);
    table.SetBufferSize(3 * kRecordLength);
    table.Crypt().SetCryptMethod(GetParam().method);
    table.Crypt().SetPassword(GetParam().password);
    table.Crypt().SetActive(enciphered);
    table.Open();
  }
  std::string Stored(int32_t recno) {
    const auto bytes = qxdbf_test::ReadAll(path);
    const size_t start = header + static_cast<size_t>(recno - 1) * kRecordLength;
    return std::string(bytes.begin() + static_cast<long>(start), bytes.begin() + static_cast<long>(start + kRecordLength));
  }
  // The stored form of `plain` as record `recno`, by a cipher of its own.
  std::string Enciphered(std::string plain, int32_t recno) {
    TQxDBFCrypt crypt;
    crypt.SetCryptMethod(GetParam().method);
    crypt.SetPassword(GetParam().password);
    crypt.SetActive(true);
    crypt.Encrypt(static_cast<uint32_t>(recno), plain.data(), static_cast<int32_t>(plain.size()));
    return plain;
  }

  TempDir dir;
  std::string path = dir.File("t.dbf");
  size_t header = 0;
};

TEST_P(TableCryptTest, RecordsAreStoredEncipheredAndReadBackPlain) {
  const std::vector<uint8_t> empty_header = qxdbf_test::ReadAll(path);
  constexpr int kCount = 260;  // past record 257
  {
    TQxSmartDBF table;
    Open(table);
    for (int n = 1; n <= kCount; ++n) {
      table.Append();
      table.FieldByName("N").SetAsInteger(n);
      table.FieldByName("NAME").SetAsString(n == 257 ? Name(1) : Name(n));
      table.Post();
    }
  }
  // Header and descriptors plain (only the count and date changed).
  const std::vector<uint8_t> bytes = qxdbf_test::ReadAll(path);
  EXPECT_TRUE(std::equal(empty_header.begin() + 32, empty_header.begin() + static_cast<long>(header), bytes.begin() + 32));
  EXPECT_EQ(Stored(2), Enciphered(Plain(2, Name(2)), 2));
  EXPECT_NE(Stored(2), Plain(2, Name(2)));
  // The weakness the format has: record 257 is stored as record 1 would be.
  EXPECT_EQ(Stored(257), Enciphered(Plain(257, Name(1)), 1));

  TQxSmartDBF table;
  Open(table);
  int n = 0;
  for (table.First(); !table.Eof(); table.Next()) {
    ++n;
    ASSERT_EQ(table.FieldByName("N").AsInteger(), n);
  }
  EXPECT_EQ(n, kCount);
  table.Last();
  EXPECT_EQ(table.FieldByName("N").AsInteger(), kCount);

  // Edit, delete (the mark written alone or with its record) and append.
  table.SetRecNo(5);
  table.Edit();
  table.FieldByName("NAME").SetAsString("CHANGED");
  table.Post();
  table.SetRecNo(7);
  table.Delete();
  table.Append();
  table.FieldByName("N").SetAsInteger(999);
  table.Post();
  table.Close();
  EXPECT_EQ(Stored(5), Enciphered(Plain(5, "CHANGED"), 5));
  EXPECT_EQ(Stored(7), Enciphered(Plain(7, Name(7), '*'), 7));
  EXPECT_EQ(Stored(kCount + 1), Enciphered(Plain(999, ""), kCount + 1));

  Open(table);
  table.SetRecNo(7);
  EXPECT_TRUE(table.Deleted());
  EXPECT_EQ(NameOf(table), Name(7));
  table.MarkDeleted(false);
  table.SetRecNo(8);
  EXPECT_EQ(NameOf(table), Name(8));
  table.Close();
  EXPECT_EQ(Stored(7), Enciphered(Plain(7, Name(7)), 7));
  EXPECT_EQ(Stored(8), Enciphered(Plain(8, Name(8)), 8));

  // Crypt inactive: the stored bytes as they are, whatever the method.
  Open(table, false);
  table.SetRecNo(2);
  std::string stored_name = Stored(2).substr(7);
  stored_name.erase(stored_name.find_last_not_of(' ') + 1);
  EXPECT_EQ(NameOf(table), stored_name);
}

TEST_P(TableCryptTest, TheOpenDerivesTheKeyFromTheCurrentPassword) {
  {
    TQxSmartDBF table;
    Open(table);
    table.Append();
    table.FieldByName("NAME").SetAsString("SECRET");
    table.Post();
    // A new password takes effect at the next open, not on records held.
    table.Crypt().SetPassword(std::string(GetParam().password) + "x");
    table.Close();
    table.Open();
    EXPECT_NE(NameOf(table), "SECRET");
  }
  TQxSmartDBF table;
  Open(table);
  EXPECT_EQ(NameOf(table), "SECRET");
}

INSTANTIATE_TEST_SUITE_P(Methods, TableCryptTest,
                         ::testing::Values(Method{cmXOR, "abc"}, Method{cmGost, ""}, Method{cmGost1, "pw"}),
                         [](const auto& info) { return std::to_string(info.param.method); });

}  // namespace
}  // namespace qxdbf
