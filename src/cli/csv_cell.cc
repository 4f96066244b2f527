/*
 * Copies text between quotes only when it needs them, each quote written twice: a"b becomes
 * "a""b".
 */
#include "cli/csv_cell.h"

namespace qxdbf_cli {

std::string CsvCell(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

}  // namespace qxdbf_cli
