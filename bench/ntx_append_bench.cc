// Appends to the product table with two NTX indexes kept current (on
// CODIGO and on UPPER(NOME)), against the same appends without indexes, in
// the same run.
//
//   ntx_append_bench [APPENDS]      (default 100000)
//
// Each run starts from an empty table and empty indexes; the table is
// opened exclusively (no locks, index pages written back at the close) and
// shared with Clipper locks (the index lock byte and a page write-back with
// a new version for every append, as other programs need to see each
// one), and exclusive once more with an unlimited page cache (the default
// one holds about three times the tree's depth in blocks, so random keys
// mostly evict a changed block and read another). The close is timed with the appends: it writes what an exclusive
// table kept back. Each figure is the best of three runs; afterwards both
// indexes are verified against the table, and the program fails when they
// do not hold every record. Shared, the same records also go through
// `qxdbf append --stdin` with both indexes, against the engine's own shared
// appends with them.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_util.h"
#include "dbf/dbf_ntx.h"
#include "ntx/ntx_indexes.h"
#include "product_table.h"

namespace qxdbf_bench {
namespace {

constexpr int64_t kDefaultAppends = 100000;
constexpr int kRuns = 3;
constexpr uint32_t kExclusiveMode = 0x12;
constexpr uint32_t kSharedMode = 0x42;

struct Values {
  std::vector<std::string> codes, names;
};

Values MakeValues(int64_t count) {
  std::mt19937 random(42);
  const char* words[] = {"cafe", "acucar", "arroz", "feijao", "oleo", "leite", "sabao", "farinha", "sal", "milho"};
  Values v;
  std::vector<int64_t> order(static_cast<size_t>(count));
  for (int64_t i = 0; i < count; ++i) order[static_cast<size_t>(i)] = i;
  // Codes arrive in no particular order, as a catalogue's do.
  std::shuffle(order.begin(), order.end(), random);
  for (int64_t i = 0; i < count; ++i) {
    char code[8];
    std::snprintf(code, sizeof code, "%06lld", static_cast<long long>(order[static_cast<size_t>(i)]));
    v.codes.push_back(code);
    v.names.push_back(std::string(words[random() % 10]) + " " + words[random() % 10] + " " +
                      std::to_string(random() % 1000));
  }
  return v;
}

void CreateIndexes(const std::string& dbf, const std::string& codigo, const std::string& nome) {
  qxdbf::TQxDBFNTX table;
  table.SetDBFFileName(dbf);
  table.Open();
  qxntx::TQxNTXIndex& by_code = qxntx::Indexes(table).Add(codigo);
  by_code.SetKeyExpresion("CODIGO");
  by_code.CreateOrder();
  qxntx::TQxNTXIndex& by_name = qxntx::Indexes(table).Add(nome);
  by_name.SetKeyExpresion("UPPER(NOME)");
  by_name.CreateOrder();
  table.Close();
}

// Seconds for `qxdbf append --stdin` of the same records into the shared
// table with both indexes named, the input written beforehand.
double CliAppendRun(const Values& v) {
  ScratchDir dir;
  const std::string dbf = dir.File("produtos.dbf"), input = dir.File("input.txt");
  const std::string codigo = dir.File("codigo.ntx"), nome = dir.File("nome.ntx");
  CreateTable(dbf, ProductFields());
  CreateIndexes(dbf, codigo, nome);
  {
    std::ofstream out(input, std::ios::binary);
    for (size_t i = 0; i < v.codes.size(); ++i) out << "CODIGO=" << v.codes[i] << "\tNOME=" << v.names[i] << '\n';
  }
  const std::string command = std::string("'") + QXDBF_CLI_PATH + "' append --stdin --index '" + codigo +
                              "' --index '" + nome + "' '" + dbf + "' < '" + input + "' > /dev/null";
  const double start = NowSeconds();
  if (std::system(command.c_str()) != 0) throw std::runtime_error("qxdbf append failed");
  return NowSeconds() - start;
}

// Seconds for the appends and the close; `verify` checks the indexes after.
double AppendRun(const Values& v, uint32_t mode, bool indexed, bool verify, bool unlimited) {
  ScratchDir dir;
  const std::string dbf = dir.File("produtos.dbf");
  const std::string codigo = dir.File("codigo.ntx"), nome = dir.File("nome.ntx");
  CreateTable(dbf, ProductFields());
  if (indexed) CreateIndexes(dbf, codigo, nome);
  qxdbf::TQxDBFNTX table;
  table.SetDBFFileName(dbf);
  table.AccessMode().SetAccessMode(mode);
  if (indexed) {
    for (const std::string& file : {codigo, nome}) {
      qxntx::TQxNTXIndex& index = qxntx::Indexes(table).Add(file);
      if (unlimited) index.LimitPages().LimitPagesType = qxntx::lbtUnlimited;
    }
  }
  table.Open();
  qxdbf::TField& code = table.FieldByName("CODIGO");
  qxdbf::TField& name = table.FieldByName("NOME");
  const double start = NowSeconds();
  for (size_t i = 0; i < v.codes.size(); ++i) {
    table.Append();
    code.SetAsString(v.codes[i]);
    name.SetAsString(v.names[i]);
    table.Post();
  }
  table.Close();
  const double seconds = NowSeconds() - start;
  if (verify && indexed) {
    qxdbf::TQxDBFNTX check;
    check.SetDBFFileName(dbf);
    check.AccessMode().SetAccessMode(0x40);
    qxntx::Indexes(check).Add(codigo);
    qxntx::Indexes(check).Add(nome);
    check.Open();
    for (int i = 0; i < 2; ++i)
      if (!qxntx::Indexes(check).Items(i).VerifyIndex()) throw std::runtime_error("verify: lock refused");
  }
  return seconds;
}

double Best(const Values& v, uint32_t mode, bool indexed, bool unlimited = false) {
  double best = 1e300;
  for (int run = 0; run < kRuns; ++run) best = std::min(best, AppendRun(v, mode, indexed, run == 0, unlimited));
  return best;
}

void Run(int64_t count) {
  const Values v = MakeValues(count);
  std::printf("%s appends to the 42-field product table, best of %d runs\n", Grouped(static_cast<double>(count)).c_str(),
              kRuns);
  for (const auto& [mode, label] : {std::pair<uint32_t, const char*>{kExclusiveMode, "exclusive"},
                                    std::pair<uint32_t, const char*>{kSharedMode, "shared"}}) {
    const double plain = Best(v, mode, false);
    const double indexed = Best(v, mode, true);
    std::printf("%-9s  no index %.3f s (%.2f us/append)   two indexes %.3f s (%.2f us/append)   ratio %.2fx\n", label,
                plain, plain * 1e6 / static_cast<double>(count), indexed, indexed * 1e6 / static_cast<double>(count),
                indexed / plain);
    if (mode != kExclusiveMode) {
      double cli = 1e300;
      for (int run = 0; run < kRuns; ++run) cli = std::min(cli, CliAppendRun(v));
      std::printf("%-9s  qxdbf append --stdin, two indexes %.3f s (%.2f us/append)   %.2fx the engine's\n", label, cli,
                  cli * 1e6 / static_cast<double>(count), cli / indexed);
      continue;
    }
    const double unlimited = Best(v, mode, true, true);
    std::printf("%-9s  two indexes, unlimited page cache %.3f s (%.2f us/append)   ratio %.2fx\n", label, unlimited,
                unlimited * 1e6 / static_cast<double>(count), unlimited / plain);
  }
}

}  // namespace
}  // namespace qxdbf_bench

int main(int argc, char** argv) {
  try {
    qxdbf_bench::Run(qxdbf_bench::CountArgument(argc, argv, 1, qxdbf_bench::kDefaultAppends));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "ntx_append_bench: %s\n", e.what());
    return 1;
  }
  return 0;
}
