// The stock write-down on a real legacy product table: the pending list,
// one walk per batch, and a walk that fails on a record another program
// holds locked.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "bridge/form1.h"
#include "bridge/transfer_journal.h"
#include "legacy_record_io.h"
#include "sales_fixture.h"
#include "test_util.h"

namespace veltrix {
namespace {

using qxdbf_test::ChildProcess;
using qxdbf_test::CliProgram;
using veltrix_test::SalesFixture;

Money Units(const std::string& text) { return Money::FromText(text); }

TEST(StockWriteDownTest, OneWalkTakesEachQuantityOffEveryLiveRecordOfItsCode) {
  SalesFixture f;
  f.AppendProduct("000042", Units("10"));
  f.AppendProduct("000043", Units("5"));
  f.AppendProduct("000042", Units("20"));        // the same code twice: both lose it
  f.AppendProduct("000044", Units("7"), true);   // deleted: not touched
  f.AppendProduct("000099", Units("1"));         // nothing sold

  TForm1& form = *f.form;
  form.acumulaPendente("000042", Units("1,5"));
  form.acumulaPendente("000044", Units("1"));
  form.acumulaPendente("000042", Units("2"));
  form.acumulaPendente("000077", Units("4"));    // no product record
  ASSERT_EQ(form.State().listaBaixa.size(), 3u);
  EXPECT_EQ(form.posicaoPendente("000042"), 0);
  EXPECT_EQ(form.posicaoPendente("000077"), 2);
  EXPECT_EQ(form.posicaoPendente("42"), -1);
  EXPECT_EQ(form.State().listaBaixa[0].quantidade, Units("3,5"));

  form.baixaEstoqueVeltrix();
  EXPECT_EQ(f.Quants(), (std::vector<std::string>{"6,5", "5", "16,5", "7", "1"}));
  EXPECT_TRUE(form.State().listaBaixa.empty());
  EXPECT_FALSE(form.Tables().QxTableProduto.Active());
  // A code no live record holds is reported, not dropped without a word.
  EXPECT_EQ(f.ui.log,
            (std::vector<std::string>{
                "Erro(baixaEstoqueVeltrix): produto 000044 sem registro no estoque; baixa de 1 não aplicada",
                "Erro(baixaEstoqueVeltrix): produto 000077 sem registro no estoque; baixa de 4 não aplicada"}));

  // An empty list walks the table and changes nothing.
  form.baixaEstoqueVeltrix();
  EXPECT_EQ(f.Quants(), (std::vector<std::string>{"6,5", "5", "16,5", "7", "1"}));
}

// A record locked by another program holds back only its own write-down:
// the walk goes on to the records after it. The write-down waits in the
// journal and is retried at the next tick, also without a new sale; more
// sold meanwhile is taken off once, and nothing twice.
TEST(StockWriteDownTest, LockedRecordHoldsBackOnlyItselfAndIsRetriedEveryTick) {
  SalesFixture f;
  f.SetPedido("000001");
  f.AppendProduct("000042", Units("10"));
  f.AppendProduct("000043", Units("5"));
  f.AppendProduct("000042", Units("20"));
  f.Sale(1, "5");
  f.SaleItem(1, 42, "1.5", "2", "3");
  f.SaleItem(1, 43, "1", "2", "2");
  f.form->Tables().QxTableProduto.SetWaitBusyRes(5);
  {
    ChildProcess holder(
        {CliProgram(), "lock", f.Legacy(LegacyFile::kProduto), "--record", "2", "--seconds", "1.5"});
    ASSERT_EQ(holder.ReadLine(), "locked");
    f.form->Timer2Timer();
    EXPECT_EQ(holder.Wait(), 0);
  }
  const std::vector<std::string>& log = f.ui.log;
  EXPECT_NE(std::find(log.begin(), log.end(),
                      "Erro(baixaEstoqueVeltrix): produto 000043, registro 2: TQxSmartDBF.InternalPost: Can not lock "
                      "DBF record."),
            log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "01 Venda(s) Transferida(s) até o cupom nº 1 ( Buffer: 1)"), log.end());
  EXPECT_EQ(f.Quants(), (std::vector<std::string>{"8,5", "5", "18,5"}));
  // The sale itself is done; only the write-down waits, and keeps the
  // window from closing.
  EXPECT_EQ(f.Exported().at(1), 1);
  EXPECT_TRUE(f.form->State().Pending());
  f.form->Button1Click();
  EXPECT_EQ(f.ui.messages, std::vector<std::string>{kPendingSalesMessage});
  // It survives a restart: a new bridge on the same files takes it on.
  f.form.reset();
  f.form = std::make_unique<TForm1>(f.ui, std::vector<std::string>{f.data_dir, f.pos.path, ""});
  f.form->FormCreate();
  ASSERT_EQ(f.form->State().listaBaixa.size(), 1u);

