// Seeks and walks through an NTX index on CODIGO of a large product table.
//
//   ntx_bench [RECORDS [SEEKS]]      (defaults 1000000 and 200000)
//
// The table is generated once in a scratch directory and the index written
// bottom-up from its sorted codes (full pages, as a bulk build leaves
// them). Then SEEKS random codes of existing records are sought, with the
// table opened exclusively (no index lock, pages trusted) and shared (the
// index lock byte and the header re-read on every seek, Clipper locks):
//   - the seek a program makes: SeekAndGo, then CODIGO read from the
//     record it landed on, against a raw pread of the same records at their
//     known offsets (the least any seek that reads its record can cost);
//   - FindKey alone, against a binary search for the same keys in a sorted
//     array in memory (the least any search can cost);
// each with the system calls it made per seek. Then a whole walk in index
// order against a walk in record order, both reading CODIGO of every
// record, with the default read window and once more with a 64 KiB one.
// Times are the best of three runs; every figure is measured in this run.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_util.h"
#include "dbf/dbf_ntx.h"
#include "dbf/platform_file.h"
#include "ntx/ntx_indexes.h"
#include "ntx_builder.h"
#include "product_table.h"

namespace qxdbf_bench {
namespace {

constexpr int64_t kDefaultRecords = 1000000;
constexpr int64_t kDefaultSeeks = 200000;
constexpr int kRuns = 3;
constexpr uint32_t kExclusiveMode = qxdbf::kReadWriteExclusive;
constexpr uint32_t kSharedMode = qxdbf::kReadWriteShared;
constexpr int32_t kWideBuffer = 64 * 1024;

std::vector<ntx_test::NtxEntry> ReadCodes(const std::string& path, const TableShape& shape, int64_t count) {
  std::ifstream file(path, std::ios::binary);
  const int offset = shape.offsets[static_cast<size_t>(ProductFieldIndex("CODIGO"))];
  std::vector<char> record(static_cast<size_t>(shape.record_length));
  std::vector<ntx_test::NtxEntry> entries;
  entries.reserve(static_cast<size_t>(count));
  file.seekg(shape.header_length);
  for (int64_t i = 0; i < count && file.read(record.data(), shape.record_length); ++i)
    entries.push_back({std::string(record.data() + offset, 6), static_cast<uint32_t>(i + 1)});
  std::stable_sort(entries.begin(), entries.end(),
                   [](const ntx_test::NtxEntry& a, const ntx_test::NtxEntry& b) { return a.key < b.key; });
  return entries;
}

struct Opened {
  qxdbf::TQxDBFNTX table;
  qxntx::TQxNTXIndex* index = nullptr;
  Opened(const std::string& dbf, const std::string& ntx, uint32_t mode, bool ordered, int32_t buffer_size = 0) {
    table.SetDBFFileName(dbf);
    if (buffer_size > 0) table.SetBufferSize(buffer_size);
    table.AccessMode().SetAccessMode(mode);
    index = &qxntx::Indexes(table).Add(ntx);
    if (ordered) table.SetIndexName(index->Name());
    table.Open();
    if (!ordered) table.SetIndexName("");
  }
};

// One sought key and the record that holds it.
struct Sought {
  std::string key;
  int32_t recno = 0;
};

// Seeks per second of the best run and the system calls per seek.
struct SeekFigures {
  double rate = 0;
  double reads = 0, sizes = 0, locks = 0;
  int64_t misses = 0;
};

enum class SeekKind { kLanding, kFindKey };

SeekFigures TimeSeeks(const std::string& dbf, const std::string& ntx, uint32_t mode, const std::vector<Sought>& keys,
                      SeekKind kind, bool unlimited_cache = false) {
  SeekFigures figures;
  double best = 1e300;
  for (int run = 0; run < kRuns; ++run) {
    Opened o(dbf, ntx, mode, true);
    if (unlimited_cache) {
      // The limit applies at the open: open the index again with it.
      o.index->LimitPages().LimitPagesType = qxntx::lbtUnlimited;
      o.index->Open();
    }
    qxdbf::TField& codigo = o.table.FieldByName("CODIGO");
    int64_t misses = 0, check = 0;
    const qxdbf::PlatformCallCounts before = qxdbf::ThreadPlatformCalls();
    const double start = NowSeconds();
    if (kind == SeekKind::kLanding) {
      for (const Sought& k : keys) {
        if (!o.index->SeekAndGo(k.key, false)) ++misses;
        else check += codigo.AsString().back();
      }
    } else {
      for (const Sought& k : keys)
        if (o.index->FindKey(k.key, false, false) == 0) ++misses;
    }
    const double seconds = NowSeconds() - start;
    const qxdbf::PlatformCallCounts& now = qxdbf::ThreadPlatformCalls();
    const double n = static_cast<double>(keys.size());
    if (seconds < best) {
      best = seconds;
      figures.reads = static_cast<double>(now.reads - before.reads) / n;
      figures.sizes = static_cast<double>(now.sizes - before.sizes) / n;
      figures.locks = static_cast<double>(now.locks - before.locks) / n;
    }
    figures.misses = misses;
    if (kind == SeekKind::kLanding && check == 0 && misses < static_cast<int64_t>(keys.size()))
      std::printf("(no field read)\n");
  }
  figures.rate = static_cast<double>(keys.size()) / best;
  return figures;
}

// Reads per second of the sought records by pread at their known offsets,
// CODIGO taken from each: the file reads of a seek and nothing else.
double RawReadRate(const std::string& dbf, const TableShape& shape, const std::vector<Sought>& keys) {
  const int fd = ::open(dbf.c_str(), O_RDONLY);
  if (fd < 0) throw std::runtime_error("cannot open " + dbf);
  const size_t offset = static_cast<size_t>(shape.offsets[static_cast<size_t>(ProductFieldIndex("CODIGO"))]);
  std::vector<char> record(static_cast<size_t>(shape.record_length));
  double best = 1e300;
  int64_t check = 0;
  for (int run = 0; run < kRuns; ++run) {
    const double start = NowSeconds();
    for (const Sought& k : keys) {
      const off_t at = shape.header_length + static_cast<off_t>(k.recno - 1) * shape.record_length;
      if (::pread(fd, record.data(), record.size(), at) == static_cast<ssize_t>(record.size()))
        check += std::string(record.data() + offset, 6).back();
    }
    best = std::min(best, NowSeconds() - start);
  }
  ::close(fd);
  if (check == 0) std::printf("(nothing read)\n");
  return static_cast<double>(keys.size()) / best;
}

// Searches per second of the same keys in the sorted keys in memory.
double BinarySearchRate(const std::vector<ntx_test::NtxEntry>& entries, const std::vector<Sought>& keys) {
  double best = 1e300;
  int64_t found = 0;
  for (int run = 0; run < kRuns; ++run) {
    found = 0;
    const double start = NowSeconds();
    for (const Sought& k : keys) {
      const auto at = std::lower_bound(entries.begin(), entries.end(), k.key,
                                       [](const ntx_test::NtxEntry& e, const std::string& key) { return e.key < key; });
      if (at != entries.end() && at->key == k.key) found += at->recno;
    }
    best = std::min(best, NowSeconds() - start);
  }
  if (found == 0) std::printf("(nothing found)\n");
  return static_cast<double>(keys.size()) / best;
}

void PrintSeeks(const char* label, const SeekFigures& f, double baseline, const char* baseline_name) {
  std::printf("%-26s %12s/s, %.2fx the %s's time; per seek %.2f reads, %.2f size probes, %.2f lock calls%s\n",
              label, Grouped(f.rate).c_str(), baseline / f.rate, baseline_name, f.reads, f.sizes, f.locks,
              f.misses != 0 ? " (MISSES)" : "");
}

double WalkSeconds(const std::string& dbf, const std::string& ntx, bool ordered, uint32_t mode, int64_t& records,
                   int32_t buffer_size = 0) {
  double best = 1e300;
  for (int run = 0; run < kRuns; ++run) {
    Opened o(dbf, ntx, mode, ordered, buffer_size);
    qxdbf::TField& codigo = o.table.FieldByName("CODIGO");
    records = 0;
    int64_t check = 0;
    const double start = NowSeconds();
    for (o.table.First(); !o.table.Eof(); o.table.Next()) {
      check += codigo.AsString().back();
      ++records;
    }
    best = std::min(best, NowSeconds() - start);
    if (check == 0) std::printf("(empty walk)\n");
  }
  return best;
}

int Run(int argc, char** argv) {
  const int64_t count = CountArgument(argc, argv, 1, kDefaultRecords);
  const int64_t seeks = CountArgument(argc, argv, 2, kDefaultSeeks);
  ScratchDir dir;
  const std::string dbf = dir.File("products.dbf"), ntx = dir.File("codigo.ntx");
  std::printf("generating %s records...\n", Grouped(static_cast<double>(count)).c_str());
  const TableShape shape = WriteProductTable(dbf, count);
  const std::vector<ntx_test::NtxEntry> entries = ReadCodes(dbf, shape, count);
  ntx_test::NtxBuildOptions options;
  options.key_expr = "CODIGO";
  options.key_size = 6;
  const int depth = ntx_test::WriteNtx(ntx, entries, options);
  std::printf("index on CODIGO: %zu keys, depth %d\n", entries.size(), depth);

  std::mt19937_64 random(20261212);
  std::vector<Sought> keys;
  keys.reserve(static_cast<size_t>(seeks));
  for (int64_t i = 0; i < seeks; ++i) {
    const ntx_test::NtxEntry& e = entries[random() % entries.size()];
    keys.push_back({e.key, static_cast<int32_t>(e.recno)});
  }

  const double raw = RawReadRate(dbf, shape, keys);
  const double search = BinarySearchRate(entries, keys);
  std::printf("baselines: pread of the record %s/s, binary search in memory %s/s\n", Grouped(raw).c_str(),
              Grouped(search).c_str());
  const SeekFigures land_exclusive = TimeSeeks(dbf, ntx, kExclusiveMode, keys, SeekKind::kLanding);
  const SeekFigures land_shared = TimeSeeks(dbf, ntx, kSharedMode, keys, SeekKind::kLanding);
  const SeekFigures find_exclusive = TimeSeeks(dbf, ntx, kExclusiveMode, keys, SeekKind::kFindKey);
  const SeekFigures find_shared = TimeSeeks(dbf, ntx, kSharedMode, keys, SeekKind::kFindKey);
  PrintSeeks("SeekAndGo + field, excl.:", land_exclusive, raw, "pread");
  PrintSeeks("SeekAndGo + field, shared:", land_shared, raw, "pread");
  PrintSeeks("FindKey, exclusive:", find_exclusive, search, "binary search");
  PrintSeeks("FindKey, shared:", find_shared, search, "binary search");
  // The default cache holds about three root-to-leaf paths; a random seek
  // in a large index then reads its lower pages from the file each time.
  PrintSeeks("  unlimited cache, excl.:", TimeSeeks(dbf, ntx, kExclusiveMode, keys, SeekKind::kLanding, true), raw,
             "pread");
  PrintSeeks("  unlimited cache, shared:", TimeSeeks(dbf, ntx, kSharedMode, keys, SeekKind::kLanding, true), raw,
             "pread");
  const bool seeks_found = land_exclusive.misses == 0 && land_shared.misses == 0 && find_exclusive.misses == 0 &&
                           find_shared.misses == 0;

  int64_t natural_records = 0, ordered_records = 0, exclusive_records = 0;
  const double natural = WalkSeconds(dbf, ntx, false, kSharedMode, natural_records);
  const double ordered = WalkSeconds(dbf, ntx, true, kSharedMode, ordered_records);
  const double ordered_exclusive = WalkSeconds(dbf, ntx, true, kExclusiveMode, exclusive_records);
  std::printf("walk in record order, shared:  %.3f s (%lld records)\n", natural,
              static_cast<long long>(natural_records));
  std::printf("walk in index order, shared:   %.3f s, %.2fx the record-order walk\n", ordered, ordered / natural);
  std::printf("walk in index order, exclusive: %.3f s, %.2fx the record-order walk\n", ordered_exclusive,
              ordered_exclusive / natural);
  // The index lock and the header re-read come once per window: a wider
  // window spreads them over more records.
  int64_t wide_natural_records = 0, wide_ordered_records = 0;
  const double wide_natural = WalkSeconds(dbf, ntx, false, kSharedMode, wide_natural_records, kWideBuffer);
  const double wide_ordered = WalkSeconds(dbf, ntx, true, kSharedMode, wide_ordered_records, kWideBuffer);
  std::printf("with BufferSize %d: record order %.3f s, index order (shared) %.3f s, %.2fx\n", kWideBuffer,
              wide_natural, wide_ordered, wide_ordered / wide_natural);
  return seeks_found && natural_records == ordered_records && ordered_records == exclusive_records &&
                 wide_natural_records == wide_ordered_records
             ? 0
             : 1;
}

}  // namespace
}  // namespace qxdbf_bench

int main(int argc, char** argv) {
  try {
    return qxdbf_bench::Run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "ntx_bench: %s\n", e.what());
    return 1;
  }
}
