/*
 * Implements the conversions and the ordering that the operators use on a Value. AsDouble gives
 * the numeric view that CompareValues falls back on for mixed pairs, after it has tried nulls,
 * texts, Booleans and integers. ValueToText formats number kinds through that same view.
 * ParseDateText and DateText turn texts into serial days and back.
 */
#include "expr/value.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "dbf/ascii.h"
#include "dbf/code_page.h"
#include "dbf/decimal_text.h"
#include "dbf/engine_util.h"

namespace qxexpr {

double AsDouble(const Value& v) {
  switch (v.type) {
    case ValueType::kBoolean: return v.boolean ? 1 : 0;
    case ValueType::kInteger:
    case ValueType::kLargeInt: return static_cast<double>(v.integer);
    case ValueType::kFloat:
    case ValueType::kCurrency:
    case ValueType::kDate:
    case ValueType::kTime:
    case ValueType::kDateTime: return v.number;
    case ValueType::kString:
    case ValueType::kBytes: return qxdbf::TextToNumber(v.text);
    case ValueType::kNull: return 0;
  }
  // This line is reached only for a type value outside the enumeration.
  return 0;
}

namespace {

int Sign(double d) { return d < 0 ? -1 : (d > 0 ? 1 : 0); }

int CompareTexts(const std::string& a, const std::string& b) {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  // memcmp is not called for an empty text. "AB" against "ABC" ties on two bytes, and the shorter
  // comes first, giving -1.
  const int c = n == 0 ? 0 : std::memcmp(a.data(), b.data(), n);
  if (c != 0) return c < 0 ? -1 : 1;
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

bool IsIntegral(ValueType t) { return t == ValueType::kInteger || t == ValueType::kLargeInt; }

}  // namespace

int CompareValues(const Value& a, const Value& b) {
  if (a.IsNull() || b.IsNull()) return a.IsNull() == b.IsNull() ? 0 : (a.IsNull() ? -1 : 1);
  if (a.IsText() && b.IsText()) return CompareTexts(a.text, b.text);
  if (a.type == ValueType::kBoolean && b.type == ValueType::kBoolean)
    return static_cast<int>(a.boolean) - static_cast<int>(b.boolean);
  // Two integers are compared directly, because 64-bit values beyond 2^53 would lose precision as
  // doubles.
  if (IsIntegral(a.type) && IsIntegral(b.type))
    return a.integer < b.integer ? -1 : (a.integer > b.integer ? 1 : 0);
  // Any other pair goes through doubles: the text "12" against the integer 5 compares 12 with 5
  // and gives 1.
  const double x = AsDouble(a), y = AsDouble(b);
  // NaN sorts before every number and equals NaN; without this check the difference would be NaN,
  // and Sign would call it equal to anything.
  if (std::isnan(x) || std::isnan(y)) return std::isnan(x) == std::isnan(y) ? 0 : (std::isnan(x) ? -1 : 1);
  return Sign(x - y);
}

void AnsiUpperInPlace(std::string& text) {
  for (char& c : text) c = qxdbf::AnsiUpper(c);
}

void AnsiLowerInPlace(std::string& text) {
  // Code page 1252: the accented capitals lie 0x20 below their small
  // letters (0xC0-0xDE, except the multiplication sign 0xD7).
  for (char& c : text) {
    const auto u = static_cast<unsigned char>(c);
    // Plain ASCII goes through AsciiLower; the bytes from 0x80 to 0xBF and above 0xDE stay as they
    // are.
    if (u < 0x80) c = qxdbf::AsciiLower(c);
    else if (u >= 0xC0 && u <= 0xDE && u != 0xD7) c = static_cast<char>(u + 0x20);
  }
}

bool ParseDateText(const std::string& text, double& serial_day) {
  size_t b = 0, e = text.size();
  while (b < e && text[b] == ' ') ++b;
  while (e > b && text[e - 1] == ' ') --e;
  const std::string t = text.substr(b, e - b);
  int y = 0, m = 0, d = 0;
  char tail = 0;
  // Each form needs exactly three fields, and the trailing %c must stay unmatched, so any extra
  // character fails it.
  const bool ok =
      (t.size() == 10 && std::sscanf(t.c_str(), "%2d/%2d/%4d%c", &d, &m, &y, &tail) == 3) ||
      (t.size() == 10 && std::sscanf(t.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) == 3) ||
      (t.size() == 8 && std::sscanf(t.c_str(), "%4d%2d%2d%c", &y, &m, &d, &tail) == 3);
  // Zero or negative parts fail here, before the casts to uint16_t, and any false from
  // TryEncodeDays is passed on.
  if (!ok || y < 1 || m < 1 || d < 1) return false;
  int32_t days = 0;
  if (!qxdbf::TryEncodeDays(static_cast<uint16_t>(y), static_cast<uint16_t>(m),
                            static_cast<uint16_t>(d), days))
    return false;
  serial_day = days;
  return true;
}

namespace {

void DateText(double serial, bool with_time, std::string& out) {
  int y = 0, m = 0, d = 0;
  const double whole = std::floor(serial);
  // A day count that is not finite, or whose size reaches 1e7, is decoded as day 0 rather than
  // overflowing the int32_t cast.
  qxdbf::DecodeDays(std::isfinite(whole) && std::fabs(whole) < 1e7 ? static_cast<int32_t>(whole) : 0, y,
                    m, d);
  char buf[40];
  int n = std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", d, m, y);
  if (with_time) {
    // The time comes from the first six characters of TimeToKeyText, two each for hours, minutes
    // and seconds.
    const std::string hms = qxdbf::TimeToKeyText(serial);
    n += std::snprintf(buf + n, sizeof buf - static_cast<size_t>(n), " %.2s:%.2s:%.2s", hms.c_str(),
                       hms.c_str() + 2, hms.c_str() + 4);
  }
  out.assign(buf, static_cast<size_t>(n));
}

}  // namespace

void ValueToText(const Value& v, int null_size, std::string& out) {
  switch (v.type) {
    case ValueType::kNull: out.assign(static_cast<size_t>(null_size < 0 ? 0 : null_size), ' '); return;
    case ValueType::kBoolean: out.assign(1, v.boolean ? 'T' : 'F'); return;
    case ValueType::kLargeInt: out = std::to_string(v.integer); return;
    case ValueType::kDate: DateText(v.number, false, out); return;
    case ValueType::kDateTime: DateText(v.number, true, out); return;
    case ValueType::kTime: {
      const std::string hms = qxdbf::TimeToKeyText(v.number);
      out = hms.substr(0, 2) + ":" + hms.substr(2, 2) + ":" + hms.substr(4, 2);
      return;
    }
    case ValueType::kString:
    case ValueType::kBytes: out = v.text; return;
    // Integers, floats and currency fall through to the number formatting below.
    default: break;
  }
  const double d = AsDouble(v);
  if (!std::isfinite(d)) {
    // A non-finite number becomes stars, as many as its width and at least one.
    out.assign(static_cast<size_t>(v.width > 0 ? v.width : 1), '*');
    return;
  }
  char buf[qxdbf::kFixedTextCapacity];
  const int decimals = v.decimals < 0 ? 0 : (v.decimals > 18 ? 18 : v.decimals);
  out.assign(buf, qxdbf::FormatFixedText(d, decimals, buf));
}

}  // namespace qxexpr
