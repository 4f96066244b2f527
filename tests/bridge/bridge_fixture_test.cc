// The legacy layouts as written for the demo and the tests.
#include <gtest/gtest.h>

#include "bridge_fixture.h"

namespace veltrix {
namespace {

// Each table the fixture creates must open through the bridge's own abreTabela and have its
// layout's field count, for example 42 for products and 1 for reducao.
TEST(LegacyLayoutsTest, TablesOpenWithTheBridgeSettings) {
  veltrix_test::BridgeFixture bridge;
  LegacyTables& tables = bridge.form->Tables();
  struct Case {
    qxdbf::TQxDBFNTX* table;
    int fields;
  };
  for (const Case& c : {Case{&tables.QxTableProduto, 42}, Case{&tables.QxTableVendas, 25},
                        Case{&tables.TableNumeracao, 15}, Case{&tables.TableReducao, 1}, Case{&tables.TableNFCE, 5},
                        Case{&tables.TableVendedorVeltrix, 2}}) {
    ASSERT_TRUE(bridge.form->abreTabela(*c.table)) << tables.NameOf(*c.table);
    EXPECT_EQ(c.table->FieldCount(), c.fields) << tables.NameOf(*c.table);
    // Closed again, so the next case starts from no open table.
    c.table->Close();
  }
  // The point-of-sale database starts with no products.
  EXPECT_EQ(bridge.Rows("select count(*) as n from produto").rows[0][0].AsInteger(), 0);
}

}  // namespace
}  // namespace veltrix
