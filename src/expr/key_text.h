// Key texts: the bytes an index stores for the value of its key expression
// (also the FOR condition's and a search key's), and the 32-bit sort number
// the tree sorters order by.
//
//   value                key text
//   null                 the fill character repeated to the expression's size
//   number               |value| right-aligned in the width with its decimals,
//                        blanks as "0"; a negative value with every character
//                        c turned into 92 - c ("0" -> ",", "9" -> "#", "." stays);
//                        too wide: the width in "0" with "." at width-decimals-1
//   date, time, both     YYYYMMDD, hhmmss, YYYYMMDDhhmmss
//   Boolean              "T" or "F"
//   64-bit integer       |value| zero-padded to the width (negated as above)
//   text                 the text itself
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "expr/value.h"

namespace qxexpr {

// Largest key an index page can hold: a key expression whose key text is
// longer cannot be indexed.
constexpr int kMaxKeySize = 256;

// A text key's sort number: its first four bytes (fewer when shorter) read
// as a little-endian number, so the byte at min(size - 1, 3) is the most
// significant. The index builder's direct key copy computes it from the
// record's bytes, and must give the evaluator's number.
inline uint32_t TextSortNumber(const void* text, size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(text);
  uint32_t n = 0;
  for (size_t i = size < 4 ? size : 4; i > 0; --i) n = (n << 8) | bytes[i - 1];
  return n;
}

// Writes the key text of `v` into `out` (its capacity is reused) and
// answers the sort number. `null_size` is the expression's static size.
int32_t BuildKeyText(const Value& v, int null_size, char fill, std::string& out);

}  // namespace qxexpr
