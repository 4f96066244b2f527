/*
 * Builds a small DBF file in a temporary folder from rows of field texts and opens it as a shared
 * read-write table. Each record is its delete marker followed by the four fields, blank-padded to
 * the widths of the column layout handed to the builder.
 */
#include "expr_test_table.h"

namespace expr_test {

namespace {

// Pads with spaces up to width: on the left when right_align is set (numbers), else on the right.
// Longer text comes back untruncated. For example, Padded("AB", 6) gives "AB    ".
std::string Padded(std::string text, size_t width, bool right_align = false) {
  if (text.size() < width) text.insert(right_align ? 0 : text.size(), width - text.size(), ' ');
  return text;
}

}  // namespace

SmallTable::SmallTable(const std::vector<Row>& rows) {
  std::vector<std::string> records;
  for (const Row& r : rows)
    records.push_back(std::string(r.deleted ? "*" : " ") + Padded(r.name, 6) + Padded(r.x, 5, true) +
                      Padded(r.d, 8) + Padded(r.flag, 1));
  const std::string path = dir_.File("small.dbf");
  qxdbf_test::WriteAll(path, qxdbf_test::BuildTable({{"NAME", 'C', 6}, {"X", 'N', 5, 2}, {"D", 'D', 8}, {"FLAG", 'L', 1}},
                                                    records));
  table_ = std::make_unique<qxdbf::TQxDBFNTX>();
  table_->SetDBFFileName(path);
  table_->AccessMode().SetAccessMode(qxdbf::kReadWriteShared);
  table_->Open();
}

void SmallTable::GoTo(int recno) { table_->SetRecNo(recno); }

}  // namespace expr_test
