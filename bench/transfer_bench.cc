// The sales transfer of one tick, with its journal, against the bare legacy
// work it does.
//
//   transfer_bench [PRODUCTS]     (default 5000)
//
// Each run puts ten pending sales of three items each (30 products, spread
// over the catalogue) into an embedded point-of-sale database and runs one
// cycle tick: probe, plan, journal, numbering, 40 appends to the legacy
// sales table, the write-down walk over PRODUCTS legacy products (the 30
// records written together, the journal flushed before and after), and the
// marking. The baseline, measured in the same run on the same files, is a
// bare loop doing the same legacy writes: 40 appends to the sales table
// opened exclusively, and one walk over the product table writing the 30
// stocks down under their record locks, without journal, flushes, plan or
// database. The ratio is what exactly-once and the database cost on top of
// the table work. Each figure is the best of five runs, alternating.
//
// Then the rate at peak: 300 pending sales at once, moved by ticks run back
// to back (each tick runs full batches of ten one after another within its
// time budget), timed as sales per second while the ticks run and as the
// sustained rate of the 25-second cycle (the ticks' time plus 25 seconds
// after each), once as the embedded engine runs it (the database opened at
// each connection and shut at the last disconnection) and once with the
// database kept open by another connection, as a server keeps it; the
// baseline is the bare loop's rate, sales per second of the same legacy
// writes.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <map>
#include <string>

#include "bridge/form1.h"
#include "demo/legacy_layouts.h"
#include "pos/pos_settings.h"
#include "bench_util.h"
#include "pos_connection.h"
#include "quiet_ui.h"
#include "dbf/dbf_ntx.h"

