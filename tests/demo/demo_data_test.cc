// The demo end to end: created afresh, then the start sequence and one tick
// of the cycle move every kind of data between the two stores.
#include "demo/demo_data.h"

#include <gtest/gtest.h>

#include <fstream>

#include "bridge/form1.h"
#include "dbf/dbf_ntx.h"
#include "demo/legacy_layouts.h"
#include "ntx/ntx_indexes.h"
#include "fake_ui.h"
#include "legacy_record_io.h"
#include "pos_test_db.h"

namespace veltrix {
namespace {

int CountRows(const std::string& database_path, const std::string& sql) {
  veltrix_test::SecondConnection pos(database_path);
  pos.query.SetTransaction(&pos.transaction);
  pos.query.SetSQL(sql);
  pos.query.Open();
  const int count = pos.query.FieldByName("n").AsInteger();
  pos.query.Close();
  pos.transaction.Commit();
  pos.database.Close();
  return count;
}

// VerifyIndex's fault for the demo index `file` on `table` (empty when the
// index holds every record's key once, in order), and its entry count.
std::string IndexFault(const std::string& directory, LegacyFile table_file, const std::string& file, int& count) {
  qxdbf::TQxDBFNTX table;
  table.SetDBFFileName(directory + "/" + LegacyFileName(table_file));
  table.Open();
  qxntx::TQxNTXIndex& index = qxntx::Indexes(table).Add(directory + "/" + file);
  std::string fault;
  try {
    if (!index.Open() || !index.VerifyIndex()) fault = "not open or locked";
  } catch (const std::exception& e) {
    fault = e.what();
  }
  count = 0;
  index.SetActive(true);
  for (table.First(); !table.Eof(); table.Next()) ++count;
  table.Close();
  return fault;
}

// Builds an index on a demo table, as a legacy program would, and names it
// in the demo's veltrix.ini.
void AddIndex(const std::string& directory, LegacyFile table_file, const std::string& file, const std::string& key,
              const std::string& for_condition = "") {
  qxdbf::TQxDBFNTX table;
  table.SetDBFFileName(directory + "/" + LegacyFileName(table_file));
  table.AccessMode().SetAccessMode(qxdbf::kReadWriteExclusive);
  table.Open();
  qxntx::TQxNTXIndex& index = qxntx::Indexes(table).Add(directory + "/" + file);
  index.SetKeyExpresion(key);
  index.SetForExpresion(for_condition);
  index.CreateIndex(false, 65536);
  table.Close();
  std::ofstream(directory + "/veltrix.ini", std::ios::app) << LegacyFileName(table_file) << " = " << file << "\n";
}

TEST(DemoDataTest, TheWholeJobRunsOnTheDemo) {
  veltrix_test::UsePrivateLockFolder();
  qxdbf_test::TempDir dir;
  CreateDemo(dir.File("demo"), POS_SCHEMA_PATH);
  // A second creation replaces the first.
  const DemoPaths demo = CreateDemo(dir.File("demo"), POS_SCHEMA_PATH);
  // The closings and invoices the start sequence copies keep indexes too
  // (one with a FOR condition).
  AddIndex(demo.data_directory, LegacyFile::kReducao, "reddata.ntx", "LEFT(ITEM,4)", "!EMPTY(ITEM)");
  AddIndex(demo.data_directory, LegacyFile::kNFCE, "nfcenota.ntx", "DTOS(DATA)+NOTA");
  veltrix_test::FakeUi ui;
  TForm1 form(ui, {demo.data_directory, demo.database});
  form.FormCreate();
  form.Timer1Timer();
  EXPECT_EQ(ui.log.back(), "Habilitada rotina para receber vendas");
  EXPECT_TRUE(ui.timers[MonitorTimer::kCycle]);
  form.Timer2Timer();

  EXPECT_EQ(CountRows(demo.database, "select count(*) as n from vendedor"), 2);
  EXPECT_EQ(CountRows(demo.database, "select count(*) as n from usuario"), 2);
  EXPECT_EQ(CountRows(demo.database, "select count(*) as n from produto"), 6);
  EXPECT_EQ(CountRows(demo.database, "select count(*) as n from venda where exportado = 0"), 0);
  EXPECT_EQ(CountRows(demo.database, "select count(*) as n from sped_reducaoz where tot_aliq08 = 0"), 1);
  EXPECT_EQ(CountRows(demo.database, "select count(*) as n from nfce where exportado = 0"), 0);

  const auto legacy = [&demo](LegacyFile file) {
    return veltrix_test::ReadRecords(demo.data_directory + "/" + LegacyFileName(file));
  };
  EXPECT_EQ(legacy(LegacyFile::kReducao).size(), 2u);
  EXPECT_EQ(legacy(LegacyFile::kNFCE).size(), 2u);
  const auto sales = legacy(LegacyFile::kVendas);
  ASSERT_EQ(sales.size(), 5u);  // three items and two closing records
  EXPECT_EQ(sales[0].at("NOTA"), "0001010");
  EXPECT_EQ(sales[4].at("NOTA"), "0001020");
  EXPECT_EQ(legacy(LegacyFile::kNumeracao)[0].at("PEDIDO"), "000102");
  const auto products = legacy(LegacyFile::kProduto);
  EXPECT_EQ(products[0].at("QUANT"), "38");  // two bags of rice sold
  EXPECT_TRUE(form.State().listaBaixa.empty());
  EXPECT_FALSE(form.State().gravandoVendas);

  // The demo's indexes were kept current through the cycle.
  const struct {
    LegacyFile table;
    const char* file;
    int records;
  } indexes[] = {{LegacyFile::kProduto, "prodcod.ntx", 6},
                 {LegacyFile::kProduto, "prodnome.ntx", 6},
                 {LegacyFile::kVendas, "vendnota.ntx", 5},
                 {LegacyFile::kReducao, "reddata.ntx", 2},
                 {LegacyFile::kNFCE, "nfcenota.ntx", 2}};
  for (const auto& i : indexes) {
    int count = 0;
    EXPECT_EQ(IndexFault(demo.data_directory, i.table, i.file, count), "") << i.file;
    EXPECT_EQ(count, i.records) << i.file;
  }
  for (const std::string& line : ui.log) EXPECT_EQ(line.rfind("Erro", 0), std::string::npos) << line;
}

}  // namespace
}  // namespace veltrix
