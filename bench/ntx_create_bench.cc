// Building an NTX index from a large product table by every method, against
// GNU sort of the same keys measured in the same run.
//
//   ntx_create_bench [RECORDS [SMALL_RECORDS [METHOD [FIELD]]]]   (defaults 1000000, 250000, all, both)
//
// FIELD (CODIGO or NOME) limits the run to that key, e.g. to profile one build.
//
// For CODIGO (C 6) and UPPER(NOME) (C 40): the keys are written to a file,
// one a line, and `LC_ALL=C sort` of that file is timed; then each method
// (CreateIndex's sorted batches inserted into a growing tree, the compact
// build, every sorter) builds the index into a fresh file, in a child process of its own so
// that its peak resident memory (from the child's resource usage) is its
// own. The builds read the table with a 1 MiB buffer. Peak memory is shown
// for two table sizes: the file-backed sorters and the compact build stay
// at their settings' size, the in-memory sorters grow with the table. The
// unbalanced binary tree sorter meets codes in ascending order, its worst
// case (a chain), and is timed on a small prefix only.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench_util.h"
#include "dbf/dbf_ntx.h"
#include "expr/table_filter.h"
#include "ntx/ntx_indexes.h"
#include "product_table.h"

namespace qxdbf_bench {
namespace {

constexpr int64_t kDefaultRecords = 1000000;
constexpr int64_t kDefaultSmall = 250000;
constexpr int64_t kBinaryTreeRecords = 20000;
constexpr uint32_t kExclusiveMode = 0x12;
constexpr int32_t kReadBuffer = 1 << 20;
constexpr int32_t kCompactBlock = 1 << 21;

struct Method {
  const char* name;
  std::function<void(qxntx::TQxNTXIndex&, int key_size)> build;
};

std::vector<Method> Methods() {
  using qxntx::TQxSorterClass;
  const auto sorter = [](TQxSorterClass c) {
    return [c](qxntx::TQxNTXIndex& i, int) { i.CreateIndexUsingSorter(c, false); };
  };
  return {
      {"insert", [](qxntx::TQxNTXIndex& i, int) { i.CreateIndex(false, 65536); }},
      {"compact",
       [](qxntx::TQxNTXIndex& i, int key_size) {
         i.CreateCompactIndex(std::min(kCompactBlock, qxntx::TQxNTXIndex::LargestCompactBlock(key_size)), false, true);
       }},
      {"quick", sorter(TQxSorterClass::Quick)},
      {"redblack", sorter(TQxSorterClass::RedBlackTree)},
      {"avl", sorter(TQxSorterClass::AVLTree)},
      {"trie", sorter(TQxSorterClass::TrieTree)},
      {"merge", sorter(TQxSorterClass::Merge)},
      {"merge4", sorter(TQxSorterClass::Merge4Path)},
      {"merge8", sorter(TQxSorterClass::Merge8Path)},
      {"binary", sorter(TQxSorterClass::BinaryTree)},
  };
}

struct Measure {
  double seconds = 0;
  double reading = 0;  // of which reading the table and evaluating keys
  long peak_kib = 0;
};

// Runs `work` in a child; answers its time (reported through a pipe) and
// its peak resident memory.
Measure InChild(const std::function<double(double& reading)>& work) {
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    close(fds[0]);
    double times[2] = {-1, 0};
    try {
      times[0] = work(times[1]);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "child: %s\n", e.what());
    }
    if (write(fds[1], times, sizeof times) != static_cast<ssize_t>(sizeof times)) _exit(2);
    _exit(times[0] < 0 ? 1 : 0);
  }
  close(fds[1]);
  Measure m;
  double times[2] = {-1, 0};
  if (read(fds[0], times, sizeof times) != static_cast<ssize_t>(sizeof times)) times[0] = -1;
  m.seconds = times[0];
  m.reading = times[1];
  close(fds[0]);
  int status = 0;
  struct rusage usage {};
  wait4(pid, &status, 0, &usage);
  m.peak_kib = usage.ru_maxrss;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) m.seconds = -1;
  return m;
}

Measure Build(const std::string& dbf, const std::string& ntx, const std::string& key, int key_size,
              const Method& method) {
  return InChild([&](double& reading) {
    qxexpr::RegisterTableFilters();
    qxdbf::TQxDBFNTX table;
    table.SetDBFFileName(dbf);
    table.SetBufferSize(kReadBuffer);
    table.AccessMode().SetAccessMode(kExclusiveMode);
    table.Open();
    qxntx::TQxNTXIndex& index = qxntx::Indexes(table).Add(ntx);
    index.SetKeyExpresion(key);
    const double start = NowSeconds();
    index.OnCreateProgress = [&](qxntx::TQxNTXIndex&, qxntx::TQxCreatePhase phase, int64_t done, int64_t total) {
      if (phase == qxntx::TQxCreatePhase::ReadingRecords && done == total) reading = NowSeconds() - start;
    };
    method.build(index, key_size);
    return NowSeconds() - start;
  });
}

