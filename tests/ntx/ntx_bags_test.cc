// Index files configured as bags: names, the one order of an NTX bag, and
// the table opening every bag no index covers.
#include <gtest/gtest.h>

#include <filesystem>

#include "dbf/errors.h"
#include "ntx/ntx_indexes.h"
#include "ntx_fixture.h"
#include "test_util.h"

namespace {

TEST(NtxBags, NamesComeFromTheFileAndAnNtxBagHoldsOneOrder) {
  qxntx::TQxDBFIndexDefs defs;
  qxntx::TQxNTXBag& first = defs.Add();
  // A first bag with no file yet gets a generated name ending in 0.
  EXPECT_EQ(first.Name(), "TQxDBFIndexBag0");
  first.SetIndexFileName("C:\\DATA\\CLI.IDX.NTX");
  // The name is the file name with only its last extension dropped, even from a Windows-style
  // path.
  EXPECT_EQ(first.Name(), "CLI.IDX");
  first.SetIndexFileName("/data/other.ntx");  // a name once set stays
  EXPECT_EQ(first.Name(), "CLI.IDX");
  qxntx::TQxNTXBag& second = defs.Add();
  // Cleared so that the name follows the file name set next.
  second.SetName("");
  second.SetIndexFileName("/data/prod.ntx");
  // PROD finds the bag named after prod.ntx, so the lookup does not depend on case.
  EXPECT_EQ(defs.Find("PROD"), &second);  // matched by its file name
  second.AddOrder();
  try {
    second.AddOrder();
    FAIL() << "second order";
  } catch (const qxdbf::EQxDBFError& e) {
    EXPECT_STREQ(e.what(), "TQxNTXOrder.Create: NTX bag can not content more then one order!");
  }
}

TEST(NtxBags, TheTableOpensEveryBagAsAnIndexAndTheOrderTakesTheHeader) {
  namespace fs = std::filesystem;
  qxdbf_test::TempDir dir;
  // The fixtures are copied so the test only ever opens temporary files read-write.
  for (const char* file : {"produtos.dbf", "nome.ntx", "codigo.ntx"})
    fs::copy_file(std::string(expr_test::kNtxFixtures) + "/" + file, dir.File(file));
  qxdbf::TQxDBFNTX table;
  table.SetDBFFileName(dir.File("produtos.dbf"));
  table.AccessMode().SetAccessMode(qxdbf::kReadWriteShared);
  qxntx::TIndexes& indexes = qxntx::Indexes(table);
  // codigo is added directly as an index; nome exists only as a bag, which Open turns into the
  // second index.
  indexes.Add(dir.File("codigo.ntx"));
  qxntx::TQxNTXBag& bag = indexes.DBFIndexDefs().Add();
  bag.SetIndexFileName(dir.File("nome.ntx"));
  qxntx::TQxNTXOrder& order = bag.AddOrder();
  // The buffer limit set on the order carries over to the index that the table makes from the bag.
  order.LimitPages.LimitPagesType = qxntx::lbtLimited;
  order.LimitPages.LimitBuffers = 7;
  table.SetIndexName("nome");
  table.Open();
  ASSERT_EQ(indexes.Count(), 2);
  qxntx::TQxNTXIndex& nome = indexes.Items(1);
  EXPECT_EQ(nome.BagName(), "nome");
  EXPECT_EQ(nome.Buffers().Limit(), 7);
  EXPECT_EQ(order.KeyExpresion, "Upper( NOME )");
  EXPECT_EQ(order.Name, "nome");
  const expr_test::NtxKeys keys = expr_test::LoadNtxKeys("nome");
  table.First();
  // SetIndexName made nome the active order, so First lands on the record with its lowest key.
  EXPECT_EQ(table.RecNo(), keys.in_order.front().first);
  table.Close();
  table.Open();  // the bag is covered by the index added the first time
  EXPECT_EQ(indexes.Count(), 2);
}

}  // namespace

namespace {

TEST(NtxActivation, OneIndexIsActiveAtATimeAndTheRecordStays) {
  namespace fs = std::filesystem;
  qxdbf_test::TempDir dir;
  for (const char* file : {"produtos.dbf", "nome.ntx", "codigo.ntx"})
    fs::copy_file(std::string(expr_test::kNtxFixtures) + "/" + file, dir.File(file));
  qxdbf::TQxDBFNTX table;
  table.SetDBFFileName(dir.File("produtos.dbf"));
  table.AccessMode().SetAccessMode(qxdbf::kReadWriteShared);
  // Both are added as indexes before Open, and neither is active until one is chosen.
  qxntx::TQxNTXIndex& nome = qxntx::Indexes(table).Add(dir.File("nome.ntx"));
  qxntx::TQxNTXIndex& codigo = qxntx::Indexes(table).Add(dir.File("codigo.ntx"));
  table.Open();
  EXPECT_EQ(table.IndexName(), "");
  table.SetRecNo(777);
  // Activating an index keeps the current record.
  nome.SetActive(true);
  EXPECT_EQ(table.RecNo(), 777);
  // Activating a second index deactivates the first one.
  codigo.SetActive(true);
  EXPECT_TRUE(codigo.Active());
  EXPECT_FALSE(nome.Active());
  EXPECT_EQ(table.IndexName(), "codigo");
  EXPECT_EQ(table.RecNo(), 777);
  const expr_test::NtxKeys keys = expr_test::LoadNtxKeys("codigo");
  // Finds where record 777 sits in codigo's order, so that Next must give the record after it.
  size_t at = 0;
  while (keys.in_order[at].first != 777) ++at;
  table.Next();
  EXPECT_EQ(table.RecNo(), keys.in_order[at + 1].first);
  // Deactivating returns to record-number order without moving the cursor.
  codigo.SetActive(false);
  EXPECT_EQ(table.IndexName(), "");
  EXPECT_EQ(table.RecNo(), keys.in_order[at + 1].first);
  // The name survives a close: the next open is in that order again.
  table.SetIndexName("NOME");
  table.Close();
  table.Open();
  EXPECT_TRUE(nome.Active());
  EXPECT_EQ(table.RecNo(), expr_test::LoadNtxKeys("nome").in_order.front().first);
}

}  // namespace
