// The small sales table the write tests share with their child writers,
// and looks at its header bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "dbf/dbf_ntx.h"
#include "test_util.h"

namespace qxdbf_test {

// Record layout: flag, WRITER N(3) at 1, SEQ N(8) at 4, TEXT C(30) at 12;
// 42 bytes a record after a 98-byte header.
constexpr size_t kSalesHeader = 32 + 3 * 32 + 2;
constexpr size_t kSalesRecord = 42;

// Creates the table `path` with `defs` and `records` records whose SEQ field
// is 1 to `records`, appended through an exclusive open; answers `path`.
std::string MakeNumbered(const std::string& path, qxdbf::TQxDBFFieldDefs& defs, int records);
// Creates kq000009.dat in `dir` with `records` records whose SEQ is 1 to
// `records`, appended through an exclusive open; answers its path.
std::string MakeSales(const TempDir& dir, int records = 0);

// The table opened shared (66) with `attempts` lock attempts.
std::unique_ptr<qxdbf::TQxDBFNTX> OpenShared(const std::string& path, int32_t attempts = 3000);

// The record count stored in the file's header.
uint32_t StoredCount(const std::string& path);

// Whether the file's header carries today's date of last update.
bool HeaderDateIsToday(const std::string& path);

}  // namespace qxdbf_test
