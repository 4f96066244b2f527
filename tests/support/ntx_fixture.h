// The NTX fixtures another program wrote (tests/fixtures/ntx): each index's
// key expression, read from its header, and its stored keys.
#pragma once

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace expr_test {

extern const char* const kNtxFixtures;  // the fixture folder

struct NtxKeys {
  std::string expression;  // key expression from the header
  int key_size = 0;        // key size from the header
  std::map<int, std::string> by_record;  // record number -> stored key
  std::set<std::string> keys;
  // (record number, stored key) in the order the tree holds them.
  std::vector<std::pair<int, std::string>> in_order;
};

// Reads `name`.ntx's header and `name`.keys (in `folder`, kNtxFixtures
// when not given).
NtxKeys LoadNtxKeys(const std::string& name);
NtxKeys LoadNtxKeys(const std::string& folder, const std::string& name);

}  // namespace expr_test
