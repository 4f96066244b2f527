/*
 * Converts text between UTF-8 and a table's code page. Single-byte pages go through a 256-entry
 * table built from qxdbf::CodePoints and cached per iconv name by TableOf, one byte or character
 * at a time, with ASCII passed straight through. Multi-byte pages go through iconv. ToTableText
 * checks the UTF-8 itself and then converts in one call. FromTableText hands such pages to
 * FromMultiByte, which converts piece by piece and writes U+FFFD wherever iconv stops.
 */
#include "cli/terminal_text.h"

#include <iconv.h>

#include <array>
#include <cstdint>
#include <map>
#include <string>

#include "dbf/code_page.h"
#include "dbf/errors.h"

namespace qxdbf_cli {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Writes 1 to 4 bytes depending on the range. For example, U+00E9 is below 0x800, so it becomes
// 0xC0|3 = 0xC3, then 0x80|0x29 = 0xA9.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The next character of `text` from `at`, which moves past it; false when
// the bytes there are not well-formed UTF-8.
bool NextUtf8(const std::string& text, size_t& at, char32_t& c) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  const uint8_t lead = byte(at);
  int extra = 0;
  char32_t min = 0;
  if (lead < 0x80) {
    c = lead;
    ++at;
    return true;
  } else if ((lead & 0xE0) == 0xC0) {
    extra = 1, c = lead & 0x1F, min = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, c = lead & 0x0F, min = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, c = lead & 0x07, min = 0x10000;
  } else {
    return false;
  }
  // The last continuation byte must lie inside the text. A two-byte lead at the final position
  // gives at + 1 == size and is refused before any byte past the end is read.
  if (at + static_cast<size_t>(extra) >= text.size()) return false;
  for (int i = 1; i <= extra; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return false;
    c = (c << 6) | (byte(at + i) & 0x3F);
  }
  // Rejects overlong forms (C0 80 decodes to 0, below min 0x80), values past U+10FFFF and UTF-16
  // surrogates. A stray continuation byte used as a lead matches none of the branches above and is
  // refused there.
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
  at += static_cast<size_t>(extra) + 1;
  return true;
}

// The character of each byte of a code page (0 where it has none) and the
// way back.
struct Table {
  // Indexed by byte; 0 marks a byte with no character, except byte 0 itself.
  std::array<char32_t, 256> chars{};
  // Maps a character back to its byte; where two bytes give the same character, the lower byte is
  // kept.
  std::map<char32_t, uint8_t> bytes;
};

Table BuildTable(const char* iconv_name) {
  Table table;
  const auto points = qxdbf::CodePoints(iconv_name);
  // Bytes below 128 are taken as ASCII, whatever CodePoints gives for them.
  for (int b = 0; b < 256; ++b) table.chars[b] = b < 128 ? static_cast<char32_t>(b) : points[b];
  // The loop runs from 255 down, so a lower byte overwrites a higher one for the same character.
  // Undefined bytes are skipped, which leaves byte 0 as the only entry for U+0000.
  for (int b = 255; b >= 0; --b)
    if (table.chars[b] != 0 || b == 0) table.bytes[table.chars[b]] = static_cast<uint8_t>(b);
  return table;
}

// Built once per code page; the tool is single-threaded. The page of the
// last call is kept at hand: an import converts every cell in one page.
const Table& TableOf(const CodePage& page) {
  static std::map<std::string, Table> tables;
  static const char* last_name = nullptr;
  static const Table* last = nullptr;
  // The shortcut compares iconv_name by pointer: the same literal hits it, while equal text at
  // another address falls through to the map, which compares by string. The pointer into the map
  // stays valid because std::map does not move its nodes on insert.
  if (last != nullptr && last_name == page.iconv_name) return *last;
  auto found = tables.find(page.iconv_name);
  if (found == tables.end()) found = tables.emplace(page.iconv_name, BuildTable(page.iconv_name)).first;
  last_name = page.iconv_name;
  last = &found->second;
  return *last;
}

