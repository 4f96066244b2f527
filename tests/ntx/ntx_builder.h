// A bottom-up writer of NTX files for tests and benchmarks: from entries
// already in key order it writes full pages level by level, each page's
// last-plus-one entry moving up as the separator, as a sorted bulk load
// does. Index creation proper belongs to the index engine; this only makes
// files of chosen shapes (a deep tree from a few keys, a large index for a
// benchmark).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ntx/ntx_format.h"

namespace ntx_test {

struct NtxEntry {
  std::string key;  // exactly the key size
  uint32_t recno;
};

struct NtxBuildOptions {
  std::string key_expr;
  uint16_t key_size = 0;
  int per_page = 0;  // entries per page; 0 fills pages to max items
  uint16_t signature = qxntx::kSignatureClipper50;
  std::string for_expr;
  bool unique = false;
  bool descend = false;
  std::string order_name;
};

// Writes `path`; answers the tree's depth (1 for a root that is a leaf).
int WriteNtx(const std::string& path, const std::vector<NtxEntry>& sorted, const NtxBuildOptions& options);

}  // namespace ntx_test
