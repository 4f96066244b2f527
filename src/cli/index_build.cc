/*
 * Builds NTX indexes by a named method: insertion, a compact block build, or one of eight sorter
 * classes. It can also read an index file's header on its own and install a progress line. When no
 * method is given, BuildIndex picks one through FastestMethod. FastestMethod compiles the key
 * expression to learn the key size, and the same measurement caps the compact build's block.
 * ShowProgress has to be called before BuildIndex so that its callback is in place during the
 * build.
 */
#include "cli/index_build.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "dbf/errors.h"
#include "expr/expr_parser.h"

namespace qxdbf_cli {

namespace {

using qxntx::TQxSorterClass;

// The compact build's block: large enough for few runs, small enough for
// 65535 keys.
constexpr int32_t kCompactBlock = 4 << 20;

// The sorter names in usage order; MethodNames lists them after "insert" and "compact". The table
// is a function-local static, so it is built on first use.
const std::vector<std::pair<std::string, TQxSorterClass>>& Sorters() {
  static const std::vector<std::pair<std::string, TQxSorterClass>> sorters = {
      {"quick", TQxSorterClass::Quick},       {"binary", TQxSorterClass::BinaryTree},
      {"redblack", TQxSorterClass::RedBlackTree}, {"avl", TQxSorterClass::AVLTree},
      {"trie", TQxSorterClass::TrieTree},     {"merge", TQxSorterClass::Merge},
      {"merge4", TQxSorterClass::Merge4Path}, {"merge8", TQxSorterClass::Merge8Path},
  };
  return sorters;
}

// The key size the expression gives (the length of its null key).
int KeySizeOf(qxntx::TQxNTXIndex& index) {
  qxexpr::TQxDBFExprParser parser(index.Table());
  parser.CompileAsKey(index.KeyExpresion());
  // Raised to at least 1, so a key size of zero never reaches the block computation.
  return std::max(parser.KeySize(), 1);
}

int32_t CompactBlock(qxntx::TQxNTXIndex& index) {
  // The smaller of 4 << 20 = 4194304 bytes and the largest block the index type allows for this
  // key size.
  return std::min(kCompactBlock, qxntx::TQxNTXIndex::LargestCompactBlock(KeySizeOf(index)));
}

// Measured fastest (bench/ntx_create_bench, 1000000 products): the quick
// sorter for keys the eight bytes of its order array hold whole (CODIGO),
// the 8-path merge sorter for longer keys (UPPER(NOME)) and for unique
// indexes, which the quick sorter refuses.
std::string FastestMethod(qxntx::TQxNTXIndex& index) {
  // A non-unique 6-byte key picks "quick"; a unique 6-byte key or a 20-byte key picks "merge8".
  return !index.Unique() && KeySizeOf(index) <= 8 ? "quick" : "merge8";
}

}  // namespace

const std::vector<std::string>& MethodNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n = {"insert", "compact"};
    for (const auto& [name, cls] : Sorters()) n.push_back(name);
    return n;
  }();
  return names;
}

void BuildIndex(qxntx::TQxNTXIndex& index, const std::string& method) {
  // An empty method means the measured fastest.
  const std::string name = !method.empty() ? method : FastestMethod(index);
  if (name == "insert") {
    // An index already open is rebuilt in place; otherwise a new file is created.
    if (index.IsOpen()) index.Reindex(false);
    else index.CreateIndex(false, 65536);
    return;
  }
  if (name == "compact") {
    index.CreateCompactIndex(CompactBlock(index), false, true);
    return;
  }
  for (const auto& [sorter_name, cls] : Sorters())
    if (sorter_name == name) {
      index.CreateIndexUsingSorter(cls, false);
      return;
    }
  // Reached only when the name matches no branch above and no sorter.
  throw qxdbf::EQxDBFBadArgument("unknown method \"" + name + "\"");
}

bool ReadIndexHeader(const std::string& path, qxntx::NtxHeader& header) {
  std::ifstream file(path, std::ios::binary);
  std::vector<uint8_t> bytes(qxntx::kNtxPageSize);
  // A missing file or one shorter than a page makes the read fail, so the answer is false, not an
  // exception.
  if (!file.read(reinterpret_cast<char*>(bytes.data()), qxntx::kNtxPageSize)) return false;
  try {
    header = qxntx::DecodeHeader(bytes.data(), path);
  } catch (const qxdbf::EQxDBFError&) {
    return false;
  }
  // A header that decodes but names no key expression cannot be rebuilt from, so it also answers
  // false.
  return !header.key_expr.empty();
}

void ShowProgress(qxntx::TQxNTXIndex& index, const std::string& label) {
  // Also clears any callback installed earlier, so nothing is printed.
  if (!isatty(STDERR_FILENO)) {
    index.OnCreateProgress = nullptr;
    return;
  }
  // Shared so the copied lambda keeps its last printed value between calls.
  auto last = std::make_shared<int>(-1);
  index.OnCreateProgress = [label, last](qxntx::TQxNTXIndex&, qxntx::TQxCreatePhase phase, int64_t done,
                                         int64_t total) {
    // A zero total counts as complete; 250 of 1000 gives 25.
    const int percent = total > 0 ? static_cast<int>(done * 100 / total) : 100;
    const bool reading = phase == qxntx::TQxCreatePhase::ReadingRecords;
    // The phases are kept apart: 25% while reading is 25 and 25% while writing is 1025, so a phase
    // change at the same percent still prints.
    const int shown = (reading ? 0 : 1000) + percent;
    if (shown == *last) return;
    *last = shown;
    // The carriage return overwrites the same terminal line each time.
    std::fprintf(stderr, "\r%s: %s %3d%%", label.c_str(), reading ? "records read " : "tree written", percent);
    // The line ends only when writing reaches 100%.
    if (!reading && percent == 100) std::fprintf(stderr, "\n");
    std::fflush(stderr);
  };
}

}  // namespace qxdbf_cli
