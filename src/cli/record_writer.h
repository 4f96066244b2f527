// The output formats of `dump`: CSV (the default), TSV, JSON Lines and one
// JSON array. Cells come in as the texts `dump` prints (field_text.h); the
// writer quotes or types them for its format:
//
//   csv    a header row of names, then a line a record; a cell with a comma,
//          a quote or a line end between double quotes (quotes doubled)
//   tsv    the same with tabs; a tab, line end or backslash in a cell as
//          \t, \n (\r) and \\, so that every record stays on one line
//   jsonl  one object a line, {"NAME":value,...} in field order
//   json   one array of those objects
//
// In JSON numbers are numbers, logicals true or false, dates and text
// strings, and an empty number, date or logical is null. The deletion mark
// is the column "*" of CSV and TSV ("*" or empty) and "_deleted" (true or
// false) in JSON; the record number is "RECNO" or "_recno".
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace qxdbf_cli {

enum class CellKind { kText, kNumber, kLogical, kDate, kDeletedMark, kRecNo };

struct Column {
  std::string name;  // as the terminal shows it
  CellKind kind;
};

class RecordWriter {
 public:
  virtual ~RecordWriter() = default;
  // Once, before the first row: the header row, the array's "[".
  virtual void Begin(const std::vector<Column>& columns) = 0;
  // One record; cells[i] belongs to column i.
  virtual void Row(const std::vector<std::string>& cells) = 0;
  // Once, after the last row.
  virtual void End() = 0;
};

// A writer of `format` ("csv", "tsv", "jsonl", "json") to `out`; `header`
// false leaves the header row of csv and tsv out. nullptr for another name.
std::unique_ptr<RecordWriter> MakeRecordWriter(const std::string& format, bool header, FILE* out);

// A TSV cell back to its text (the escapes above undone).
std::string TsvCellText(const std::string& cell);

}  // namespace qxdbf_cli
