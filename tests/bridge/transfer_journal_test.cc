// The transfer journal's file: what a restart reads back, and what it
// refuses to guess from.
#include <gtest/gtest.h>

#include <algorithm>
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

RunState Pending(int entries) {
  RunState state;
  for (int i = 1; i <= entries; ++i) state.listaBaixa.push_back(Item{"00004" + std::to_string(i), Money::FromWhole(i)});
  return state;
}

std::string FileText(const std::string& path) {
  const std::vector<uint8_t> bytes = qxdbf_test::ReadAll(path);
  return std::string(bytes.begin(), bytes.end());
}

void PutFileText(const std::string& path, const std::string& text) {
  qxdbf_test::WriteAll(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// A save cut short leaves the state of the save before: the last entry of
// the file torn at any point, or with a byte changed, is passed over.
TEST(TransferJournalTest, TornLastSaveLeavesTheSaveBefore) {
  qxdbf_test::TempDir dir;
  const std::string path = JournalPath(dir.path());
  TransferJournal journal;
  journal.SetPath(path);
  for (int entries = 1; entries <= 3; ++entries) journal.Save(Pending(entries));
  const std::string whole = FileText(path);
  RunState read;
  ASSERT_TRUE(LoadJournal(path, read));
  EXPECT_EQ(read.listaBaixa.size(), 3u);

  // The third entry starts on the second page after the first.
  const size_t third = 2 * kJournalPage;
  ASSERT_EQ(whole.compare(third, 10, "entrada 3 "), 0);
  const size_t third_end = whole.find("fim\n", third) + 4;
  for (size_t kept : {size_t{0}, size_t{5}, size_t{30}, third_end - third - 1}) {
    std::string torn = whole;
    std::fill(torn.begin() + static_cast<std::ptrdiff_t>(third + kept), torn.begin() + static_cast<std::ptrdiff_t>(third_end), '\0');
    PutFileText(path, torn);
    RunState state;
    ASSERT_TRUE(LoadJournal(path, state));
    EXPECT_EQ(state.listaBaixa.size(), 2u) << "kept " << kept;
  }
  std::string changed = whole;
  changed[third_end - 8] = 'X';
  PutFileText(path, changed);
  RunState state;
  ASSERT_TRUE(LoadJournal(path, state));
  EXPECT_EQ(state.listaBaixa.size(), 2u);
  // The first entry was written aside and renamed into place: damage there
  // is refused, not taken as an empty journal.
  std::string first_damaged = whole;
  first_damaged[40] ^= 1;
  PutFileText(path, first_damaged);
  EXPECT_THROW(LoadJournal(path, state), std::runtime_error);
}

// A journal an earlier version wrote (the text alone) is read, write-downs
// in progress included, and the next save replaces it with a log.
TEST(TransferJournalTest, ReadsTheEarlierFormatAndReplacesIt) {
  qxdbf_test::TempDir dir;
  const std::string path = JournalPath(dir.path());
  PutFileText(path, "veltrix-monitor-journal 1\npendente 000042 35000 1:35000\nemcurso 000042 3 200000 165000 35000\nfim\n");
  RunState state;
  ASSERT_TRUE(LoadJournal(path, state));
  ASSERT_EQ(state.baixasEmCurso.size(), 1u);
  EXPECT_EQ(state.baixasEmCurso[0].depois, Money::FromText("16,5"));
  EXPECT_EQ(state.listaBaixa.at(0).aplicado.at(1), Money::FromText("3,5"));
  TransferJournal journal;
  journal.SetPath(path);
  journal.Save(state);
  EXPECT_EQ(FileText(path).rfind("veltrix-monitor-journal 2\n", 0), 0u);
  RunState again;
  ASSERT_TRUE(LoadJournal(path, again));
  EXPECT_EQ(JournalText(again), JournalText(state));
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
