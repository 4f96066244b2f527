// A small table with one key field K and an NTX file built on it, for the
// tree, damage and lock tests.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dbf/dbf_ntx.h"
#include "ntx/ntx_indexes.h"
#include "ntx_builder.h"
#include "test_util.h"

namespace ntx_test {

class KeyTable {
 public:
  // Records with K = keys[i] (blank-padded to `key_size`); the index holds
  // them in key order (ties by record number), `per_page` entries a page.
  KeyTable(const std::vector<std::string>& keys, uint16_t key_size, int per_page);
  ~KeyTable();
  // Opens the table with the index (mode 0x42 shared unless given).
  void Open(uint32_t mode = qxdbf::kReadWriteShared);
  qxdbf::TQxDBFNTX& table() { return *table_; }
  qxntx::TQxNTXIndex& index() { return *index_; }
  const std::string& ntx_path() const { return ntx_path_; }
  const std::string& dbf_path() const { return dbf_path_; }
  int depth() const { return depth_; }
  // The record numbers in key order.
  const std::vector<int>& order() const { return order_; }
  std::vector<int> Forward();
  std::vector<int> Backward();

 private:
  qxdbf_test::TempDir dir_;
  std::string dbf_path_, ntx_path_;
  std::unique_ptr<qxdbf::TQxDBFNTX> table_;
  qxntx::TQxNTXIndex* index_ = nullptr;
  std::vector<int> order_;
  int depth_ = 0;
};

std::string Pad(const std::string& text, size_t width);

// The index's entries from its first key to its last: key and record number.
using Entries = std::vector<std::pair<std::string, int>>;
Entries Walk(qxntx::TQxNTXIndex& index);

}  // namespace ntx_test
