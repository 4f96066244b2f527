// The catalogue export: legacy products mirrored into the point-of-sale
// product table, on real tables and a real embedded database.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "bridge_fixture.h"
#include "dbf/coding.h"
#include "legacy_record_io.h"
#include "pos_test_db.h"
#include "test_util.h"

namespace veltrix {
namespace {

using veltrix_test::BridgeFixture;
using LegacyRecord = veltrix_test::FieldTexts;

// Only the code, stock and bar code change between products; the prices 1.25 and 2.5 come back as
// 12500 and 25000 ten-thousandths.
LegacyRecord Product(const std::string& codigo, const std::string& quant, const std::string& codbar = "") {
  return {{"CODIGO", codigo}, {"NOME", "PRODUTO " + codigo}, {"UNID", "UN"}, {"QUANT", quant},
          {"CODBAR", codbar}, {"P_COMPRA", "1.25"},           {"P_VENDA", "2.5"}, {"ALIQUOTA", "T18"}};
}

// cod -> column text of the point-of-sale product table.
std::map<int, std::string> Column(BridgeFixture& bridge, const std::string& column) {
  // Keyed by cod, so comparisons do not depend on row order.
  std::map<int, std::string> values;
  for (const auto& row : bridge.Rows("select cod, " + column + " from produto").rows)
    values[row[0].AsInteger()] = row[1].AsString();
  return values;
}

// In both modes a stock of -3 or 0 is sent as 1000. A positive stock is kept as it is by default,
// and with sem_estoque, in any letter case, it gets 1000 added: 2.5 becomes 1002.5.
TEST(CatalogueExportTest, QuantitiesFollowTheStockRules) {
  struct Case {
    std::string mode;
    std::map<int, std::string> expected;  // for QUANT -3, 0, 5, 2.5
  };
  for (const Case& c : {Case{"", {{1, "1000"}, {2, "1000"}, {3, "5"}, {4, "2,5"}}},
                        Case{"sem_estoque", {{1, "1000"}, {2, "1000"}, {3, "1005"}, {4, "1002,5"}}},
                        Case{"SEM_Estoque", {{1, "1000"}, {2, "1000"}, {3, "1005"}, {4, "1002,5"}}}}) {
    BridgeFixture bridge(c.mode);
    veltrix_test::AppendRecords(bridge.Legacy(LegacyFile::kProduto),
                               {Product("000001", "-3"), Product("000002", "0"), Product("000003", "5"),
                                Product("000004", "2.5")});
    bridge.form->converteDados();
    std::map<int, std::string> quantities;
    for (const auto& row : bridge.Rows("select cod, quant from produto").rows)
      quantities[row[0].AsInteger()] = Money::FromTenThousandths(row[1].AsCurrency()).ToText();
    EXPECT_EQ(quantities, c.expected) << "mode " << c.mode;
  }
}

TEST(CatalogueExportTest, BarCodesDescriptionsAndPrices) {
  BridgeFixture bridge;
  LegacyRecord square = Product("000015", "1");
  square["UNID"] = "M2";
  square["NOME"] = "PISO CERAMICO ACETINADO BEGE 45X45 CX 2M";  // 40 characters
  veltrix_test::AppendRecords(bridge.Legacy(LegacyFile::kProduto),
                             {Product("000010", "1", "2000 123"), Product("000011", "1", "7891234567890"),
                              Product("000012", "1", "20000000001"), Product("000013", "1", " 2"),
                              Product("000014", "1", "2000123456"), square});
  bridge.form->converteDados();
  // Expected: "2000 123" and "2000123456" both become "20001"; the 13- and 11-digit codes pass
  // unchanged; " 2" becomes a 2 padded to five; an empty code stays empty.
  EXPECT_EQ(Column(bridge, "codbar"), (std::map<int, std::string>{{10, "20001"},
                                                                   {11, "7891234567890"},
                                                                   {12, "20000000001"},
                                                                   {13, "2    "},
                                                                   {14, "20001"},
                                                                   {15, ""}}));
  const auto names = Column(bridge, "nome");
  EXPECT_EQ(names.at(10), "PRODUTO 000010");
  EXPECT_EQ(names.at(15), "PISOCERAMICOACETINAD");  // its first 22 characters
  const auto rows = bridge.Rows("select p_compra, p_venda, unid, aliquota, fornec, grupo from produto where cod = 10");
  EXPECT_EQ(rows.rows[0][0].AsCurrency(), 12500);
  EXPECT_EQ(rows.rows[0][1].AsCurrency(), 25000);
  // The unit is padded to six characters, and the rate "T18" is cut to two.
  EXPECT_EQ(rows.rows[0][2].AsString(), "UN    ");
  EXPECT_EQ(rows.rows[0][3].AsString(), "T1");
  EXPECT_EQ(rows.rows[0][4].AsInteger(), 0);
  EXPECT_EQ(rows.rows[0][5].AsInteger(), 0);
}

TEST(CatalogueExportTest, MirrorsDeletionsAndReportsProgress) {
  BridgeFixture bridge;
  bridge.Seed({"insert into produto (cod, nome) values (77, 'ONLY AT THE POINT OF SALE')"});
  veltrix_test::AppendRecords(bridge.Legacy(LegacyFile::kProduto),
                             {Product("000001", "1"), Product("000002", "1"), Product("000003", "1"), Product("ABC", "1")},
                              {2});
  // Set beforehand and checked afterwards: the title is the same once the export ends.
  bridge.ui.title = "Veltrix Monitor";
  bridge.form->converteDados();
  EXPECT_EQ(Column(bridge, "nome"), (std::map<int, std::string>{{1, "PRODUTO 000001"}, {2, "PRODUTO 000002"}}));
  // The unreadable code is reported and skipped; the deleted record is not
  // visited; the product known only to the point of sale is removed.
  ASSERT_EQ(bridge.ui.log.size(), 4u);
  EXPECT_EQ(bridge.ui.log[0], "Conexão com o Banco de Dados Estabelecida");
  EXPECT_EQ(bridge.ui.log[1], "Exportando dados do Veltrix Estoque...");
  EXPECT_EQ(bridge.ui.log[2].rfind("Erro(converteDados): ", 0), 0u) << bridge.ui.log[2];
  // The count reads 3 even though only two products end up in the table.
  EXPECT_EQ(bridge.ui.log[3], "Exportação de dados Concluída: 3 itens exportados");
  EXPECT_EQ(bridge.ui.title, "Veltrix Monitor");
  // After the export the window is hidden, the database is disconnected and the product table is
  // closed.
  EXPECT_FALSE(bridge.ui.visible);
  EXPECT_FALSE(bridge.form->Database().Connected());
  EXPECT_FALSE(bridge.form->Tables().QxTableProduto.Active());

  // Deleting the last products in the legacy table empties the point of sale.
  CreateLegacyTable(bridge.data_dir, LegacyFile::kProduto);
  bridge.form->converteDados();
  EXPECT_TRUE(Column(bridge, "nome").empty());
  EXPECT_EQ(bridge.ui.log.back(), "Exportação de dados Concluída: 0 itens exportados");
}

TEST(CatalogueExportTest, DeleteModeEmptiesProductsAndUsersFirst) {
  // The "delete" mode announces the deletion as the second log line, replaces the seeded name and
  // empties the user table.
  BridgeFixture bridge("delete");
  bridge.Seed({"insert into produto (cod, nome, fornec) values (1, 'OLD NAME', 5)",
               "insert into usuario (cod, nome) values (1, 'CAIXA')"});
  veltrix_test::AppendRecords(bridge.Legacy(LegacyFile::kProduto), {Product("000001", "1")});
  bridge.form->converteDados();
  EXPECT_EQ(bridge.ui.log[1], "Deletando todos os itens do Estoque do Pdv...");
  EXPECT_EQ(Column(bridge, "nome"), (std::map<int, std::string>{{1, "PRODUTO 000001"}}));
  EXPECT_TRUE(bridge.Rows("select cod from usuario").rows.empty());
}

TEST(CatalogueExportTest, PreparesTheUpsertOnce) {
  BridgeFixture bridge;
  std::vector<LegacyRecord> products;
  for (int i = 1; i <= 50; ++i) products.push_back(Product(std::to_string(100000 + i), "1"));
  veltrix_test::AppendRecords(bridge.Legacy(LegacyFile::kProduto), products);
  // Counts prepares across a single export of 50 products: the upsert is prepared once, not once
  // per product.
  const int before = bridge.form->IBQueryQuovo().PrepareCount();
  bridge.form->converteDados();
  // update ... 999, the upsert, delete ... 999.
  EXPECT_EQ(bridge.form->IBQueryQuovo().PrepareCount() - before, 3);
  EXPECT_EQ(Column(bridge, "cod").size(), 50u);
}

// A price or stock holding something other than a number is never sent as
// 0: the product is reported and handled as a product whose write failed.
TEST(CatalogueExportTest, UnreadablePriceOrStockIsReportedNeverSentAsZero) {
  BridgeFixture bridge;
  bridge.Seed({"insert into produto (cod, nome, p_venda, quant) values (2, 'OLD', 5, 3)"});
  LegacyRecord bad_price = Product("000002", "1");
  bad_price["P_VENDA"] = "7.77";  // its first "7" becomes "x" below
  LegacyRecord bad_stock = Product("000003", "9.5");  // its first "9" becomes "x" below
  const std::string path = bridge.Legacy(LegacyFile::kProduto);
  veltrix_test::AppendRecords(path, {Product("000001", "1"), bad_price, bad_stock});
  veltrix_test::PatchByte(path, '7', 'x');
  veltrix_test::PatchByte(path, '9', 'x');
  bridge.form->converteDados();
  // The message quotes the raw field with its padding.
  EXPECT_NE(std::find(bridge.ui.log.begin(), bridge.ui.log.end(),
                      "Erro(converteDados): produto 000002: P_VENDA ilegível ('       x.770')"),
            bridge.ui.log.end());
  EXPECT_NE(std::find(bridge.ui.log.begin(), bridge.ui.log.end(),
                      "Erro(converteDados): produto 000003: QUANT ilegível ('         x.500')"),
            bridge.ui.log.end());
  const auto prices = Column(bridge, "p_venda");
  // Only product 1 remains: the seeded row 2 is removed rather than kept at its old price 5, and
  // product 3 is never written.
  EXPECT_EQ(prices, (std::map<int, std::string>{{1, "2,5"}}));
}

// A product file shorter than its header says (cut by a failed copy):
// what it holds is exported, and nothing is removed from the point of sale.
TEST(CatalogueExportTest, CutShortProductTableRemovesNothing) {
  BridgeFixture bridge;
  bridge.Seed({"insert into produto (cod, nome, fornec) values (77, 'ONLY AT THE POINT OF SALE', 0)"});
  const std::string path = bridge.Legacy(LegacyFile::kProduto);
  std::vector<LegacyRecord> products;
  for (int i = 1; i <= 7; ++i) products.push_back(Product("00000" + std::to_string(i), "1"));
  veltrix_test::AppendRecords(path, products);
  std::vector<uint8_t> bytes = qxdbf_test::ReadAll(path);
  // In the dBase header, the header length is the 16-bit little-endian value at byte 8, and the
  // record length is the one at byte 10.
  const size_t header = qxdbf::DecodeLE16(bytes.data() + 8);
  const size_t record = qxdbf::DecodeLE16(bytes.data() + 10);
  // Keeping three and a half records leaves three whole ones, while the header still says 7.
  bytes.resize(header + 3 * record + record / 2);  // 3.5 of the 7 records
  qxdbf_test::WriteAll(path, bytes);
  bridge.form->converteDados();
  EXPECT_NE(std::find(bridge.ui.log.begin(), bridge.ui.log.end(),
                      "Erro(converteDados): tabela de produtos incompleta: o cabeçalho indica 7 registros e o "
                      "arquivo contém 3; nenhum produto será removido do PDV"),
            bridge.ui.log.end());
  // Products 1 to 3 are exported, and 77, known only to the point of sale, stays.
  EXPECT_EQ(Column(bridge, "fornec"), (std::map<int, std::string>{{1, "0"}, {2, "0"}, {3, "0"}, {77, "0"}}));
}

// An export that fails in the start sequence is logged; the cycle starts.
TEST(CatalogueExportTest, StartSequenceLogsAFailedExport) {
  BridgeFixture bridge;
  veltrix_test::AppendRecords(bridge.Legacy(LegacyFile::kProduto), {Product("000001", "1")});
  bridge.Seed({"insert into produto (cod, nome) values (1, 'HELD')"});
  // Another program holds the row uncommitted: the marking of the export
  // meets it and fails at once.
  veltrix_test::SecondConnection other(bridge.pos.path);
  other.query.SetTransaction(&other.transaction);
  other.query.SetSQL("update produto set nome = 'CHANGING' where cod = 1");
  other.query.ExecSQL();
  // Runs the start sequence.
  bridge.form->Timer1Timer();
  const auto failed = std::find_if(bridge.ui.log.begin(), bridge.ui.log.end(), [](const std::string& line) {
    return line.rfind("Erro(converteDados): ", 0) == 0;
  });
  ASSERT_NE(failed, bridge.ui.log.end());
  EXPECT_GT(failed->size(), std::string("Erro(converteDados): ").size());
  // No completion line appears, yet sales reception is still enabled at the end.
  for (const std::string& line : bridge.ui.log) EXPECT_EQ(line.rfind("Exportação de dados Concluída", 0), std::string::npos);
  EXPECT_EQ(bridge.ui.log.back(), "Habilitada rotina para receber vendas");
  // Releases the row before the fixture's teardown commits.
  other.transaction.Rollback();
}

}  // namespace
}  // namespace veltrix
