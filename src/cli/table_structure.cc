/*
 * Parses and prints the comma-separated field-list text, and maps version words and code-page text
 * to and from their values. ParseFieldList splits the text on commas and hands each item to
 * ParseField, which checks the name, type letter, length and decimals against FixedLength before
 * adding the field to `defs`. FieldListText walks the defs the other way and writes a length only
 * where the parser could not infer it, so its output parses back to the same fields. CodePageWord
 * writes a number only when CodePageByteNamed maps that number back to the same byte, and the hex
 * form otherwise.
 */
#include "cli/table_structure.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "cli/usage_error.h"
#include "dbf/ascii.h"
#include "dbf/language_driver.h"
#include "dbf/text_functions.h"

namespace qxdbf_cli {

namespace {

using qxdbf::xBaseVersion;

// One --version word and the version it selects; VersionNamed and VersionWord both scan kVersions
// in its listed order.
struct VersionName {
  const char* word;
  xBaseVersion version;
};

// VersionNamed's error message lists the words in this order.
constexpr VersionName kVersions[] = {
    {"dbase3", qxdbf::xBaseIII},   {"dbase4", qxdbf::xBaseIV}, {"dbase7", qxdbf::xBaseVII},
    {"foxpro", qxdbf::xFoxPro},    {"vfp", qxdbf::xVisualFoxPro},
};

// The type letters a table can be created with.
constexpr const char* kTypeLetters = "CNFDLMGPBIYT@+OVQW";

// The length a type always has, which the text may leave out; 0 for the
// types whose length must be given.
int FixedLength(char type, xBaseVersion version) {
  switch (type) {
    case 'D': return 8;
    case 'L': return 1;
    // M, G and P depend on the version: 4 bytes for Visual FoxPro, 10 for the others. ParseField
    // lets these three take another length, so here the value is only a default.
    case 'M': case 'G': case 'P': return version == qxdbf::xVisualFoxPro ? 4 : 10;
    case 'I': case '+': return 4;
    case 'Y': case 'T': case 'B': case '@': case 'O': return 8;
    default: return 0;
  }
}

// Splits on any whitespace, so runs of spaces or tabs count once and leading or trailing blanks
// give no empty word.
std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

int Number(const std::string& text, const std::string& field, const char* what, int max) {
  char* end = nullptr;
  // strtol would read "" as 0, so the empty check must refuse it; "12x" leaves `end` at 'x' and is
  // refused. A value over `max` (70000 for a length, where max is 65535) is refused before the int
  // cast.
  const long value = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || value < 0 || value > max)
    throw CliUsageError("field " + field + ": " + what + " '" + text + "' is not a number from 0 to " +
                        std::to_string(max));
  return static_cast<int>(value);
}

// Up to 10 letters, digits and underscores, a letter first.
std::string CheckedName(const std::string& word) {
  std::string name;
  // Upper-casing first makes the duplicate check in ParseField blind to case: "nome" and "NOME"
  // clash.
  for (char c : word) name += qxdbf::AsciiUpper(c);
  bool ok = !name.empty() && name.size() <= 10 && std::isalpha(static_cast<unsigned char>(name[0]));
  for (char c : name) ok = ok && (std::isalnum(static_cast<unsigned char>(c)) || c == '_');
  if (!ok) throw CliUsageError("'" + word + "' is no field name (up to 10 letters, digits or _, a letter first)");
  return name;
}

void ParseField(const std::string& item, qxdbf::TQxDBFFieldDefs& defs, xBaseVersion version) {
  const std::vector<std::string> words = Words(item);
  // The type word must be a single character, so "C 6" passes and "CHAR 6" is refused before the
  // type letter is even checked.
  if (words.size() < 2 || words.size() > 4 || words[1].size() != 1)
    throw CliUsageError("'" + std::string(qxdbf::Trim(item, qxdbf::Blanks::kSpaceOrTab)) +
                        "' is not NAME TYPE [LENGTH [DECIMALS]]");
  const std::string name = CheckedName(words[0]);
  if (defs.IndexOf(name) >= 0) throw CliUsageError("field " + name + " is given twice");
  const char type = qxdbf::AsciiUpper(words[1][0]);
  if (std::string(kTypeLetters).find(type) == std::string::npos)
    throw CliUsageError("field " + name + ": unknown type " + words[1] + " (one of " + kTypeLetters + ")");
  const int fixed = FixedLength(type, version);
  int length = fixed;
  if (words.size() >= 3) length = Number(words[2], name, "the length", 65535);
  // Without a length word the length is the type's fixed length, and for C or N that is 0, so a
  // length is demanded here. An explicit length of 0 is refused the same way.
  if (length == 0) throw CliUsageError("field " + name + ": type " + std::string(1, type) + " needs a length");
  // A fixed-length type may repeat its length (D 8) but not change it (D 6 is refused). M, G and P
  // are exempt, so "NOTAS M 4" is taken on a dBase III table even though its default there is 10.
  if (fixed != 0 && length != fixed && type != 'M' && type != 'G' && type != 'P')
    throw CliUsageError("field " + name + ": type " + std::string(1, type) + " is " + std::to_string(fixed) +
                        " bytes long");
  const int decimals = words.size() == 4 ? Number(words[3], name, "the decimals", 255) : 0;
  // For N and F the width must leave room for the point and one digit before it: N 5 3 is refused
  // because 3 > 5 - 2, while N 5 2 passes.
  if (decimals > 0 && (type == 'N' || type == 'F') && decimals > length - 2)
    throw CliUsageError("field " + name + ": " + std::to_string(decimals) + " decimals do not fit " +
                        std::to_string(length) + " characters with the point and a digit before it");
  defs.Add(name, type, static_cast<uint16_t>(length), static_cast<uint16_t>(decimals));
}

}  // namespace

