/*
 * Turns rows of cell texts into the dump output formats. MakeRecordWriter picks a DelimitedWriter
 * for csv and tsv or a JsonWriter for jsonl and json. The caller calls Begin once with the
 * columns, Row once per record and End once. Each writer builds its line in the reused buffer
 * line_ and writes it with a single fwrite. JsonWriter keeps the columns from Begin to type each
 * cell in Row, so cells are matched to columns by position. TsvCellText undoes the escapes TsvCell
 * writes.
 */
#include "cli/record_writer.h"

#include "cli/csv_cell.h"
#include "cli/json_text.h"

namespace qxdbf_cli {

namespace {

// Returns the text unchanged when it holds none of the four characters; otherwise each is escaped,
// so "a<tab>b" becomes a, backslash, t, b. The backslash is doubled so that TsvCellText can tell a
// written "\t" from an escaped tab.
std::string TsvCell(const std::string& text) {
  if (text.find_first_of("\t\n\r\\") == std::string::npos) return text;
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\\': out += "\\\\"; break;
      default: out += c;
    }
  }
  return out;
}

// CSV and TSV: a line of cells.
class DelimitedWriter : public RecordWriter {
 public:
  DelimitedWriter(char separator, bool header, FILE* out) : separator_(separator), header_(header), out_(out) {}

  // The header row goes through Row, so names are quoted or escaped exactly like cells.
  void Begin(const std::vector<Column>& columns) override {
    if (!header_) return;
    std::vector<std::string> names;
    for (const Column& column : columns) names.push_back(column.name);
    Row(names);
  }

  void Row(const std::vector<std::string>& cells) override {
    line_.clear();
    for (size_t i = 0; i < cells.size(); ++i) {
      if (i > 0) line_ += separator_;
      // A ',' separator selects CSV quoting; any other separator selects TSV escaping.
      line_ += separator_ == ',' ? CsvCell(cells[i]) : TsvCell(cells[i]);
    }
    line_ += '\n';
    std::fwrite(line_.data(), 1, line_.size(), out_);
  }

  void End() override {}

 private:
  char separator_;
  bool header_;
  FILE* out_;
  std::string line_;
};

// JSON Lines, or the same objects as one array.
class JsonWriter : public RecordWriter {
 public:
  JsonWriter(bool array, FILE* out) : array_(array), out_(out) {}

  void Begin(const std::vector<Column>& columns) override {
    // Row looks up keys_[i] and columns_[i] by cell position, so each row must have no more cells
    // than the columns given here.
    columns_ = columns;
    for (const Column& column : columns) {
      // The deletion mark and the record number get the fixed keys "_deleted" and "_recno",
      // whatever their column name.
      const std::string name = column.kind == CellKind::kDeletedMark ? "_deleted"
                               : column.kind == CellKind::kRecNo     ? "_recno"
                                                                     : column.name;
      keys_.push_back(JsonString(name) + ":");
    }
    if (array_) std::fputs("[", out_);
  }

  void Row(const std::vector<std::string>& cells) override {
    line_.clear();
    // In array mode each object starts on its own line, with ",\n" before every object after the
    // first. The object's closing brace gets no newline, which End adds: two rows give
    // "[\n{...},\n{...}\n]\n".
    if (array_) line_ += rows_ == 0 ? "\n" : ",\n";
    line_ += '{';
    for (size_t i = 0; i < cells.size(); ++i) {
      if (i > 0) line_ += ',';
      line_ += keys_[i];
      AppendValue(columns_[i].kind, cells[i]);
    }
    line_ += array_ ? "}" : "}\n";
    std::fwrite(line_.data(), 1, line_.size(), out_);
    ++rows_;
  }

  void End() override {
    // With no rows the array is written as "[]\n".
    if (array_) std::fputs(rows_ == 0 ? "]\n" : "\n]\n", out_);
  }

 private:
  void AppendValue(CellKind kind, const std::string& text) {
    switch (kind) {
      case CellKind::kText:
        line_ += JsonString(text);
        return;
      case CellKind::kDeletedMark:
        // Any non-empty text counts as deleted.
        line_ += text.empty() ? "false" : "true";
        return;
      case CellKind::kLogical:
        // Only exactly "T" or "F" become booleans; an empty text or any other text becomes null.
        line_ += text == "T" ? "true" : text == "F" ? "false" : "null";
        return;
      case CellKind::kNumber:
      case CellKind::kRecNo:
        // A number field holding what reads as no number (asterisks of an
        // overflow, stray bytes) keeps its text rather than breaking the JSON.
        line_ += text.empty() ? "null" : IsJsonNumber(text) ? text : JsonString(text);
        return;
      case CellKind::kDate:
        line_ += text.empty() ? "null" : JsonString(text);
        return;
    }
  }

  bool array_;
  FILE* out_;
  std::vector<Column> columns_;
  std::vector<std::string> keys_;  // "NAME": of each column
  std::string line_;
  long rows_ = 0;
};

}  // namespace

// Returns nullptr for any other format name, so the caller must check the result before use.
std::unique_ptr<RecordWriter> MakeRecordWriter(const std::string& format, bool header, FILE* out) {
  if (format == "csv") return std::make_unique<DelimitedWriter>(',', header, out);
  if (format == "tsv") return std::make_unique<DelimitedWriter>('\t', header, out);
  if (format == "jsonl") return std::make_unique<JsonWriter>(false, out);
  if (format == "json") return std::make_unique<JsonWriter>(true, out);
  return nullptr;
}

// A backslash followed by t, n or r becomes that control character, and one followed by any other
// character yields that character alone, so "\\" gives one backslash. A backslash at the very end
// of the cell is kept as it is.
std::string TsvCellText(const std::string& cell) {
  std::string out;
  for (size_t i = 0; i < cell.size(); ++i) {
    if (cell[i] != '\\' || i + 1 == cell.size()) {
      out += cell[i];
      continue;
    }
    const char next = cell[++i];
    out += next == 't' ? '\t' : next == 'n' ? '\n' : next == 'r' ? '\r' : next;
  }
  return out;
}

}  // namespace qxdbf_cli