// A code page of one- and two-byte characters goes through iconv whole.
// Answers false when iconv cannot convert; `failed_at` is then the offset in
// `in` where it stopped.
bool Iconv(const char* to, const char* from, const std::string& in, std::string& out, size_t& failed_at) {
  // When iconv_open fails, failed_at is 0, so FromMultiByte treats nothing as converted.
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    failed_at = 0;
    return false;
  }
  // The output buffer is sized once, at four bytes per input byte plus four, and iconv is called a
  // single time.
  std::string buffer(in.size() * 4 + 4, '\0');
  char* in_ptr = const_cast<char*>(in.data());
  size_t in_left = in.size();
  char* out_ptr = buffer.data();
  size_t out_left = buffer.size();
  const bool ok = iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left) != static_cast<size_t>(-1);
  iconv_close(cd);
  // failed_at counts the input bytes consumed; on success it equals in.size().
  failed_at = in.size() - in_left;
  if (!ok) return false;
  out.assign(buffer.data(), buffer.size() - out_left);
  return true;
}

std::string FromMultiByte(const std::string& bytes, const CodePage& page) {
  std::string out;
  size_t at = 0;
  // Converts the rest of the input; on failure it converts the prefix before the stop, writes
  // U+FFFD and resumes one byte past it. With a bad byte at offset 3, bytes 0 to 2 are converted,
  // U+FFFD follows, and the next round starts at offset 4. If iconv_open itself fails, failed_at
  // is 0 every time, so each byte becomes one U+FFFD.
  while (at < bytes.size()) {
    std::string piece;
    size_t failed_at = 0;
    if (Iconv("UTF-8", page.iconv_name, bytes.substr(at), piece, failed_at)) {
      out += piece;
      break;
    }
    // What converts before the bad byte, then U+FFFD for that byte.
    std::string good;
    if (failed_at > 0 && Iconv("UTF-8", page.iconv_name, bytes.substr(at, failed_at), good, failed_at))
      out += good;
    AppendUtf8(out, kReplacement);
    at += failed_at + 1;
  }
  return out;
}

}  // namespace

const char* CodePageName(const CodePage& page) { return page.name; }

std::string ToTableText(const std::string& utf8, const CodePage& page, const std::string& what) {
  if (page.multi_byte) {
    // The UTF-8 is checked first so that malformed input gets the not-UTF-8 message rather than
    // the cannot-hold one.
    for (size_t at = 0; at < utf8.size();) {
      char32_t c = 0;
      if (!NextUtf8(utf8, at, c))
        throw qxdbf::EQxDBFBadArgument("the value \"" + utf8 + "\" of " + what + " is not UTF-8 text");
    }
    std::string out;
    size_t failed_at = 0;
    if (!Iconv(page.iconv_name, "UTF-8", utf8, out, failed_at))
      throw qxdbf::EQxDBFBadArgument("the value \"" + utf8 + "\" of " + what + " holds a character that " +
                                     CodePageName(page) + " cannot hold");
    return out;
  }
  const Table& table = TableOf(page);
  std::string out;
  out.reserve(utf8.size());
  for (size_t at = 0; at < utf8.size();) {
    if (static_cast<uint8_t>(utf8[at]) < 0x80) {  // ASCII is itself in every single-byte page
      out += utf8[at++];
      continue;
    }
    const size_t start = at;
    char32_t c = 0;
    if (!NextUtf8(utf8, at, c))
      throw qxdbf::EQxDBFBadArgument("the value \"" + utf8 + "\" of " + what + " is not UTF-8 text");
    const auto found = table.bytes.find(c);
    // The message quotes the bytes of the one offending character, from `start` to `at`.
    if (found == table.bytes.end())
      throw qxdbf::EQxDBFBadArgument("the value \"" + utf8 + "\" of " + what + " holds \"" +
                                     utf8.substr(start, at - start) + "\", which " +
                                     CodePageName(page) + " cannot hold");
    out += static_cast<char>(found->second);
  }
  return out;
}

std::string FromTableText(const std::string& bytes, const CodePage& page) {
  if (page.multi_byte) return FromMultiByte(bytes, page);
  const Table& table = TableOf(page);
  std::string out;
  out.reserve(bytes.size());
  for (const char ch : bytes) {
    const auto b = static_cast<uint8_t>(ch);
    const char32_t c = table.chars[b];
    // Byte 0 stays U+0000; any other byte without a character becomes U+FFFD.
    AppendUtf8(out, c != 0 || b == 0 ? c : kReplacement);
  }
  return out;
}

}  // namespace qxdbf_cli
