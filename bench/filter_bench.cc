// A filtered walk of a large product table: the table's Filter expression
// against the same walk without a filter and against a hand-written C++
// predicate (the filter event) over the same fields.
//
//   filter_bench [RECORDS]      (default 1000000)
//
// Two filters: QUANT > 0 .AND. UPPER(NOME) = 'CAFE' (a whole-name match,
// which the generated names never give) and the prefix form 'CAFE*' (which
// matches the coffee rows). Every timing is the best of three walks over
// the same page-cached file. Allocations are counted during each walk: the
// expression's evaluation must make none per record.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <string>

#include "bench_util.h"
#include "dbf/dbf_ntx.h"
#include "expr/table_filter.h"
#include "product_table.h"

namespace {

std::atomic<int64_t> g_allocations{0};

}  // namespace

// Every allocation of the process is counted, so that a walk can show how
// many it made.
void* operator new(std::size_t size) {
  ++g_allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace qxdbf_bench {
namespace {

constexpr int64_t kDefaultRecords = 1000000;
constexpr int kRuns = 3;
constexpr uint32_t kReadSharedMode = qxdbf::kReadShared;

struct WalkResult {
  double seconds = 1e300;
  int64_t accepted = 0;
  int64_t allocations = 0;  // during the walk proper (after the open)
};

enum class Mode { kNone, kExpression, kHand };

// The hand-written predicate: what a programmer would test in C++ for the
// same filter, through the same field objects.
bool HandAccepts(qxdbf::TField& quant, qxdbf::TField& nome, bool prefix, std::string& upper) {
  if (!(quant.AsFloat() > 0)) return false;
  upper = nome.AsString();
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  if (prefix) return upper.compare(0, 4, "CAFE") == 0;
  const size_t end = upper.find_last_not_of(' ');
  return upper.compare(0, end == std::string::npos ? 0 : end + 1, "CAFE") == 0;
}

// The filters of the expression rows.
const char* const kWholeName = "QUANT > 0 .AND. UPPER(NOME) = 'CAFE'";
const char* const kPrefix = "QUANT > 0 .AND. UPPER(NOME) = 'CAFE*'";
// A filter that costs nothing to evaluate: the engine's own cost of
// filtering (the fetch through the filter buffer, the acceptance test).
const char* const kConstant = ".T.";

WalkResult Walk(const std::string& path, Mode mode, bool prefix, const char* text = nullptr) {
  qxdbf::TQxDBFNTX table;
  table.SetDBFFileName(path);
  table.AccessMode().SetAccessMode(kReadSharedMode);
  std::string upper;
  if (mode == Mode::kExpression) {
    table.SetFilter(text != nullptr ? text : (prefix ? kPrefix : kWholeName));
    table.SetFiltered(true);
  }
  table.Open();
  if (mode == Mode::kHand) {
    qxdbf::TField& quant = table.FieldByName("QUANT");
    qxdbf::TField& nome = table.FieldByName("NOME");
    table.OnFilterRecord = [&](qxdbf::TDataSet&, bool& accept) { accept = HandAccepts(quant, nome, prefix, upper); };
    table.SetFiltered(true);
  }
  WalkResult result;
  const int64_t allocations_before = g_allocations.load();
  const double start = NowSeconds();
  for (table.First(); !table.Eof(); table.Next()) ++result.accepted;
  result.seconds = NowSeconds() - start;
  result.allocations = g_allocations.load() - allocations_before;
  table.Close();
  return result;
}

WalkResult Best(const std::string& path, Mode mode, bool prefix, const char* text = nullptr) {
  WalkResult best;
  for (int run = 0; run < kRuns; ++run) {
    const WalkResult r = Walk(path, mode, prefix, text);
    if (r.seconds < best.seconds) best = r;
  }
  return best;
}

void Row(const char* what, const WalkResult& r, const WalkResult& base, int64_t records) {
  std::printf("  %-46s %7.3f s  ratio %5.2f  accepted %9lld  allocations %lld (%.4f per record)\n", what, r.seconds,
              r.seconds / base.seconds, static_cast<long long>(r.accepted), static_cast<long long>(r.allocations),
              static_cast<double>(r.allocations) / static_cast<double>(records));
}

int Run(int argc, char** argv) {
  const int64_t records = CountArgument(argc, argv, 1, kDefaultRecords);
  qxexpr::RegisterTableFilters();
  ScratchDir dir;
  const std::string path = dir.File("kq000006.dat");
  WriteProductTable(path, records);
  Walk(path, Mode::kNone, false);  // warm the page cache

  const WalkResult none = Best(path, Mode::kNone, false);
  const WalkResult constant = Best(path, Mode::kExpression, false, kConstant);
  const WalkResult expression = Best(path, Mode::kExpression, false);
  const WalkResult hand = Best(path, Mode::kHand, false);
  const WalkResult expression_prefix = Best(path, Mode::kExpression, true);
  const WalkResult hand_prefix = Best(path, Mode::kHand, true);
  if (expression.accepted != hand.accepted || expression_prefix.accepted != hand_prefix.accepted) {
    std::fprintf(stderr, "filter_bench: the expression and the hand predicate disagree\n");
    return 1;
  }
  std::printf("filter_bench: %s records, best of %d walks; ratios against the unfiltered walk\n",
              Grouped(static_cast<double>(records)).c_str(), kRuns);
  Row("no filter", none, none, records);
  Row("filter .T. (the cost of filtering itself)", constant, none, records);
  Row(kWholeName, expression, none, records);
  Row("  the same as a C++ predicate", hand, none, records);
  Row(kPrefix, expression_prefix, none, records);
  Row("  the same as a C++ predicate", hand_prefix, none, records);
  return 0;
}

}  // namespace
}  // namespace qxdbf_bench

int main(int argc, char** argv) {
  try {
    return qxdbf_bench::Run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "filter_bench: %s\n", e.what());
    return 2;
  }
}
