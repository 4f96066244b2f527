// Appends and edits through the engine on a sales-like table, against the
// floor of a raw loop that writes the same record bytes with one pwrite
// each: the table opened exclusively (18), shared with the Clipper-
// compatible locks (66), and four processes appending to one shared table
// at once; with the system calls each append makes, counted in the
// platform layer. Then random edits posted on a shared table.
//
//   append_bench [APPENDS [EDITS]]     (defaults 100000, EDITS = APPENDS)
//
// Every append run starts from a fresh empty table; the edit runs work on
// the table the last shared append run filled. Each figure is the best of
// five runs. The program checks afterwards that every append and every
// edit reached the file, that the exclusive and shared runs wrote the same
// records the raw loop writes, and fails otherwise.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_util.h"
#include "child_runs.h"
#include "dbf/dbf_ntx.h"
#include "dbf/platform_file.h"
namespace qxdbf_bench {
namespace {

constexpr int64_t kDefaultAppends = 100000;
constexpr int kRuns = 5;
// The two ways the bridge opens a legacy table for writing.
constexpr uint32_t kSharedMode = qxdbf::kReadWriteShared;     // read-write, others may read and write
constexpr uint32_t kExclusiveMode = qxdbf::kReadWriteExclusive;  // read-write, nobody else
// 1 January 2024 as the dataset's date-time (days since 30 December 1899).
constexpr double kFirstSaleDay = 45292;

// The first ten fields of the legacy sales table (115-byte records).
const std::vector<FieldSpec> kSalesFields = {
    {"CODIGO", 'C', 6, 0},   {"UNIDADE", 'C', 6, 0}, {"NOME", 'C', 40, 0},  {"PVENDA", 'N', 9, 2},
    {"QUANT", 'N', 10, 3},   {"P_TOTAL", 'N', 12, 2}, {"TOTAL", 'N', 12, 2}, {"NOTA", 'C', 7, 0},
    {"DATA", 'D', 8, 0},     {"VENDEDOR", 'C', 4, 0},
};

// Values of the appended records, prepared before the clock starts so that
// the runs time the engine and not the formatting of test data.
struct SaleLine {
  std::string codigo, nome, nota, vendedor;
  double pvenda = 0, quant = 0, total = 0;
};

std::vector<SaleLine> MakeLines(size_t count) {
  static const char* const kNames[] = {"ARROZ TIPO 1 5KG", "FEIJAO CARIOCA 1KG", "CAFE TORRADO 500G",
                                       "SABONETE ERVA DOCE", "LAMPADA LED 9W", "CIMENTO CP II 50KG"};
  std::mt19937 random(7);
  std::vector<SaleLine> lines(count);
  for (size_t i = 0; i < count; ++i) {
    SaleLine& line = lines[i];
    char text[16];
    std::snprintf(text, sizeof text, "%06u", static_cast<unsigned>(random() % 999999 + 1));
    line.codigo = text;
    line.nome = kNames[random() % 6];
    std::snprintf(text, sizeof text, "%06u0", static_cast<unsigned>(i / 4 % 999999 + 1));
    line.nota = text;
    std::snprintf(text, sizeof text, "%04u", static_cast<unsigned>(random() % 12 + 1));
    line.vendedor = text;
    line.pvenda = static_cast<double>(random() % 99999 + 1) / 100.0;
    line.quant = static_cast<double>(random() % 99999 + 1) / 1000.0;
    line.total = std::round(line.pvenda * line.quant * 100.0) / 100.0;
  }
  return lines;
}

class SalesTable {
 public:
  SalesTable(const std::string& path, uint32_t mode) {
    table_.SetDBFFileName(path);
    table_.AccessMode().SetAccessMode(mode);
    table_.Open();
  }
  qxdbf::TQxDBFNTX& Table() { return table_; }
  qxdbf::TField& Field(const char* name) { return table_.FieldByName(name); }

