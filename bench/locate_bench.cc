// A sequential Locate against the engine's plain walk over the same table,
// and the same Locate through an index covering the field.
//
//   locate_bench [RECORDS]      (default 1000000)
//
// The product table is generated once in a scratch directory and its last
// record given a NOME of its own. The walk is First/Next to the end with
// nothing read from the records; the Locate looks for that NOME, so it reads the whole table in
// chunks of BufferSize div RecordSize records and tests every one. Each
// timing is the best of three runs over the same (page-cached) file, both
// with the default BufferSize. Then an index on NOME is built and the
// same Locate must read no record but the one it finds: the reads are
// counted, not timed.
#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>

#include "bench_util.h"
#include "dbf/dbf_ntx.h"
#include "ntx/ntx_indexes.h"
#include "product_table.h"

namespace qxdbf_bench {
namespace {

constexpr int64_t kDefaultRecords = 1000000;
constexpr int kRuns = 3;

void OpenShared(qxdbf::TQxDBFNTX& table, const std::string& path) {
  table.SetDBFFileName(path);
  table.AccessMode().SetAccessMode(qxdbf::kReadShared);
  table.Open();
}

// Gives the last record a NOME no other record has (the generated names
// repeat) and answers it as stored, blanks included.
std::string MarkLastRecord(const std::string& path) {
  qxdbf::TQxDBFNTX table;
  table.SetDBFFileName(path);
  table.AccessMode().SetAccessMode(qxdbf::kReadWriteShared);
  table.Open();
  table.Last();
  table.Edit();
  table.FieldByName("NOME").SetAsString("THE LAST RECORD OF THE TABLE");
  table.Post();
  return table.FieldByName("NOME").AsString();
}

[[gnu::noinline]] int64_t PlainWalk(const std::string& path) {
  qxdbf::TQxDBFNTX table;
  OpenShared(table, path);
  int64_t records = 0;
  for (table.First(); !table.Eof(); table.Next()) ++records;
  return records;
}

[[gnu::noinline]] int32_t SequentialLocate(const std::string& path, const std::string& code) {
  qxdbf::TQxDBFNTX table;
  OpenShared(table, path);
  return table.LocateRecord("NOME", code, 0);
}

template <typename Body>
double Best(Body&& body) {
  double best = 1e300;
  for (int run = 0; run < kRuns; ++run) {
    const double start = NowSeconds();
    body();
    const double seconds = NowSeconds() - start;
    if (seconds < best) best = seconds;
  }
  return best;
}

int Run(int argc, char** argv) {
  const int64_t records = CountArgument(argc, argv, 1, kDefaultRecords);
  ScratchDir dir;
  const std::string path = dir.File("kq000006.dat");
  const TableShape shape = WriteProductTable(path, records);
  const std::string code = MarkLastRecord(path);
  std::printf("locate_bench: %s records of %d bytes, NOME \"%s\" in the last one\n",
              Grouped(static_cast<double>(records)).c_str(), shape.record_length, code.c_str());

  int64_t walked = 0;
  int32_t found = 0;
  const double walk = Best([&] { walked = PlainWalk(path); });
  const double locate = Best([&] { found = SequentialLocate(path, code); });
  if (walked != records || found != static_cast<int32_t>(records)) {
    std::fprintf(stderr, "locate_bench: the walk saw %lld records, the Locate found record %d\n",
                 static_cast<long long>(walked), found);
    return 1;
  }
  std::fflush(stdout);
  std::printf("  plain walk (First/Next)        %8.3f s\n", walk);
  std::printf("  sequential Locate              %8.3f s   %.2f x the walk (at most 1.2 wanted)\n", locate,
              locate / walk);

  // The index, built once; the table then opens it and the Locate seeks.
  {
    qxdbf::TQxDBFNTX table;
    OpenShared(table, path);
    qxntx::TQxNTXIndex& index = qxntx::Indexes(table).Add(dir.File("nome.ntx"));
    index.SetKeyExpresion("NOME");
    index.CreateIndexUsingSorter(qxntx::TQxSorterClass::Merge8Path, false);
  }
  qxdbf::TQxDBFNTX table;
  qxntx::Indexes(table).Add(dir.File("nome.ntx"));
  OpenShared(table, path);
  const int64_t window_reads = table.ReadCalls();
  const int64_t search_reads = table.SearchReads();
  const double start = NowSeconds();
  found = table.LocateRecord("NOME", code, 0);
  const double indexed = NowSeconds() - start;
  const int64_t record_reads = table.ReadCalls() - window_reads + table.SearchReads() - search_reads;
  std::printf("  Locate through the index       %8.6f s   record %d, %lld record read(s)\n", indexed, found,
              static_cast<long long>(record_reads));
  return found == static_cast<int32_t>(records) && record_reads == 1 ? 0 : 1;
}

}  // namespace
}  // namespace qxdbf_bench

int main(int argc, char** argv) {
  try {
    return qxdbf_bench::Run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "locate_bench: %s\n", e.what());
    return 1;
  }
}
