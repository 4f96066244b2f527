// Text between the terminal (UTF-8) and the code page a table keeps its
// text in: the one its header's code-page byte names, Windows-1252 when it
// names none, or code page 850 for tables of DOS programs (--oem).
#pragma once

#include <string>

namespace qxdbf_cli {

struct CodePage {
  const char* iconv_name;
  const char* name;         // for messages, e.g. "code page 850"
  bool multi_byte = false;  // characters of one or two bytes
};

inline constexpr CodePage kWindows1252{"CP1252", "code page 1252"};
inline constexpr CodePage kCp850{"IBM850", "code page 850"};

// How messages name the code page.
const char* CodePageName(const CodePage& page);

// The bytes of `utf8` in `page`. Raises EQxDBFBadArgument when `utf8` is
// not UTF-8 text, or names the first character the code page cannot hold;
// `what` says whose value it is (for example "field NOME").
std::string ToTableText(const std::string& utf8, const CodePage& page, const std::string& what);

// `bytes` of `page` as UTF-8; a byte the code page leaves undefined becomes
// U+FFFD.
std::string FromTableText(const std::string& bytes, const CodePage& page);

}  // namespace qxdbf_cli