 private:
  qxdbf::TQxDBFNTX table_;
};

// Appends lines `first` .. `first + count - 1` (the pool repeating) through
// Append/Post, line i dated kFirstSaleDay + i % 366.
void AppendLines(SalesTable& sales, const std::vector<SaleLine>& lines, int64_t first, int64_t count) {
  qxdbf::TQxDBFNTX& table = sales.Table();
  qxdbf::TField& codigo = sales.Field("CODIGO");
  qxdbf::TField& unidade = sales.Field("UNIDADE");
  qxdbf::TField& nome = sales.Field("NOME");
  qxdbf::TField& pvenda = sales.Field("PVENDA");
  qxdbf::TField& quant = sales.Field("QUANT");
  qxdbf::TField& p_total = sales.Field("P_TOTAL");
  qxdbf::TField& total = sales.Field("TOTAL");
  qxdbf::TField& nota = sales.Field("NOTA");
  qxdbf::TField& data = sales.Field("DATA");
  qxdbf::TField& vendedor = sales.Field("VENDEDOR");
  for (int64_t i = first; i < first + count; ++i) {
    const SaleLine& line = lines[static_cast<size_t>(i) % lines.size()];
    table.Append();
    codigo.SetAsString(line.codigo);
    unidade.SetAsString("UN");
    nome.SetAsString(line.nome);
    pvenda.SetAsFloat(line.pvenda);
    quant.SetAsFloat(line.quant);
    p_total.SetAsFloat(line.total);
    total.SetAsFloat(line.total);
    nota.SetAsString(line.nota);
    data.SetAsDateTime(kFirstSaleDay + static_cast<double>(i % 366));
    vendedor.SetAsString(line.vendedor);
    table.Post();
  }
}

qxdbf::PlatformCallCounts Difference(const qxdbf::PlatformCallCounts& now,
                                     const qxdbf::PlatformCallCounts& before) {
  return {now.reads - before.reads, now.writes - before.writes, now.sizes - before.sizes,
          now.locks - before.locks, now.others - before.others};
}

// Seconds of one run and the system calls made in it (open and close not
// counted).
struct Timed {
  double seconds = 1e300;
  qxdbf::PlatformCallCounts calls;
};

void KeepBest(Timed& best, const Timed& run) {
  if (run.seconds < best.seconds) best = run;
}

void CheckCount(const std::string& path, int64_t appends) {
  SalesTable sales(path, kSharedMode);
  const int count = sales.Table().RecordCount();
  if (count != appends)
    throw std::runtime_error(path + " holds " + std::to_string(count) + " records after " +
                             std::to_string(appends) + " appends");
}

Timed TimeAppends(const std::string& path, uint32_t mode, const std::vector<SaleLine>& lines,
                  int64_t appends) {
  SalesTable sales(path, mode);
  Timed run;
  const qxdbf::PlatformCallCounts before = qxdbf::ThreadPlatformCalls();
  const double start = NowSeconds();
  AppendLines(sales, lines, 0, appends);
  run.seconds = NowSeconds() - start;
  run.calls = Difference(qxdbf::ThreadPlatformCalls(), before);
  return run;
}

// Four processes share the appends, each opening the table shared.
Timed TimeFourWriters(const std::string& path, const std::vector<SaleLine>& lines, int64_t appends) {
  constexpr int kWriters = 4;
  const ChildrenRun children = RunChildren(kWriters, [&](int index, ChildClock& clock) {
    const int64_t share = appends / kWriters + (index < appends % kWriters ? 1 : 0);
    const int64_t first = index * (appends / kWriters) + std::min<int64_t>(index, appends % kWriters);
    SalesTable sales(path, kSharedMode);
    clock.Start();
    AppendLines(sales, lines, first, share);
    clock.Stop();
  });
  return {children.seconds, children.calls};
}

// The header and the record bytes of a table file.
struct TableBytes {
  std::vector<uint8_t> header;
  std::vector<uint8_t> records;
};

TableBytes ReadTableBytes(const std::string& path, const TableShape& shape, int64_t records) {
  std::vector<uint8_t> bytes(static_cast<size_t>(shape.header_length + records * shape.record_length));
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  const bool read = fd >= 0 && ::pread(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size());
  if (fd >= 0) ::close(fd);
  if (!read) throw std::runtime_error("cannot read " + path);
  TableBytes table;
  table.header.assign(bytes.begin(), bytes.begin() + shape.header_length);
  table.records.assign(bytes.begin() + shape.header_length, bytes.end());
  return table;
}

// The floor: the same record bytes written with one pwrite per record
// after the header, nothing else.
Timed TimeRawLoop(const std::string& path, const TableBytes& table, int32_t record_length) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0 || ::pwrite(fd, table.header.data(), table.header.size(), 0) !=
                    static_cast<ssize_t>(table.header.size()))
    throw std::runtime_error("cannot write " + path);
  const size_t count = table.records.size() / static_cast<size_t>(record_length);
  const off_t base = static_cast<off_t>(table.header.size());
  Timed run;
  const double start = NowSeconds();
  for (size_t i = 0; i < count; ++i) {
    const size_t offset = i * static_cast<size_t>(record_length);
    if (::pwrite(fd, table.records.data() + offset, static_cast<size_t>(record_length),
                 base + static_cast<off_t>(offset)) != record_length)
      throw std::runtime_error("raw write failed");
  }
  run.seconds = NowSeconds() - start;
  run.calls.writes = static_cast<int64_t>(count);
  ::close(fd);
  return run;
}

