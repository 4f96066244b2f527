/*
 * Turns an evaluated value into the bytes an index stores for it and the 32-bit number the tree
 * sorters order by. Numbers go through NumberText or LargeIntText, which right-align the magnitude
 * in the value's width padded with "0", write an all-"0" overflow text when it does not fit, and
 * hand a negative result to NegateDigits. Dates and times use the qxdbf key-text formatters,
 * Booleans become one letter and texts are copied. The sort number is the value rounded into int32
 * range, -1 or 0 for a Boolean, or the text's TextSortNumber.
 */
#include "expr/key_text.h"

#include <algorithm>
#include <cmath>

#include "dbf/decimal_text.h"
#include "dbf/engine_util.h"

namespace qxexpr {

namespace {

// NaN gives 0, and clamping before llround keeps the conversion in range, so 3e9 gives 2147483647;
// halves round away from zero, so -2.5 gives -3.
int32_t RoundToInt32(double d) {
  if (std::isnan(d)) return 0;
  return static_cast<int32_t>(std::llround(std::clamp(d, -2147483648.0, 2147483647.0)));
}

// The width in "0", with the point where the decimals begin.
void OverflowText(int width, int decimals, std::string& out) {
  out.assign(static_cast<size_t>(width), '0');
  // Width 6 with 2 decimals gives "000.00"; when the width leaves no room before the decimals, no
  // point is written.
  if (decimals > 0 && width - decimals - 1 >= 0) out[static_cast<size_t>(width - decimals - 1)] = '.';
}

void NumberText(double d, int width, int decimals, std::string& out) {
  const bool negative = d < 0;
  const double magnitude = std::fabs(d);
  decimals = std::clamp(decimals, 0, 18);
  width = std::max(width, 0);
  if (!std::isfinite(magnitude) || magnitude >= 1e300) {
    OverflowText(width, decimals, out);
    return;
  }
  char buf[qxdbf::kFixedTextCapacity];
  const size_t n = qxdbf::FormatFixedText(magnitude, decimals, buf);
  if (width > 0 && n > static_cast<size_t>(width)) {
    OverflowText(width, decimals, out);
    return;
  }
  // Padding is added before NegateDigits runs, so a negative value's leading zeros are turned as
  // well; a width of 0 or less means no padding and no overflow check.
  const size_t pad = width > 0 ? static_cast<size_t>(width) - n : 0;
  out.assign(pad, '0');
  out.append(buf, n);
  if (negative) qxdbf::NegateDigits(out);
}

void LargeIntText(int64_t v, int width, std::string& out) {
  // Negating in unsigned arithmetic keeps the most negative int64_t in range.
  const uint64_t magnitude = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  const std::string digits = std::to_string(magnitude);
  width = std::max(width, 0);
  if (width > 0 && digits.size() > static_cast<size_t>(width)) {
    out.assign(static_cast<size_t>(width), '0');
  } else {
    out.assign(width > 0 ? static_cast<size_t>(width) - digits.size() : 0, '0');
    out += digits;
  }
  if (v < 0) qxdbf::NegateDigits(out);
}

}  // namespace

int32_t BuildKeyText(const Value& v, int null_size, char fill, std::string& out) {
  switch (v.type) {
    case ValueType::kNull:
      // A null key fills the expression's static size with the fill character; a negative size
      // gives an empty text.
      out.assign(static_cast<size_t>(std::max(null_size, 0)), fill);
      return 0;
    case ValueType::kInteger:
    case ValueType::kFloat:
    case ValueType::kCurrency: {
      const double d = AsDouble(v);
      NumberText(d, v.width, v.decimals, out);
      return RoundToInt32(d);
    }
    case ValueType::kLargeInt:
      LargeIntText(v.integer, v.width, out);
      return RoundToInt32(static_cast<double>(v.integer));
    case ValueType::kDate: out = qxdbf::DateToKeyText(v.number); return RoundToInt32(v.number);
    case ValueType::kTime: out = qxdbf::TimeToKeyText(v.number); return RoundToInt32(v.number);
    case ValueType::kDateTime: out = qxdbf::DateTimeToKeyText(v.number); return RoundToInt32(v.number);
    case ValueType::kBoolean:
      out.assign(1, v.boolean ? 'T' : 'F');
      // True answers -1 and false 0.
      return v.boolean ? -1 : 0;
    case ValueType::kString:
    case ValueType::kBytes:
      out.assign(v.text);
      return static_cast<int32_t>(TextSortNumber(out.data(), out.size()));
  }
  return 0;
}

}  // namespace qxexpr
