// The code-page byte of a table header (byte 29, the "language driver"):
// which code page the table's text is stored in, as dBase, FoxPro and other
// writers record it. 0 means not recorded.
#pragma once

#include <cstdint>

namespace qxdbf {

struct LanguageDriver {
  int code_page;           // Windows / DOS code page number
  const char* name;        // as shown to people, e.g. "Windows-1252"
  const char* iconv_name;  // the name iconv knows it by
  bool multi_byte = false; // characters of one or two bytes (the East Asian pages)
};

// nullptr when the byte names no code page this table knows.
const LanguageDriver* LanguageDriverOf(uint8_t code_page_byte);

}  // namespace qxdbf