// QUANT of every record, summed in thousandths.
int64_t QuantThousandths(const std::string& path) {
  SalesTable sales(path, kSharedMode);
  qxdbf::TQxDBFNTX& table = sales.Table();
  qxdbf::TField& quant = sales.Field("QUANT");
  int64_t sum = 0;
  for (table.First(); !table.Eof(); table.Next()) sum += std::llround(quant.AsFloat() * 1000.0);
  return sum;
}

// Adds 1 to QUANT of `edits` random records, each moved to with SetRecNo
// and posted on its own; answers the seconds.
double TimeEdits(const std::string& path, int64_t edits, uint32_t seed) {
  SalesTable sales(path, kSharedMode);
  qxdbf::TQxDBFNTX& table = sales.Table();
  qxdbf::TField& quant = sales.Field("QUANT");
  const int count = table.RecordCount();
  std::mt19937 random(seed);
  std::vector<int> targets(static_cast<size_t>(edits));
  for (int& recno : targets) recno = static_cast<int>(random() % static_cast<unsigned>(count)) + 1;

  const double start = NowSeconds();
  for (const int recno : targets) {
    table.SetRecNo(recno);
    if (table.RecNo() != recno) throw std::runtime_error("SetRecNo(" + std::to_string(recno) + ") missed");
    table.Edit();
    quant.SetAsFloat(quant.AsFloat() + 1);
    table.Post();
  }
  return NowSeconds() - start;
}

double PerSecond(int64_t count, double seconds) { return static_cast<double>(count) / seconds; }

void PrintRow(const char* what, const Timed& run, const Timed& raw, int64_t appends) {
  const double n = static_cast<double>(appends);
  std::printf("  %-36s %8.3f s %12s/s %6.2fx   %5.2f  (%.2f read %.2f write %.2f size %.2f lock %.2f other)\n",
              what, run.seconds, Grouped(PerSecond(appends, run.seconds)).c_str(), run.seconds / raw.seconds,
              static_cast<double>(run.calls.Total()) / n, static_cast<double>(run.calls.reads) / n,
              static_cast<double>(run.calls.writes) / n, static_cast<double>(run.calls.sizes) / n,
              static_cast<double>(run.calls.locks) / n, static_cast<double>(run.calls.others) / n);
}

struct AppendFigures {
  Timed raw, exclusive, shared, four;
  std::string filled;  // the table of the last shared run, for the edits
};

