// Text between the terminal (UTF-8) and the single-byte code page a table
// keeps its text in: Windows-1252, or code page 850 for tables of DOS
// programs (--oem).
#pragma once

#include <string>

namespace qxdbf_cli {

enum class CodePage { kWindows1252, kCp850 };

// "code page 1252" or "code page 850", for messages.
const char* CodePageName(CodePage page);

// The bytes of `utf8` in `page`. Raises EQxDBFBadArgument when `utf8` is
// not UTF-8 text, or names the first character the code page cannot hold;
// `what` says whose value it is (for example "field NOME").
std::string ToTableText(const std::string& utf8, CodePage page, const std::string& what);

// `bytes` of `page` as UTF-8; a byte the code page leaves undefined becomes
// U+FFFD.
std::string FromTableText(const std::string& bytes, CodePage page);

}  // namespace qxdbf_cli
