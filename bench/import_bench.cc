// qxdbf import and dump against what else writes and reads the same rows.
//
//   import_bench [ROWS [PYTHON_ROWS]]     (1000000 and 1000000 by default)
//
// Import: ROWS rows of a generated CSV (a sales-like layout of seven
// fields) appended to a new table by
//   - the engine's own appends in this process (Append, SetAsString of
//     each cell, Post; the table opened exclusively), the baseline;
//   - `qxdbf import --exclusive` and `qxdbf import` (shared, with the
//     Clipper locks of every append), each a child process;
//   - python3-dbf appending PYTHON_ROWS of the same rows (its rate scaled
//     to ROWS when PYTHON_ROWS is smaller, which the report says).
// Each table must end with ROWS records. Export: `qxdbf dump` of a
// generated product table of ROWS records as CSV and as JSON Lines, to
// /dev/null, best of three, JSON Lines as a ratio to CSV. Every figure is
// given as wall-clock time and as processor time, each with its ratio.
#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_util.h"
#include "dbf/dbf_ntx.h"
#include "product_table.h"

namespace qxdbf_bench {
namespace {

constexpr int64_t kDefaultRows = 1000000;
constexpr int kDumpRuns = 3;

const std::vector<FieldSpec>& SalesFields() {
  static const std::vector<FieldSpec> fields = {
      {"CODIGO", 'C', 13, 0}, {"NOME", 'C', 40, 0}, {"QUANT", 'N', 10, 3}, {"PRECO", 'N', 12, 2},
      {"DATA", 'D', 8, 0},    {"ATIVO", 'L', 1, 0}, {"ESTOQUE", 'N', 6, 0}};
  return fields;
}

// Deterministic rows in the form dump writes, without characters that
// need quoting, so that the baseline may split them at commas.
void WriteRows(const std::string& path, int64_t rows) {
  static const char* const kNames[] = {"CAFE TORRADO 500G", "ACUCAR CRISTAL 1KG", "SAL REFINADO", "ARROZ TIPO 1 5KG",
                                       "FEIJAO CARIOCA", "OLEO DE SOJA 900ML", "MACARRAO ESPAGUETE", "LEITE UHT"};
  std::ofstream out(path, std::ios::binary);
  out << "CODIGO,NOME,QUANT,PRECO,DATA,ATIVO,ESTOQUE\n";
  char line[256];
  for (int64_t i = 0; i < rows; ++i) {
    std::snprintf(line, sizeof(line), "%013lld,%s %lld,%lld.%03lld,%lld.%02lld,20%02lld-%02lld-%02lld,%c,%lld\n",
                  static_cast<long long>(7890000000000LL + i), kNames[i % 8], static_cast<long long>(i % 997),
                  static_cast<long long>(i % 1000), static_cast<long long>(i * 7 % 1000),
                  static_cast<long long>(i % 9000), static_cast<long long>(i % 100),
                  static_cast<long long>(i % 25), static_cast<long long>(i % 12 + 1),
                  static_cast<long long>(i % 28 + 1), i % 3 == 0 ? 'F' : 'T',
                  static_cast<long long>(i % 20000 - 10000));
    out << line;
  }
  if (!out) throw std::runtime_error("cannot write " + path);
}

// The baseline: the same rows through the engine's appends, read and split
// here as import reads them.
void EngineAppends(const std::string& table_path, const std::string& data_path) {
  qxdbf::TQxDBFNTX table;
  table.SetDBFFileName(table_path);
  table.AccessMode().SetAccessMode(qxdbf::kReadWriteExclusive);
  table.Open();
  std::ifstream in(data_path, std::ios::binary);
  std::string line;
  std::getline(in, line);  // the header
  std::vector<qxdbf::TField*> fields;
  for (int i = 0; i < table.FieldCount(); ++i) fields.push_back(&table.Fields(i));
  while (std::getline(in, line)) {
    table.Append();
    size_t start = 0;
    for (qxdbf::TField* field : fields) {
      const size_t comma = std::min(line.find(',', start), line.size());
      field->SetAsString(line.substr(start, comma - start));
      start = comma + 1;
    }
    table.Post();
  }
  table.Close();
}

int32_t RecordsIn(const std::string& path) {
  qxdbf::TQxDBFNTX table;
  table.SetDBFFileName(path);
  table.AccessMode().SetAccessMode(qxdbf::kReadShared);
  table.Open();
  const int32_t count = table.RecordCount();
  table.Close();
  return count;
}

// Wall-clock seconds and the processor seconds (user and system) spent:
// on a machine shared with other work the second tells more.
struct Timing {
  double wall = 0;
  double cpu = 0;
};

double CpuSeconds(int who) {
  rusage usage{};
  getrusage(who, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Runs a shell command and answers its timing; raises when it fails.
Timing TimedCommand(const std::string& command) {
  const double start = NowSeconds(), cpu = CpuSeconds(RUSAGE_CHILDREN);
  if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
  return {NowSeconds() - start, CpuSeconds(RUSAGE_CHILDREN) - cpu};
}

void CheckCount(const std::string& path, int64_t rows, const char* who) {
  if (RecordsIn(path) != rows)
    throw std::runtime_error(std::string(who) + " left " + std::to_string(RecordsIn(path)) + " records, not " +
                             std::to_string(rows));
}

void Report(const char* what, const Timing& t, int64_t rows, const Timing& baseline) {
  std::printf("  %-32s %7.2f s %11s rows/s %6.2fx | cpu %7.2f s %6.2fx\n", what, t.wall,
              Grouped(static_cast<double>(rows) / t.wall).c_str(), t.wall / baseline.wall, t.cpu,
              t.cpu / baseline.cpu);
}

void ImportBench(const ScratchDir& dir, int64_t rows, int64_t python_rows) {
  const std::string data = dir.File("rows.csv");
  WriteRows(data, rows);
  std::printf("import of %s rows (%s)\n", Grouped(static_cast<double>(rows)).c_str(), data.c_str());

  std::printf("  (wall seconds, rows a second and the ratio to the engine's appends; then processor seconds\n"
              "  and their ratio)\n");
  const std::string engine_table = dir.File("engine.dbf");
  CreateTable(engine_table, SalesFields());
  const double start = NowSeconds(), cpu = CpuSeconds(RUSAGE_SELF);
  EngineAppends(engine_table, data);
  const Timing engine{NowSeconds() - start, CpuSeconds(RUSAGE_SELF) - cpu};
  CheckCount(engine_table, rows, "the engine's appends");
  Report("engine appends (baseline)", engine, rows, engine);

  for (const bool exclusive : {true, false}) {
    const std::string table = dir.File(exclusive ? "exclusive.dbf" : "shared.dbf");
    CreateTable(table, SalesFields());
    const Timing seconds = TimedCommand(std::string(QXDBF_PATH) + " import " + table + " " + data +
                                        (exclusive ? " --exclusive" : "") + " 2>/dev/null");
    CheckCount(table, rows, "qxdbf import");
    Report(exclusive ? "qxdbf import --exclusive" : "qxdbf import (shared, locks)", seconds, rows, engine);
  }

  const std::string python_table = dir.File("python.dbf");
  const Timing python = TimedCommand("/usr/bin/python3 " + std::string(PYTHON_DBF_SCRIPT) + " " + python_table +
                                     " " + data + " " + std::to_string(python_rows));
  CheckCount(python_table, python_rows, "python3-dbf");
  const double scale = static_cast<double>(rows) / static_cast<double>(python_rows);
  Report(python_rows == rows ? "python3-dbf" : "python3-dbf (scaled from fewer)",
         {python.wall * scale, python.cpu * scale}, rows, engine);
  if (python_rows != rows)
    std::printf("  (python3-dbf appended %s rows in %.2f s; its times are scaled to %s)\n",
                Grouped(static_cast<double>(python_rows)).c_str(), python.wall,
                Grouped(static_cast<double>(rows)).c_str());
}

void DumpBench(const ScratchDir& dir, int64_t rows) {
  const std::string table = dir.File("products.dbf");
  WriteProductTable(table, rows);
  std::printf("dump of a product table of %s records (42 fields), best of %d\n",
              Grouped(static_cast<double>(rows)).c_str(), kDumpRuns);
  Timing best[2] = {{1e9, 1e9}, {1e9, 1e9}};
  const char* const formats[2] = {"csv", "jsonl"};
  for (int run = 0; run < kDumpRuns; ++run) {
    for (int f = 0; f < 2; ++f) {
      const Timing t = TimedCommand(std::string(QXDBF_PATH) + " dump " + table + " --format " + formats[f] +
                                    " >/dev/null");
      best[f] = {std::min(best[f].wall, t.wall), std::min(best[f].cpu, t.cpu)};
    }
  }
  for (int f = 0; f < 2; ++f)
    std::printf("  dump --format %-6s %7.2f s %11s records/s %6.2fx | cpu %7.2f s %6.2fx csv\n", formats[f],
                best[f].wall, Grouped(static_cast<double>(rows) / best[f].wall).c_str(), best[f].wall / best[0].wall,
                best[f].cpu, best[f].cpu / best[0].cpu);
}

}  // namespace
}  // namespace qxdbf_bench

int main(int argc, char** argv) {
  try {
    const int64_t rows = qxdbf_bench::CountArgument(argc, argv, 1, qxdbf_bench::kDefaultRows);
    const int64_t python_rows = std::min(rows, qxdbf_bench::CountArgument(argc, argv, 2, rows));
    qxdbf_bench::ScratchDir dir;
    qxdbf_bench::ImportBench(dir, rows, python_rows);
    qxdbf_bench::DumpBench(dir, rows);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "import_bench: %s\n", e.what());
    return 1;
  }
  return 0;
}