void ParseFieldList(const std::string& text, qxdbf::TQxDBFFieldDefs& defs, xBaseVersion version) {
  std::istringstream in(text);
  // getline gives an empty item for a doubled or leading comma, and that item is refused. A single
  // trailing comma yields no further item and passes. Empty text gives no items at all and reaches
  // the no-field error.
  for (std::string item; std::getline(in, item, ',');) {
    if (qxdbf::Trim(item, qxdbf::Blanks::kSpaceOrTab).empty())
      throw CliUsageError("an empty field in \"" + text + "\"");
    ParseField(item, defs, version);
  }
  if (defs.Empty()) throw CliUsageError("--fields names no field");
}

std::string FieldListText(const qxdbf::TQxDBFFieldDefs& defs, xBaseVersion version) {
  std::string text;
  for (int i = 0; i < defs.Count(); ++i) {
    const qxdbf::TQxDBFFieldDef& def = defs[i];
    if (def.FieldFlag().System()) continue;
    if (!text.empty()) text += ", ";
    text += def.Name() + " " + def.field_type();
    const int length = def.Rec().Len();
    // The length is also written whenever decimals follow, because ParseField reads a fourth word
    // as the decimals only after a third. So C 6 prints as "C 6", D 8 as just "D", and a 10-byte
    // memo on a Visual FoxPro table as "M 10".
    if (length != FixedLength(def.field_type(), version) || def.Rec().Dec() > 0) text += " " + std::to_string(length);
    if (def.Rec().Dec() > 0) text += " " + std::to_string(def.Rec().Dec());
  }
  return text;
}

// The comparison is exact and case-sensitive, so "DBASE3" is refused. The words are gathered
// during the scan, so the error lists every entry of kVersions.
xBaseVersion VersionNamed(const std::string& name) {
  std::vector<std::string> words;
  for (const VersionName& v : kVersions) {
    if (name == v.word) return v.version;
    words.push_back(v.word);
  }
  std::string list;
  for (const std::string& w : words) list += (list.empty() ? "" : ", ") + w;
  throw CliUsageError("unknown --version " + name + " (one of " + list + ")");
}

std::string VersionWord(xBaseVersion version) {
  // xBaseV has no entry in kVersions, so it is mapped before the scan. Any other version missing
  // from the list falls back to "dbase3".
  if (version == qxdbf::xBaseV) return "dbase7";
  for (const VersionName& v : kVersions)
    if (v.version == version) return v.word;
  return "dbase3";
}

uint8_t CodePageByteNamed(const std::string& text) {
  char* end = nullptr;
  // A "0x" or "0X" prefix reads the text as hex, and strtol with base 16 itself accepts that
  // prefix. The result is taken as the byte directly, from 0 to 0xFF.
  const bool hex = text.rfind("0x", 0) == 0 || text.rfind("0X", 0) == 0;
  const long value = std::strtol(text.c_str(), &end, hex ? 16 : 10);
  if (!text.empty() && *end == '\0') {
    if (hex && value >= 0 && value <= 0xFF)
      return static_cast<uint8_t>(value);
    // Otherwise the text is a code-page number, and the answer is the lowest byte from 1 upward
    // whose language driver has that code page. Byte 0 is never found by number.
    for (int byte = 1; !hex && byte <= 0xFF; ++byte) {
      const qxdbf::LanguageDriver* driver = qxdbf::LanguageDriverOf(static_cast<uint8_t>(byte));
      if (driver && driver->code_page == value) return static_cast<uint8_t>(byte);
    }
  }
  throw CliUsageError("unknown --codepage " + text + " (a code page number such as 850 or 1252, or a byte 0xNN)");
}

std::string CodePageWord(uint8_t byte) {
  if (byte == 0) return {};
  if (const qxdbf::LanguageDriver* driver = qxdbf::LanguageDriverOf(byte)) {
    const std::string number = std::to_string(driver->code_page);
    // Where a lower byte shares this code page, the number would parse back to that lower byte, so
    // the hex form is written instead and the text still round-trips.
    if (CodePageByteNamed(number) == byte) return number;
  }
  char hex[8];
  std::snprintf(hex, sizeof(hex), "0x%02X", byte);
  return hex;
}

}  // namespace qxdbf_cli
