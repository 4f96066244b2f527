#include "cli/expression_pointer.h"

#include <cstdint>
#include <vector>

namespace qxdbf_cli {

namespace {

// `typed` cut into its characters: a byte that does not continue a UTF-8
// sequence starts one (text that is not UTF-8 is then cut byte by byte).
std::vector<std::string> Characters(const std::string& typed) {
  std::vector<std::string> out;
  for (char c : typed) {
    const bool continues = (static_cast<uint8_t>(c) & 0xC0) == 0x80;
    if (continues && !out.empty()) out.back() += c;
    else out.emplace_back(1, c);
  }
  return out;
}

}  // namespace

std::string PointerLines(const std::string& typed, int position, const TableTextOf& table_text) {
  std::string shown = "  ";
  std::string caret = "  ";
  int read = 0;  // bytes of the read text the characters so far became
  bool placed = false;
  for (const std::string& c : Characters(typed)) {
    // A tab or a line break would move the rest away from the caret.
    shown += static_cast<uint8_t>(c[0]) < 0x20 ? std::string(" ") : c;
    read += static_cast<int>(table_text ? table_text(c).size() : c.size());
    if (!placed && read > position) {
      caret += '^';
      placed = true;
    } else if (!placed) {
      caret += ' ';
    }
  }
  if (!placed) caret += '^';
  return shown + "\n" + caret + "\n";
}

}  // namespace qxdbf_cli
