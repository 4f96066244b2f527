// The legacy programs' NTX indexes kept current by the bridge's writes: the
// configuration file, the transfers with their indexes configured, an index
// that is missing or damaged, another program holding an index's lock, and
// the repair after a run that stopped in the middle of index changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "bridge/legacy_index_config.h"
#include "bridge/legacy_indexes.h"
#include "legacy_index_fixture.h"
#include "legacy_record_io.h"
#include "test_util.h"

namespace veltrix {
namespace {

using veltrix_test::LegacyIndex;
using veltrix_test::SalesFixture;

TEST(LegacyIndexConfigTest, ReadsOneLinePerTableAndListsBadLines) {
  const LegacyIndexConfig config = ParseLegacyIndexConfig(
      "; comment\n"
      "[indices]\n"
      "kq000006.dat = prodcod.ntx, prodnome.ntx\r\n"
      "\n"
      "# another comment\n"
      "KQ000009.DAT=vendnota.ntx\n"
      "kq000006.dat = /outro/lugar.ntx\n"
      "kq000022.dat\n"
      " = x.ntx\n"
      "kq000054.dat = a.ntx, , b.ntx\n"
      "kq000071.dat = a.ntx,\n");
  EXPECT_EQ(config.IndexesOf("/dados/KQ000006.DAT"),
            (std::vector<std::string>{"prodcod.ntx", "prodnome.ntx", "/outro/lugar.ntx"}));
  EXPECT_EQ(config.IndexesOf("kq000009.dat"), std::vector<std::string>{"vendnota.ntx"});
  EXPECT_TRUE(config.IndexesOf("kq000022.dat").empty());
  EXPECT_TRUE(config.IndexesOf("kq000054.dat").empty());
  EXPECT_EQ(config.problems, (std::vector<std::string>{"linha 8: falta '=' em 'kq000022.dat'",
                                                      "linha 9: falta a tabela em '= x.ntx'",
                                                      "linha 10: lista de índices inválida em 'kq000054.dat = a.ntx, , b.ntx'",
                                                      "linha 11: lista de índices inválida em 'kq000071.dat = a.ntx,'"}));
  EXPECT_EQ(LegacyIndexPath("/dados", "/x/y.ntx"), "/x/y.ntx");
  EXPECT_EQ(LegacyIndexPath("/dados", "y.ntx"), "/dados/y.ntx");
}

// Three sales of one product each over two products, the same code twice.
void SeedShop(SalesFixture& f) {
  f.SetPedido("000010");
  f.AppendProduct("000042", Money::FromWhole(10));
  f.AppendProduct("000043", Money::FromWhole(5));
  f.AppendProduct("000042", Money::FromWhole(20));
  f.Sale(1, "5");
  f.SaleItem(1, 42, "1.5", "2", "3");
  f.SaleItem(1, 43, "1", "2", "2");
  f.Sale(2, "4");
  f.SaleItem(2, 43, "2", "2", "4");
}

// A bridge started after the shop's indexes were built and configured
// (in `config` when given, as "--config" names it).
void Restart(SalesFixture& f, const std::string& config = "") {
  f.form = std::make_unique<TForm1>(f.ui, std::vector<std::string>{f.data_dir, f.pos.path, ""});
  f.form->SetOpenRetryPause(0.05);
  f.form->SetIndexConfigPath(config);
  f.form->FormCreate();
  f.ui.log.clear();
}

std::vector<std::string> IndexErrors(const std::vector<std::string>& log) {
  std::vector<std::string> out;
  for (const std::string& line : log)
    if (line.rfind("Erro(indices)", 0) == 0) out.push_back(line);
  return out;
}

TEST(LegacyIndexesTest, SalesWriteDownsAndNumberingKeepEveryIndexCurrent) {
  SalesFixture f;
  SeedShop(f);
  const std::vector<LegacyIndex> indexes = veltrix_test::ShopIndexes();
  veltrix_test::BuildIndexes(f, indexes);
  veltrix_test::WriteIndexConfig(f, indexes);
  Restart(f);

  f.form->Timer2Timer();
  EXPECT_EQ(f.Quants(), (std::vector<std::string>{"8,5", "2", "18,5"}));
  EXPECT_EQ(f.Records(LegacyFile::kVendas).size(), 5u);
  EXPECT_EQ(IndexErrors(f.ui.log), std::vector<std::string>{});
  veltrix_test::ExpectIndexesSound(f, indexes);
  // The stock index walks in the new stock order: 2, 8,5, 18,5.
  EXPECT_EQ(veltrix_test::ReadIndex(f, indexes[1]).order, (std::vector<int>{2, 1, 3}));
  // Nothing is left for a repair at the next start.
  EXPECT_FALSE(std::filesystem::exists(f.data_dir + "/" + kIndexRepairListName));

  // A later sale goes to its place in the sales index.
  f.Sale(3, "2");
  f.SaleItem(3, 42, "1", "2", "2");
  f.form->Timer2Timer();
  veltrix_test::ExpectIndexesSound(f, indexes);
  EXPECT_EQ(veltrix_test::ReadIndex(f, indexes[2]).order.size(), 7u);
}

// A missing index and a damaged one are each logged once in the run; the
// transfers go on, and the sound index is kept current. The configuration
// is read from the file "--config" names.
TEST(LegacyIndexesTest, MissingOrDamagedIndexIsLoggedOnceAndTheWritesGoOn) {
  SalesFixture f;
  SeedShop(f);
  const std::vector<LegacyIndex> sound = {veltrix_test::ShopIndexes()[0]};
  veltrix_test::BuildIndexes(f, sound);
  {
    std::ofstream damaged(f.data_dir + "/ruim.ntx");
    damaged << std::string(1500, 'x');
  }
  veltrix_test::WriteIndexConfig(
      f, {}, {"kq000006.dat = prodcod.ntx, falta.ntx, ruim.ntx", "kq000009.dat = ruim.ntx", "sem igual"});
  const std::string config = f.pos.dir.File("outro.ini");
  std::filesystem::rename(f.data_dir + "/veltrix.ini", config);
  Restart(f, config);
  f.form->Timer2Timer();
  f.Sale(3, "2");
  f.SaleItem(3, 42, "1", "2", "2");
  f.form->Timer2Timer();
  EXPECT_EQ(f.Quants(), (std::vector<std::string>{"7,5", "2", "17,5"}));
  EXPECT_EQ(f.Exported(), (std::map<int, int>{{1, 1}, {2, 1}, {3, 1}}));
  std::vector<std::string> errors = IndexErrors(f.ui.log);
  std::sort(errors.begin(), errors.end());
  ASSERT_EQ(errors.size(), 2u) << ::testing::PrintToString(errors);
  EXPECT_EQ(errors[0].rfind("Erro(indices): " + f.data_dir + "/falta.ntx: ", 0), 0u) << errors[0];
  EXPECT_EQ(errors[1].rfind("Erro(indices): " + f.data_dir + "/ruim.ntx: ", 0), 0u) << errors[1];
  veltrix_test::ExpectIndexesSound(f, sound);
}

// Another program holding the product index's lock (as a legacy program
// does while it changes the index) makes the write-down wait; it then
// completes, and the index holds the change.
TEST(LegacyIndexesTest, AnotherProgramsIndexLockDelaysTheWriteDown) {
  SalesFixture f;
  SeedShop(f);
  const std::vector<LegacyIndex> indexes = {veltrix_test::ShopIndexes()[1]};
  veltrix_test::BuildIndexes(f, indexes);
  veltrix_test::WriteIndexConfig(f, indexes);
  Restart(f);
  qxdbf_test::ChildProcess holder({NTX_LOCK_CHILD, f.data_dir + "/prodqt.ntx", "1000000000"});
  ASSERT_EQ(holder.ReadLine(), "ready");
  const auto started = std::chrono::steady_clock::now();
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    holder.Kill();
  });
  f.form->Timer2Timer();
  release.join();
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(800));
  EXPECT_EQ(f.Quants(), (std::vector<std::string>{"8,5", "2", "18,5"}));
  EXPECT_FALSE(f.form->State().Pending());
  EXPECT_EQ(IndexErrors(f.ui.log), std::vector<std::string>{});
  veltrix_test::ExpectIndexesSound(f, indexes);
}

