// The transfer journal's file: what a restart reads back, and what it
// refuses to guess from.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "bridge/transfer_journal.h"
#include "sales_fixture.h"
#include "test_util.h"

namespace veltrix {
namespace {

RunState SampleState() {
  RunState state;
  TransferBatch lote;
  lote.stage = TransferBatch::Stage::kNumbered;
  lote.pedido_antes = 10;
  lote.pedido_depois = 11;
  lote.registros_antes = 4;
  // Texts with blanks, a percent sign, bytes above 127 and an empty one.
  lote.sales.push_back(PlannedSale{7,
                                   11,
                                   {{{"NOME", FieldValue::Text("ARROZ 5% \xC9 \x89")},
                                     {"QUANT", FieldValue::Of(Money::FromText("-1,5"))},
                                     {"DATA", FieldValue::DateTime(41703.25)},
                                     {"CLIENTE", FieldValue::Text("")}}},
                                   {{"000042", Money::FromText("1,5")}}});
  state.lote = lote;
  state.listaBaixa.push_back(Item{"000042", Money::FromText("3,5"), {{1, Money::FromText("3,5")}, {3, Money()}}});
  state.baixasEmCurso = {
      WriteDownIntent{"000042", 1, Money::FromWhole(10), Money::FromText("6,5"), Money::FromText("3,5")},
      WriteDownIntent{"000042", 3, Money::FromWhole(20), Money::FromText("16,5"), Money::FromText("3,5")}};
  return state;
}

TEST(TransferJournalTest, ReadsBackWhatItWrote) {
  const RunState written = SampleState();
  RunState read;
  ParseJournal(JournalText(written), read);
  EXPECT_EQ(JournalText(read), JournalText(written));
  ASSERT_TRUE(read.lote.has_value());
  const PlannedRecord& record = read.lote->sales.at(0).records.at(0);
  EXPECT_EQ(record.at(0).second.text, "ARROZ 5% \xC9 \x89");
  EXPECT_EQ(record.at(1).second.money, Money::FromText("-1,5"));
  EXPECT_EQ(record.at(2).second.date_time, 41703.25);
  EXPECT_EQ(record.at(3).second.text, "");
  EXPECT_EQ(read.listaBaixa.at(0).aplicado.at(1), Money::FromText("3,5"));
  ASSERT_EQ(read.baixasEmCurso.size(), 2u);
  EXPECT_EQ(read.baixasEmCurso[1].depois, Money::FromText("16,5"));
}

TEST(TransferJournalTest, RefusesAnIncompleteOrForeignFile) {
  const std::string text = JournalText(SampleState());
  for (const std::string& bad : {text.substr(0, text.size() - 4), std::string("x\n") + text,
                                 text.substr(0, text.find("venda")) + "venda 7\n" + text.substr(text.find("registro"))}) {
    RunState state;
    EXPECT_THROW(ParseJournal(bad, state), std::runtime_error) << bad;
  }
}

// A journal that cannot be read stops every sales transfer (the last run
// may have copied or written down anything), and says so at every tick.
TEST(TransferJournalTest, UnreadableJournalHoldsEverySale) {
  veltrix_test::SalesFixture f;
  f.SetPedido("000010");
  f.Sale(1, "2");
  f.SaleItem(1, 5, "1", "2", "2");
  const std::string journal = "veltrix-monitor-journal 1\nlote 2 10\n";
  qxdbf_test::WriteAll(JournalPath(f.data_dir), std::vector<uint8_t>(journal.begin(), journal.end()));
  f.form = std::make_unique<TForm1>(f.ui, std::vector<std::string>{f.data_dir, f.pos.path, ""});
  f.form->FormCreate();
  f.form->Timer2Timer();
  EXPECT_TRUE(f.Records(LegacyFile::kVendas).empty());
  EXPECT_EQ(f.Exported().at(1), 0);
  EXPECT_EQ(f.ui.log.back().rfind("Erro(recuperaTransferencia): ", 0), 0u) << f.ui.log.back();
}

TEST(TransferJournalTest, RemovedWhenNothingIsPending) {
  qxdbf_test::TempDir dir;
  const std::string path = JournalPath(dir.path());
  SaveJournal(path, SampleState());
  EXPECT_TRUE(std::filesystem::exists(path));
  RunState read;
  EXPECT_TRUE(LoadJournal(path, read));
  SaveJournal(path, RunState{});
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_FALSE(LoadJournal(path, read));
}

}  // namespace
}  // namespace veltrix
