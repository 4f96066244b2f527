// Key texts against the indexes another program built over the same table:
// for every record and every index, the key text of the index's own key
// expression (read from its header) equals the stored key byte for byte.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dbf/dbf_ntx.h"
#include "expr/expr_parser.h"
#include "ntx_fixture.h"

namespace {

using expr_test::LoadNtxKeys;
using expr_test::NtxKeys;
using qxexpr::TQxDBFExprParser;

// One fixture index, by base name. for_condition is the FOR expression that decides which records
// the stored file must hold, and unique marks an index that keeps one entry per distinct key.
struct FixtureIndex {
  std::string name;
  std::string for_condition;
  bool unique;
};

// Each name needs a fixture that LoadNtxKeys can load. Only ativos carries a condition, and only
// grupo is unique.
const std::vector<FixtureIndex> kIndexes = {
    {"codigo", "", false}, {"nome", "", false},    {"preco", "", false},   {"quant", "", false},
    {"grpnome", "", false}, {"data", "", false},   {"ddata", "", false},   {"dcodigo", "", false},
    {"grupo", "", true},   {"ativos", "ATIVO", false}, {"leftright", "", false},
};

TEST(FixtureKeys, EveryRecordGivesTheStoredKeyOfEveryIndex) {
  qxdbf::TQxDBFNTX table;
  table.SetDBFFileName(std::string(expr_test::kNtxFixtures) + "/produtos.dbf");
  table.AccessMode().SetAccessMode(qxdbf::kReadShared);
  table.Open();

  struct Check {
    FixtureIndex fixture;
    NtxKeys stored;
    std::unique_ptr<TQxDBFExprParser> key, condition;
  };
  std::vector<Check> checks;
  for (const FixtureIndex& fixture : kIndexes) {
    // The key parser compiles the expression stored in the fixture, not one written here, so every
    // key expression the fixtures use gets exercised.
    Check check{fixture, LoadNtxKeys(fixture.name), std::make_unique<TQxDBFExprParser>(table), nullptr};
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
      // Width is checked first: the computed key text must be exactly as wide as the stored keys.
      ASSERT_EQ(static_cast<int>(key.size()), check.stored.key_size) << name << " record " << recno;
      const auto stored = check.stored.by_record.find(recno);
      // A unique index keeps one record per key, so a record may be absent from by_record. Its key
      // must still be among the stored keys, and must equal the stored entry when the record is
      // present.
      if (check.fixture.unique) {
        EXPECT_TRUE(check.stored.keys.count(key)) << name << " record " << recno << " key '" << key << "'";
        if (stored != check.stored.by_record.end()) {
          EXPECT_EQ(key, stored->second) << name << " record " << recno;
        }
        continue;
      }
      // With no condition every record is indexed. Otherwise a record is indexed exactly when the
      // condition accepts it, and the stored map must agree in both cases.
      const bool indexed = !check.condition || check.condition->Accepts();
      ASSERT_EQ(stored != check.stored.by_record.end(), indexed) << name << " record " << recno;
      if (indexed) {
        EXPECT_EQ(key, stored->second) << name << " record " << recno << " (" << check.stored.expression << ")";
      }
    }
  }
  // A smaller count means navigation stopped before the end of the table.
  EXPECT_EQ(records, 3000);
}

}  // namespace