// The keys of the table, one a line, for sort.
void WriteKeys(const std::string& dbf, const TableShape& shape, int64_t count, const std::string& field, bool upper,
               const std::string& out_path) {
  std::ifstream in(dbf, std::ios::binary);
  std::ofstream out(out_path, std::ios::binary);
  const size_t i = static_cast<size_t>(ProductFieldIndex(field));
  const int offset = shape.offsets[i];
  const int len = ProductFields()[i].len;
  std::vector<char> record(static_cast<size_t>(shape.record_length));
  in.seekg(shape.header_length);
  std::string line;
  for (int64_t n = 0; n < count && in.read(record.data(), shape.record_length); ++n) {
    line.assign(record.data() + offset, static_cast<size_t>(len));
    if (upper)
      for (char& c : line) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    line += '\n';
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
  }
}

Measure SortBaseline(const std::string& keys, const std::string& sorted) {
  return InChild([&](double&) {
    const std::string command = "LC_ALL=C sort -o '" + sorted + "' '" + keys + "'";
    const double start = NowSeconds();
    if (std::system(command.c_str()) != 0) throw std::runtime_error("sort failed");
    return NowSeconds() - start;
  });
}

void Report(const char* what, const Measure& m, double baseline) {
  if (m.seconds < 0) {
    std::printf("  %-10s failed\n", what);
    return;
  }
  std::printf("  %-10s %8.3f s  %6.2fx sort  peak %7.1f MiB  (reading the table %.3f s)\n", what, m.seconds,
              m.seconds / baseline, static_cast<double>(m.peak_kib) / 1024.0, m.reading);
}

void RunSize(const ScratchDir& dir, int64_t records, bool with_binary, const std::string& only,
             const std::string& only_field) {
  const std::string dbf = dir.File("products" + std::to_string(records) + ".dbf");
  const TableShape shape = WriteProductTable(dbf, records);
  std::printf("%lld records (%.0f MB table)\n", static_cast<long long>(records),
              static_cast<double>(shape.header_length + records * shape.record_length) / 1e6);
  const struct {
    const char* field;
    const char* key;
    bool upper;
    int size;
  } keys[] = {{"CODIGO", "CODIGO", false, 6}, {"NOME", "UPPER(NOME)", true, 40}};
  for (const auto& k : keys) {
    if (!only_field.empty() && only_field != k.field) continue;
    WriteKeys(dbf, shape, records, k.field, k.upper, dir.File("keys.txt"));
    const Measure sort = SortBaseline(dir.File("keys.txt"), dir.File("sorted.txt"));
    std::printf(" %s\n", k.key);
    std::printf("  %-10s %8.3f s  %6.2fx sort  peak %7.1f MiB (sort's own: its child process)\n", "GNU sort",
                sort.seconds, 1.0, static_cast<double>(sort.peak_kib) / 1024.0);
    for (const Method& m : Methods()) {
      if (!only.empty() && only != m.name) continue;
      if (std::string(m.name) == "binary") {
        if (!with_binary) continue;
        const std::string small = dir.File("small.dbf");
        WriteProductTable(small, kBinaryTreeRecords);
        const Measure b = Build(small, dir.File("small.ntx"), k.key, k.size, m);
        std::printf("  %-10s %8.3f s  on %lld records only (codes arrive in order: a chain)\n", m.name, b.seconds,
                    static_cast<long long>(kBinaryTreeRecords));
        continue;
      }
      Report(m.name, Build(dbf, dir.File("x.ntx"), k.key, k.size, m), sort.seconds);
    }
  }
  std::remove(dbf.c_str());
}

}  // namespace
}  // namespace qxdbf_bench

int main(int argc, char** argv) {
  using namespace qxdbf_bench;
  try {
    const int64_t records = CountArgument(argc, argv, 1, kDefaultRecords);
    const int64_t small = CountArgument(argc, argv, 2, kDefaultSmall);
    const std::string only = argc > 3 ? argv[3] : "";
    const std::string only_field = argc > 4 ? argv[4] : "";
    ScratchDir dir;
    RunSize(dir, records, true, only, only_field);
    RunSize(dir, small, false, only, only_field);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "ntx_create_bench: %s\n", e.what());
    return 1;
  }
  return 0;
}
