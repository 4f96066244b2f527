// One cycle tick keeping the legacy programs' indexes current, against the
// same tick without them.
//
//   index_tick_bench [PRODUCTS]     (default 10000)
//
// Two shops, identical but for their veltrix.ini: the second names the
// indexes a legacy shop keeps (products by code and by name, sales by order
// number and code, the numbering counter). Each run puts the same ten
// pending sales of three items each into both point-of-sale databases and
// times one tick in each: the sales appended, PEDIDO set, the write-down
// walk, the marking; with indexes also every key change, the repair list
// written before the first change of each table's open and cleared after
// its close, and the index files flushed. The ratio indexed/plain is the
// indexes' cost. Each figure is the best of five runs, alternating; the
// indexes are verified at the end.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bridge/form1.h"
#include "dbf/dbf_ntx.h"
#include "demo/legacy_layouts.h"
#include "ntx/ntx_indexes.h"
#include "bench_util.h"
#include "pos_connection.h"
#include "quiet_ui.h"

namespace {

using qxdbf_bench::Connection;
using qxdbf_bench::CreatePosDatabase;
using qxdbf_bench::NowSeconds;
using qxdbf_bench::QuietUi;

constexpr int kDefaultProducts = 10000;
constexpr int kRuns = 5;
constexpr int kSales = 10;
constexpr int kItems = 3;

struct Index {
  veltrix::LegacyFile table;
  const char* file;
  const char* key;
};

constexpr Index kIndexes[] = {{veltrix::LegacyFile::kProduto, "prodcod.ntx", "CODIGO"},
                              {veltrix::LegacyFile::kProduto, "prodnome.ntx", "UPPER(NOME)"},
                              {veltrix::LegacyFile::kVendas, "vendnota.ntx", "NOTA+CODIGO"},
                              {veltrix::LegacyFile::kNumeracao, "numped.ntx", "PEDIDO"}};

std::string Code(int i) { return std::to_string(1000000 + i).substr(1); }

qxdbf::TQxDBFNTX& OpenExclusive(qxdbf::TQxDBFNTX& table, const std::string& path) {
  table.SetDBFFileName(path);
  table.AccessMode().SetAccessMode(qxdbf::kReadWriteExclusive);
  table.Open();
  return table;
}

void FillLegacy(const std::string& directory, int products) {
  std::filesystem::create_directories(directory);
  for (veltrix::LegacyFile file : {veltrix::LegacyFile::kVendas, veltrix::LegacyFile::kMarcador})
    veltrix::CreateLegacyTable(directory, file);
  {
    qxdbf::TQxDBFNTX numeracao;
    OpenExclusive(numeracao, veltrix::CreateLegacyTable(directory, veltrix::LegacyFile::kNumeracao));
    numeracao.Append();
    numeracao.FieldByName("PEDIDO").SetAsString("000001");
    numeracao.Post();
    numeracao.Close();
  }
  qxdbf::TQxDBFNTX table;
  OpenExclusive(table, veltrix::CreateLegacyTable(directory, veltrix::LegacyFile::kProduto));
  for (int i = 1; i <= products; ++i) {
    table.Append();
    table.FieldByName("CODIGO").SetAsString(Code(i));
    table.FieldByName("NOME").SetAsString("PRODUTO " + Code(i));
    table.FieldByName("QUANT").SetAsString("100000");
    table.Post();
  }
  table.Close();
}

void AddIndexes(const std::string& directory) {
  for (const Index& i : kIndexes) {
    qxdbf::TQxDBFNTX table;
    OpenExclusive(table, directory + "/" + veltrix::LegacyFileName(i.table));
    qxntx::TQxNTXIndex& index = qxntx::Indexes(table).Add(directory + "/" + i.file);
    index.SetKeyExpresion(i.key);
    index.CreateIndex(false, 65536);
    table.Close();
  }
  std::ofstream(directory + "/veltrix.ini") << "kq000006.dat = prodcod.ntx, prodnome.ntx\n"
                                               "kq000009.dat = vendnota.ntx\nkq000022.dat = numped.ntx\n";
}

void SeedSales(const std::string& path, int first_nota, int products) {
  Connection pos(path);
  pos.database.Open();
  for (int s = 0; s < kSales; ++s) {
    const std::string nota = std::to_string(first_nota + s);
    pos.Exec("insert into venda (nota, data, total, vendedor, crc, exportado) values (" + nota +
             ", '2014-03-05', 30, 7, '123456789', 0)");
    for (int i = 0; i < kItems; ++i)
      pos.Exec("insert into item_venda (nota, cod, quant, p_compra, p_venda, total, unid, aliquota) values (" + nota +
               ", " + std::to_string(1 + (s * kItems + i) * (products / (kSales * kItems))) +
               ", 1, 1, 10, 10, 'UN', 'T1')");
  }
  pos.transaction.Commit();
  pos.database.Close();
}

struct Shop {
  Shop(const std::string& base, int products, bool indexed)
      : legacy(base + "/legacy"), database(base + "/pos.fdb"), form(ui, {legacy, database}) {
    FillLegacy(legacy, products);
    if (indexed) AddIndexes(legacy);
    CreatePosDatabase(database, VELTRIX_SCHEMA_PATH);
    form.FormCreate();
  }
  // One tick over ten fresh sales; its time in seconds.
  double Tick(int first_nota, int products) {
    SeedSales(database, first_nota, products);
    const double start = NowSeconds();
    form.Timer2Timer();
    const double seconds = NowSeconds() - start;
    if (form.State().Pending()) throw std::runtime_error("the tick left work pending");
    return seconds;
  }

  std::string legacy, database;
  QuietUi ui;
  veltrix::TForm1 form;
};

// Every index of the indexed shop verified; the first fault, empty when none.
std::string VerifyAll(const std::string& directory) {
  for (const Index& i : kIndexes) {
    qxdbf::TQxDBFNTX table;
    OpenExclusive(table, directory + "/" + veltrix::LegacyFileName(i.table));
    qxntx::TQxNTXIndex& index = qxntx::Indexes(table).Add(directory + "/" + i.file);
    try {
      index.Open();
      index.VerifyIndex();
    } catch (const std::exception& e) {
      return i.file + std::string(": ") + e.what();
    }
    table.Close();
  }
  return "";
}

int Run(int products) {
  qxdbf_bench::ScratchDir scratch;
  Shop plain(scratch.File("plain"), products, false);
  Shop indexed(scratch.File("indexed"), products, true);
  double best_plain = 1e30, best_indexed = 1e30;
  for (int run = 0; run < kRuns; ++run) {
    best_plain = std::min(best_plain, plain.Tick(1 + run * kSales, products));
    best_indexed = std::min(best_indexed, indexed.Tick(1 + run * kSales, products));
  }
  const std::string fault = VerifyAll(indexed.legacy);
  std::printf("products                 %d\n", products);
  std::printf("sales per tick           %d (%d items)\n", kSales, kSales * kItems);
  std::printf("tick without indexes     %.4f s\n", best_plain);
  std::printf("tick with 4 indexes      %.4f s\n", best_indexed);
  std::printf("ratio indexed/plain      %.2f\n", best_indexed / best_plain);
  std::printf("indexes verified         %s\n", fault.empty() ? "clean" : fault.c_str());
  return fault.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(argc > 1 ? std::max(kSales * kItems, std::atoi(argv[1])) : kDefaultProducts);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "index_tick_bench: %s\n", e.what());
    return 1;
  }
}
