/*
 * Cuts input lines into cells for CsvReader. Next picks a splitter by separator: tab rows are cut
 * at each tab, and other rows are walked character by character with a quoted flag, so one row may
 * pull in further lines. line_ counts every physical line read, while row_line_ keeps where the
 * current row began for Line() and error messages.
 */
#include "cli/csv_reader.h"

#include "cli/record_writer.h"
#include "dbf/errors.h"

namespace qxdbf_cli {

namespace {

// Reads one line without its LF or CRLF; false at the end of the input.
bool ReadLine(std::istream& in, std::string& line) {
  if (!std::getline(in, line)) return false;
  // getline stops at LF only, so dropping a trailing CR makes CRLF input read like LF input.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

}  // namespace

bool CsvReader::Next(std::vector<std::string>& cells) {
  cells.clear();
  return separator_ == '\t' ? NextTsv(cells) : NextCsv(cells);
}

bool CsvReader::NextTsv(std::vector<std::string>& cells) {
  std::string line;
  if (!ReadLine(in_, line)) return false;
  row_line_ = ++line_;
  if (line_ == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
  size_t start = 0;
  for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
    cells.push_back(TsvCellText(line.substr(start, tab - start)));
  cells.push_back(TsvCellText(line.substr(start)));
  return true;
}

bool CsvReader::NextCsv(std::vector<std::string>& cells) {
  std::string line;
  if (!ReadLine(in_, line)) return false;
  row_line_ = ++line_;
  if (line_ == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
  std::string cell;
  bool quoted = false;  // inside a quoted cell
  for (size_t i = 0;; ++i) {
    if (i == line.size()) {
      if (!quoted) break;
      // A line end inside quotes belongs to the cell.
      if (!ReadLine(in_, line))
        throw qxdbf::EQxDBFBadArgument("line " + std::to_string(row_line_) + ": a quote is never closed");
      ++line_;
      cell += '\n';
      // Wraps around to 0 at the loop's ++i, so the next line is scanned from its first character.
      i = static_cast<size_t>(-1);
      continue;
    }
    const char c = line[i];
    if (quoted) {
      if (c != '"') {
        cell += c;
      } else if (i + 1 < line.size() && line[i + 1] == '"') {
        cell += '"';
        ++i;
      } else {
        quoted = false;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == separator_) {
      cells.push_back(std::move(cell));
      cell.clear();
    } else {
      cell += c;
    }
  }
  cells.push_back(std::move(cell));
  return true;
}

}  // namespace qxdbf_cli
