// Key texts against the indexes another program built over the same table:
// for every record and every index, the key text of the index's own key
// expression (read from its header) equals the stored key byte for byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "dbf/smart_dbf.h"
#include "expr/expr_parser.h"
#include "test_util.h"

namespace {

using qxexpr::TQxDBFExprParser;

const std::string kFixtures = VELTRIX_NTX_FIXTURES;

// The NTX header as far as the key is concerned.
constexpr size_t kKeySizeOffset = 14;
constexpr size_t kKeyExprOffset = 22;
constexpr size_t kKeyExprLength = 256;

struct FixtureIndex {
  std::string name;
  std::string for_condition;
  bool unique;
};

const std::vector<FixtureIndex> kIndexes = {
    {"codigo", "", false}, {"nome", "", false},    {"preco", "", false},   {"quant", "", false},
    {"grpnome", "", false}, {"data", "", false},   {"ddata", "", false},   {"dcodigo", "", false},
    {"grupo", "", true},   {"ativos", "ATIVO", false}, {"leftright", "", false},
};

struct NtxKeys {
  std::string expression;
  int key_size = 0;
  std::map<int, std::string> by_record;  // record number -> stored key
  std::set<std::string> keys;
};

std::string FromHex(const std::string& hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return bytes;
}

NtxKeys LoadIndex(const std::string& name) {
  NtxKeys index;
  const std::vector<uint8_t> header = qxdbf_test::ReadAll(kFixtures + "/" + name + ".ntx");
  index.key_size = header[kKeySizeOffset] | header[kKeySizeOffset + 1] << 8;
  const char* text = reinterpret_cast<const char*>(header.data() + kKeyExprOffset);
  index.expression.assign(text, ::strnlen(text, kKeyExprLength));
  std::ifstream keys(kFixtures + "/" + name + ".keys");
  std::string line;
  while (std::getline(keys, line)) {
    std::istringstream fields(line);
    std::string recno, hex;
    std::getline(fields, recno, '\t');
    std::getline(fields, hex, '\t');
    index.by_record[std::stoi(recno)] = FromHex(hex);
    index.keys.insert(FromHex(hex));
  }
  return index;
}

TEST(FixtureKeys, EveryRecordGivesTheStoredKeyOfEveryIndex) {
  qxdbf::TQxDBFNTX table;
  table.SetDBFFileName(kFixtures + "/produtos.dbf");
  table.AccessMode().SetAccessMode(0x40);
  table.Open();

  struct Check {
    FixtureIndex fixture;
    NtxKeys stored;
    std::unique_ptr<TQxDBFExprParser> key, condition;
  };
  std::vector<Check> checks;
  for (const FixtureIndex& fixture : kIndexes) {
    Check check{fixture, LoadIndex(fixture.name), std::make_unique<TQxDBFExprParser>(table), nullptr};
    ASSERT_FALSE(check.stored.by_record.empty()) << fixture.name;
    check.key->CompileAsKey(check.stored.expression);
    if (!fixture.for_condition.empty()) {
      check.condition = std::make_unique<TQxDBFExprParser>(table);
      check.condition->CompileAsKey(fixture.for_condition);
    }
    checks.push_back(std::move(check));
  }

  int records = 0;
  for (table.First(); !table.Eof(); table.Next()) {
    ++records;
    const int recno = table.RecNo();
    for (Check& check : checks) {
      const std::string& key = check.key->KeyText();
      const std::string& name = check.fixture.name;
      ASSERT_EQ(static_cast<int>(key.size()), check.stored.key_size) << name << " record " << recno;
      const auto stored = check.stored.by_record.find(recno);
      if (check.fixture.unique) {
        EXPECT_TRUE(check.stored.keys.count(key)) << name << " record " << recno << " key '" << key << "'";
        if (stored != check.stored.by_record.end()) {
          EXPECT_EQ(key, stored->second) << name << " record " << recno;
        }
        continue;
      }
      const bool indexed = !check.condition || check.condition->Accepts();
      ASSERT_EQ(stored != check.stored.by_record.end(), indexed) << name << " record " << recno;
      if (indexed) {
        EXPECT_EQ(key, stored->second) << name << " record " << recno << " (" << check.stored.expression << ")";
      }
    }
  }
  EXPECT_EQ(records, 3000);
}

}  // namespace
