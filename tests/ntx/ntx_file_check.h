// Reads an NTX file straight from its bytes, independently of the index
// engine: its entries in tree order, with the tree's shape checked on the
// way (every leaf at one depth, every page but the root at least half
// full, keys ascending in index order, no page reached twice, every page
// of the file in the tree or on the free list).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ntx/ntx_format.h"

namespace ntx_test {

struct NtxFileContents {
  qxntx::NtxHeader header;
  std::vector<std::pair<uint32_t, std::string>> entries;  // (record number, stored key)
  int depth = 0;
  std::string fault;  // empty when the shape is sound
};

NtxFileContents ReadNtxFile(const std::string& path);

}  // namespace ntx_test
