/*
 * Writes text for JSON output. JsonString quotes and escapes text byte by byte and leaves bytes
 * from 0x80 up untouched, so UTF-8 passes through unchanged. IsJsonNumber checks a text against
 * JSON's number grammar.
 */
#include "cli/json_text.h"

#include <cctype>
#include <cstdio>

namespace qxdbf_cli {

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof(escaped), "\\u%04x", static_cast<unsigned char>(c));
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

bool IsJsonNumber(const std::string& text) {
  size_t i = 0;
  const auto digits = [&] {
    const size_t start = i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    return i - start;
  };
  if (i < text.size() && text[i] == '-') ++i;
  const size_t start = i;
  const size_t whole = digits();
  // Leading zeros are refused: "007" fails while "0" and "0.5" pass, and a missing integer part
  // such as ".5" fails too.
  if (whole == 0 || (whole > 1 && text[start] == '0')) return false;
  if (i < text.size() && text[i] == '.') {
    ++i;
    if (digits() == 0) return false;
  }
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  // Any trailing text, as in "12abc" or a trailing blank, means the text is not a number.
  return i == text.size();
}

}  // namespace qxdbf_cli
