/*
 * Converts text between two single-byte code pages through byte-for-byte tables, and upper-cases
 * code page 1252 text. Each table is built once, on first use, by asking iconv for the Unicode
 * code point of every byte of both pages and matching them. Bytes below 128 always map to
 * themselves. Later conversions are plain table lookups done in place.
 */
#include "dbf/code_page.h"

#include <iconv.h>

#include <array>

#include "dbf/ascii.h"
#include "dbf/coding.h"

namespace qxdbf {

namespace {

using ByteMap = std::array<uint8_t, 256>;

// For each high byte, scans the target's high bytes from 128 upward and takes the first one with
// the same code point. A source byte with no code point, or one the target lacks, becomes '?'.
ByteMap BuildMap(const char* from, const char* to) {
  const auto source = CodePoints(from);
  const auto target = CodePoints(to);
  ByteMap map{};
  for (int b = 0; b < 256; ++b) {
    map[b] = b < 128 ? static_cast<uint8_t>(b) : static_cast<uint8_t>('?');
    if (b < 128) continue;
    for (int t = 128; t < 256; ++t) {
      // The zero test keeps every unknown source byte off a target byte that is unknown too, since
      // both read as 0.
      if (source[b] != 0 && target[t] == source[b]) {
        map[b] = static_cast<uint8_t>(t);
        break;
      }
    }
  }
  return map;
}

const ByteMap& OemToAnsiMap() {
  // A function-local static is built once, on the first call, and C++ makes that first build safe
  // across threads.
  static const ByteMap map = BuildMap("IBM850", "CP1252");
  return map;
}

const ByteMap& AnsiToOemMap() {
  static const ByteMap map = BuildMap("CP1252", "IBM850");
  return map;
}

void Apply(const ByteMap& map, uint8_t* data, size_t length) {
  for (size_t i = 0; i < length; ++i) data[i] = map[data[i]];
}

}  // namespace

// The Unicode code point of each byte of a single-byte code page, 0 where
// the byte has none.
std::array<uint32_t, 256> CodePoints(const char* code_page) {
  std::array<uint32_t, 256> points{};
  iconv_t cd = iconv_open("UTF-32LE", code_page);
  // With a page iconv cannot open, only the ASCII bytes get code points; every high byte stays 0
  // and so maps to '?'.
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    for (int b = 0; b < 128; ++b) points[b] = static_cast<uint32_t>(b);
    return points;
  }
  for (int b = 0; b < 256; ++b) {
    char in = static_cast<char>(b);
    uint8_t out[8] = {};
    char* in_ptr = &in;
    char* out_ptr = reinterpret_cast<char*>(out);
    size_t in_left = 1, out_left = sizeof(out);
    // Resets the conversion state so that each byte is converted alone, unaffected by the one
    // before.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // A byte is accepted only when the call succeeds and writes exactly one 4-byte UTF-32 unit;
    // otherwise its entry stays 0.
    if (iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left) != static_cast<size_t>(-1) &&
        out_left == sizeof(out) - 4) {
      points[b] = DecodeLE32(out);
    }
  }
  iconv_close(cd);
  return points;
}

void OemToAnsiBuffer(uint8_t* data, size_t length) { Apply(OemToAnsiMap(), data, length); }
void AnsiToOemBuffer(uint8_t* data, size_t length) { Apply(AnsiToOemMap(), data, length); }

std::string OemToAnsi(std::string text) {
  OemToAnsiBuffer(reinterpret_cast<uint8_t*>(text.data()), text.size());
  return text;
}

std::string AnsiToOem(std::string text) {
  AnsiToOemBuffer(reinterpret_cast<uint8_t*>(text.data()), text.size());
  return text;
}

}  // namespace qxdbf

namespace qxdbf {

char AnsiUpper(char c) {
  const auto b = static_cast<uint8_t>(c);
  if (b < 0x80) return AsciiUpper(c);
  // Shifts the accented range down by 32, so 0xE9 becomes 0xC9; 0xF7 is left out and keeps its
  // value.
  if (b >= 0xE0 && b <= 0xFE && b != 0xF7) return static_cast<char>(b - 32);
  switch (b) {
    case 0x9A: return static_cast<char>(0x8A);  // s caron
    case 0x9C: return static_cast<char>(0x8C);  // oe
    case 0x9E: return static_cast<char>(0x8E);  // z caron
    case 0xFF: return static_cast<char>(0x9F);  // y diaeresis
    default: return c;
  }
}

std::string AnsiUpperCase(std::string text) {
  for (char& c : text) c = AnsiUpper(c);
  return text;
}

}  // namespace qxdbf