AppendFigures RunAppends(const ScratchDir& dir, const std::vector<SaleLine>& lines, int64_t appends) {
  AppendFigures figures;
  for (int run = 0; run < kRuns; ++run) {
    const std::string tag = std::to_string(run) + ".dat";
    const std::string exclusive_path = dir.File("exclusive" + tag);
    const TableShape shape = CreateTable(exclusive_path, kSalesFields);
    KeepBest(figures.exclusive, TimeAppends(exclusive_path, kExclusiveMode, lines, appends));
    CheckCount(exclusive_path, appends);
    const TableBytes written = ReadTableBytes(exclusive_path, shape, appends);
    std::filesystem::remove(exclusive_path);

    const std::string raw_path = dir.File("raw" + tag);
    KeepBest(figures.raw, TimeRawLoop(raw_path, written, shape.record_length));
    std::filesystem::remove(raw_path);

    const std::string shared_path = dir.File("shared" + tag);
    CreateTable(shared_path, kSalesFields);
    KeepBest(figures.shared, TimeAppends(shared_path, kSharedMode, lines, appends));
    CheckCount(shared_path, appends);
    if (ReadTableBytes(shared_path, shape, appends).records != written.records)
      throw std::runtime_error("the shared and the exclusive appends wrote different records");
    if (!figures.filled.empty()) std::filesystem::remove(figures.filled);
    figures.filled = shared_path;

    const std::string four_path = dir.File("four" + tag);
    CreateTable(four_path, kSalesFields);
    KeepBest(figures.four, TimeFourWriters(four_path, lines, appends));
    CheckCount(four_path, appends);
    std::filesystem::remove(four_path);
  }
  return figures;
}

int Run(int argc, char** argv) {
  const int64_t appends = CountArgument(argc, argv, 1, kDefaultAppends);
  const int64_t edits = CountArgument(argc, argv, 2, appends);
  ScratchDir dir;
  const std::vector<SaleLine> lines = MakeLines(static_cast<size_t>(std::min<int64_t>(appends, 4096)));
  const AppendFigures figures = RunAppends(dir, lines, appends);

  const int64_t quant_before = QuantThousandths(figures.filled);
  double best_edits = 1e300;
  for (int run = 0; run < kRuns; ++run)
    best_edits = std::min(best_edits, TimeEdits(figures.filled, edits, static_cast<uint32_t>(run + 1)));
  const int64_t quant_after = QuantThousandths(figures.filled);
  if (quant_after - quant_before != kRuns * edits * 1000) {
    std::fprintf(stderr, "append_bench: QUANT grew by %lld thousandths, expected %lld\n",
                 static_cast<long long>(quant_after - quant_before), static_cast<long long>(kRuns * edits * 1000));
    return 1;
  }

  std::printf("append_bench: %s appends of 115-byte records (10 fields), %s edits; best of %d runs\n",
              Grouped(static_cast<double>(appends)).c_str(), Grouped(static_cast<double>(edits)).c_str(), kRuns);
  std::printf("  %-36s %10s %14s %7s   system calls per append\n", "", "time", "rate", "x raw");
  PrintRow("raw loop, one pwrite per record", figures.raw, figures.raw, appends);
  PrintRow("engine, exclusive (18)", figures.exclusive, figures.raw, appends);
  PrintRow("engine, shared, Clipper locks (66)", figures.shared, figures.raw, appends);
  PrintRow("engine, four processes shared (66)", figures.four, figures.raw, appends);
  std::printf("  random edits, shared (66):            %8.3f s %12s edits/s\n", best_edits,
              Grouped(PerSecond(edits, best_edits)).c_str());
  std::printf("  every append and edit reached the file; the engine's records equal the raw loop's\n");
  return 0;
}

}  // namespace
}  // namespace qxdbf_bench

int main(int argc, char** argv) {
  try {
    return qxdbf_bench::Run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "append_bench: %s\n", e.what());
    return 2;
  }
}