namespace {

using qxdbf_bench::NowSeconds;
using qxdbf_bench::Connection;
using qxdbf_bench::CreatePosDatabase;
using qxdbf_bench::QuietUi;

constexpr int kDefaultProducts = 10000;
constexpr int kPeakSales = 300;
constexpr double kCycleSeconds = 25.0;
constexpr int kRuns = 5;
constexpr int kSales = 10;
constexpr int kItems = 3;

std::string Code(int i) { return std::to_string(1000000 + i).substr(1); }

// The product sold as item `item` of sale `sale`.
int SoldProduct(int sale, int item, int products) { return 1 + (sale * kItems + item) * (products / (kSales * kItems)); }

void FillLegacy(const std::string& directory, int products) {
  for (veltrix::LegacyFile file : {veltrix::LegacyFile::kVendas, veltrix::LegacyFile::kNumeracao,
                                   veltrix::LegacyFile::kMarcador})
    veltrix::CreateLegacyTable(directory, file);
  qxdbf::TQxDBFNTX table;
  table.SetDBFFileName(veltrix::CreateLegacyTable(directory, veltrix::LegacyFile::kProduto));
  table.AccessMode().SetAccessMode(qxdbf::kReadWriteExclusive);
  table.Open();
  for (int i = 1; i <= products; ++i) {
    table.Append();
    table.FieldByName("CODIGO").SetAsString(Code(i));
    table.FieldByName("NOME").SetAsString("PRODUTO " + Code(i));
    table.FieldByName("QUANT").SetAsString("100000");
    table.Post();
  }
  table.Close();
}

void SeedSales(const std::string& path, int first_nota, int products, int count = kSales) {
  Connection pos(path);
  pos.database.Open();
  for (int s = 0; s < count; ++s) {
    const std::string nota = std::to_string(first_nota + s);
    pos.Exec("insert into venda (nota, data, total, vendedor, crc, exportado) values (" + nota +
             ", '2014-03-05', 30, 7, '123456789', 0)");
    for (int i = 0; i < kItems; ++i)
      pos.Exec("insert into item_venda (nota, cod, quant, p_compra, p_venda, total, unid, aliquota) values (" + nota +
               ", " + std::to_string(SoldProduct(s % kSales, i, products)) + ", 1, 1, 10, 10, 'UN', 'T1')");
  }
  pos.transaction.Commit();
  pos.database.Close();
}

double TimeTick(veltrix::TForm1& form) {
  const double start = NowSeconds();
  form.Timer2Timer();
  return NowSeconds() - start;
}

double TimeBareLoop(const std::string& directory, int products) {
  const double start = NowSeconds();
  qxdbf::TQxDBFNTX vendas;
  vendas.SetDBFFileName(directory + "/kq000009.dat");
  vendas.AccessMode().SetAccessMode(qxdbf::kReadWriteExclusive);
  vendas.Open();
  std::map<std::string, int64_t> sold;
  for (int s = 0; s < kSales; ++s) {
    for (int i = 0; i <= kItems; ++i) {
      vendas.Append();
      if (i < kItems) {
        const std::string code = Code(SoldProduct(s, i, products));
        vendas.FieldByName("CODIGO").SetAsString(code);
        vendas.FieldByName("UNIDADE").SetAsString("UN");
        vendas.FieldByName("NOME").SetAsString("PRODUTO " + code);
        vendas.FieldByName("PVENDA").SetAsCurrency(100000);
        vendas.FieldByName("QUANT").SetAsCurrency(10000);
        vendas.FieldByName("P_TOTAL").SetAsCurrency(100000);
        vendas.FieldByName("P_COMPRA").SetAsCurrency(10000);
        vendas.FieldByName("ALIQUOTA").SetAsString("T1");
        vendas.FieldByName("ENTREGA").SetAsString("E");
        sold[code] += 10000;
      } else {
        vendas.FieldByName("NOME").SetAsString("DESCONTO");
        vendas.FieldByName("P_TOTAL").SetAsCurrency(0);
        vendas.FieldByName("ENTREGA").SetAsString("C");
      }
      vendas.FieldByName("TOTAL").SetAsCurrency(300000);
      vendas.FieldByName("NOTA").SetAsString("0000010");
      vendas.FieldByName("DATA").SetAsDateTime(41703);
      vendas.FieldByName("VENDEDOR").SetAsString("0007");
      vendas.FieldByName("CODHIS").SetAsString("001");
      vendas.FieldByName("OK").SetAsString("P");
      vendas.FieldByName("CRC").SetAsString("GJ]s");
      vendas.Post();
    }
  }
  vendas.Close();
  qxdbf::TQxDBFNTX produto;
  produto.SetDBFFileName(directory + "/kq000006.dat");
  produto.AccessMode().SetAccessMode(qxdbf::kReadWriteShared);
  produto.SetLockProtocol(qxdbf::lpClipperLock);
  produto.SetSetDeleted(true);
  produto.Open();
  for (produto.First(); !produto.Eof(); produto.Next()) {
    const auto it = sold.find(produto.FieldByName("CODIGO").AsString());
    if (it == sold.end()) continue;
    const int recno = produto.RecNo();
    produto.LockRecord(recno);
    produto.Refresh();
    produto.Edit();
    qxdbf::TField& quant = produto.FieldByName("QUANT");
    quant.SetAsCurrency(quant.AsCurrency() - it->second);
    produto.Post();
    produto.UnlockRecord(recno);
  }
  produto.Close();
  return NowSeconds() - start;
}

int Run(int products) {
  qxdbf_bench::ScratchDir scratch;
  const std::string legacy = scratch.File("legacy");
  std::filesystem::create_directories(legacy);
  FillLegacy(legacy, products);
  const std::string database = scratch.File("pos.fdb");
  CreatePosDatabase(database, VELTRIX_SCHEMA_PATH);
  QuietUi ui;
  veltrix::TForm1 form(ui, {legacy, database});
  form.FormCreate();
  double best_tick = 1e30;
  double best_loop = 1e30;
  for (int run = 0; run < kRuns; ++run) {
    SeedSales(database, 1 + run * kSales, products);
    best_tick = std::min(best_tick, TimeTick(form));
    if (form.State().Pending()) {
      std::fprintf(stderr, "transfer_bench: the tick left work pending\n");
      return 1;
    }
    best_loop = std::min(best_loop, TimeBareLoop(legacy, products));
  }
  std::printf("products                 %d\n", products);
  std::printf("sales per tick           %d (%d items)\n", kSales, kSales * kItems);
  std::printf("tick with journal        %.4f s\n", best_tick);
  std::printf("bare legacy writes       %.4f s\n", best_loop);
  std::printf("ratio tick/bare          %.2f\n", best_tick / best_loop);

  const double bare = kSales / best_loop;
  std::printf("bare legacy writes       %.1f sales/s\n", bare);
  // The peak: everything pending at once, ticks back to back. The embedded
  // engine opens the database at each connection and shuts it at the last
  // disconnection; the second run keeps a connection of its own open
  // meanwhile, as a server keeps the database open, to show that part.
  int first_nota = 1 + kRuns * kSales;
  for (const bool kept_open : {false, true}) {
    Connection keeper(database);
    if (kept_open) keeper.database.Open();
    SeedSales(database, first_nota, products, kPeakSales);
    first_nota += kPeakSales;
    double ticks_time = 0;
    int ticks = 0;
    while (form.existeVendaNovaNoBdDoQuovo() && ticks < kPeakSales) {
      ticks_time += TimeTick(form);
      ++ticks;
    }
    if (form.State().Pending() || form.existeVendaNovaNoBdDoQuovo()) {
      std::fprintf(stderr, "transfer_bench: the peak was not moved\n");
      return 1;
    }
    form.Database().Close();
    const double moving = kPeakSales / ticks_time;
    std::printf("peak, %s\n", kept_open ? "database kept open" : "database opened per connection");
    std::printf("  %d sales in %d ticks\n", kPeakSales, ticks);
    std::printf("  sales/s while moving   %.1f\n", moving);
    std::printf("  sales/s sustained      %.1f (each tick followed by the 25-second pause)\n",
                kPeakSales / (ticks_time + ticks * kCycleSeconds));
    std::printf("  ratio bare/moving      %.2f\n", bare / moving);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const int products = argc > 1 ? std::max(kSales * kItems, std::atoi(argv[1])) : kDefaultProducts;
    return Run(products);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "transfer_bench: %s\n", e.what());
    return 1;
  }
}