// A run that stopped with tables listed for repair: at the next start each
// index that lost keys, or that a rebuild left half done, is rebuilt from
// its table; a sound one is left as it is.
TEST(LegacyIndexesTest, RepairRebuildsTheIndexesALastRunLeftUnsound) {
  SalesFixture f;
  SeedShop(f);
  const std::vector<LegacyIndex> indexes = veltrix_test::ShopIndexes();
  veltrix_test::BuildIndexes(f, indexes);
  // Records the indexes do not hold, as after a kill between a record and
  // its keys.
  f.AppendProduct("000044", Money::FromWhole(3));
  veltrix_test::AppendRecords(f.Legacy(LegacyFile::kVendas), {{{"CODIGO", "000777"}, {"NOTA", "0000005"}}});
  // A rebuild in place stopped after marking the header.
  {
    std::fstream numped(f.data_dir + "/numped.ntx", std::ios::in | std::ios::out | std::ios::binary);
    numped.write("\0\0", 2);
  }
  ASSERT_NE(veltrix_test::ReadIndex(f, indexes[3]).fault, "");
  veltrix_test::WriteIndexConfig(f, indexes);
  {
    std::ofstream list(f.data_dir + "/" + kIndexRepairListName);
    list << "KQ000006.DAT\nKQ000009.DAT\nKQ000022.DAT\n";
  }
  Restart(f);
  f.form->Timer2Timer();
  veltrix_test::ExpectIndexesSound(f, indexes);
  EXPECT_EQ(f.Quants(), (std::vector<std::string>{"8,5", "2", "18,5", "3"}));
  int rebuilt = 0;
  for (const std::string& line : f.ui.log) rebuilt += line.rfind("Recuperação: índice reconstruído: ", 0) == 0;
  EXPECT_EQ(rebuilt, 4);
  EXPECT_FALSE(std::filesystem::exists(f.data_dir + "/" + kIndexRepairListName));
}

}  // namespace
}  // namespace veltrix