  f.Sale(2, "4");
  f.SaleItem(2, 42, "2", "2", "4");
  f.form->Timer2Timer();
  EXPECT_EQ(f.Quants(), (std::vector<std::string>{"6,5", "4", "16,5"}));
  EXPECT_FALSE(f.form->State().Pending());
  EXPECT_EQ(f.ui.log.back(), "01 Venda(s) Transferida(s) até o cupom nº 2 ( Buffer: 0)");
  EXPECT_EQ(f.Records(LegacyFile::kVendas).size(), 5u);
  EXPECT_FALSE(std::filesystem::exists(JournalPath(f.data_dir)));

  // Nothing is taken off twice by a later batch.
  f.form->Timer2Timer();
  EXPECT_EQ(f.Quants(), (std::vector<std::string>{"6,5", "4", "16,5"}));
}

// A stock that cannot be read is never written over: the record is logged
// and its quantity waits; the other records of the code are written down.
TEST(StockWriteDownTest, UnreadableStockIsNotWrittenOver) {
  SalesFixture f;
  f.AppendProduct("000042", Units("10"));
  f.AppendProduct("000042", Units("20"));
  veltrix_test::PatchByte(f.Legacy(LegacyFile::kProduto), '1', 'x');  // QUANT "10" of record 1 becomes "x0"
  f.form->acumulaPendente("000042", Units("3"));
  f.form->baixaEstoqueVeltrix();
  ASSERT_EQ(f.ui.log.size(), 1u);
  EXPECT_EQ(f.ui.log[0].rfind("Erro(baixaEstoqueVeltrix): produto 000042, registro 1: QUANT ilegível (", 0), 0u)
      << f.ui.log[0];
  const std::vector<uint8_t> bytes = qxdbf_test::ReadAll(f.Legacy(LegacyFile::kProduto));
  const std::string stored(bytes.begin(), bytes.end());
  EXPECT_NE(stored.find("x0.000"), std::string::npos);
  EXPECT_EQ(f.Quants().at(1), "17");
  ASSERT_EQ(f.form->State().listaBaixa.size(), 1u);
}

// A legacy program updates a product's stock the usual way (lock the
// record, read, write, unlock) while a walk reaches that record: the walk
// waits for the lock and takes the sale off the stock the other program
// wrote, so neither change is lost.
TEST(StockWriteDownTest, WaitsForAProgramHoldingTheRecordAndKeepsItsChange) {
  SalesFixture f;
  f.AppendProduct("000041", Units("1"));
  f.AppendProduct("000042", Units("10"));
  f.form->acumulaPendente("000042", Units("3"));

  // The thread answers whether it holds the lock; should it end without
  // answering (a failed assertion returns from it), the promise breaks and
  // the wait below ends too instead of hanging.
  std::promise<bool> holding;
  std::future<bool> held = holding.get_future();
  std::thread receipt([&f, holding = std::move(holding)]() mutable {
    qxdbf::TQxDBFNTX other;
    SalesFixture::OpenShared(other, f.Legacy(LegacyFile::kProduto));
    other.SetRecNo(2);
    const bool locked = other.LockRecord(2);
    holding.set_value(locked);
    ASSERT_TRUE(locked);
    // The walk reads the record and waits for the lock meanwhile.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    other.Refresh();
    other.Edit();
    other.FieldByName("QUANT").SetAsCurrency((Money::FromTenThousandths(other.FieldByName("QUANT").AsCurrency()) +
                                              Units("100")).TenThousandths());
    other.Post();  // writes under the held lock and releases it
    other.Close();
  });
  bool other_holds_the_lock = false;
  try {
    other_holds_the_lock = held.get();
  } catch (const std::future_error&) {
    // The thread ended before it answered.
  }
  if (!other_holds_the_lock) {
    receipt.join();
    FAIL() << "the other program never held the record's lock";
  }
  f.form->baixaEstoqueVeltrix();
  receipt.join();
  EXPECT_EQ(f.Quants(), (std::vector<std::string>{"1", "107"}));
  EXPECT_TRUE(f.form->State().listaBaixa.empty());
}

}  // namespace
}  // namespace veltrix
