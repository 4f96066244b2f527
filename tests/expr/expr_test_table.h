// A small real table for the expression tests: NAME C(6), X N(5,2),
// D D, FLAG L, written to a temporary folder.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "dbf/dbf_ntx.h"
#include "test_util.h"

namespace expr_test {

// One record's fields as stored (blank-padded to their widths by the
// builder); `deleted` marks it with "*".
struct Row {
  std::string name, x, d, flag;
  bool deleted = false;
};

// The table of `rows`, opened shared read-write.
class SmallTable {
 public:
  explicit SmallTable(const std::vector<Row>& rows);
  qxdbf::TQxDBFNTX& table() { return *table_; }
  // Moves to record `recno` (the table unfiltered).
  void GoTo(int recno);

 private:
  qxdbf_test::TempDir dir_;
  std::unique_ptr<qxdbf::TQxDBFNTX> table_;
};

}  // namespace expr_test
