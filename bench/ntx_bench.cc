// Seeks and walks through an NTX index on CODIGO of a large product table.
//
//   ntx_bench [RECORDS [SEEKS]]      (defaults 1000000 and 200000)
//
// The table is generated once in a scratch directory and the index written
// bottom-up from its sorted codes (full pages, as a bulk build leaves
// them). Then: SEEKS random exact seeks of existing codes with the table
// opened exclusively (no index lock, pages trusted) and shared (the index
// lock byte and the header re-read on every seek, Clipper locks); and a
// whole walk in index order against a walk in record order, both reading
// CODIGO of every record, with the default read window and once more with
// a 64 KiB one. Times are the best of three runs.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench_util.h"
#include "dbf/dbf_ntx.h"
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

double SeekRate(const std::string& dbf, const std::string& ntx, uint32_t mode, const std::vector<std::string>& keys,
                int64_t& misses, bool unlimited_cache = false) {
  double best = 1e300;
  for (int run = 0; run < kRuns; ++run) {
    Opened o(dbf, ntx, mode, true);
    if (unlimited_cache) {
      // The limit applies at the open: open the index again with it.
      o.index->LimitPages().LimitPagesType = qxntx::lbtUnlimited;
      o.index->Open();
    }
    misses = 0;
    const double start = NowSeconds();
    for (const std::string& key : keys)
      if (o.index->FindKey(key, false, false) == 0) ++misses;
    best = std::min(best, NowSeconds() - start);
  }
  return static_cast<double>(keys.size()) / best;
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
  std::vector<std::string> keys;
  keys.reserve(static_cast<size_t>(seeks));
  for (int64_t i = 0; i < seeks; ++i) keys.push_back(entries[random() % entries.size()].key);

  int64_t misses = 0;
  const double exclusive = SeekRate(dbf, ntx, kExclusiveMode, keys, misses);
  std::printf("exact seeks, exclusive: %s/s (%lld not found)\n", Grouped(exclusive).c_str(),
              static_cast<long long>(misses));
  const double shared = SeekRate(dbf, ntx, kSharedMode, keys, misses);
  std::printf("exact seeks, shared:    %s/s (%lld not found)\n", Grouped(shared).c_str(),
              static_cast<long long>(misses));
  std::printf("  against the reference runtime's 141,000/s and 66,000/s: %.2fx and %.2fx\n", exclusive / 141000.0,
              shared / 66000.0);
  // The default cache holds about three root-to-leaf paths; a random seek
  // in a large index then reads its lower pages from the file each time.
  const double exclusive_all = SeekRate(dbf, ntx, kExclusiveMode, keys, misses, true);
  const double shared_all = SeekRate(dbf, ntx, kSharedMode, keys, misses, true);
  std::printf("with an unlimited page cache: exclusive %s/s, shared %s/s\n", Grouped(exclusive_all).c_str(),
              Grouped(shared_all).c_str());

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
  return natural_records == ordered_records && ordered_records == exclusive_records &&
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
