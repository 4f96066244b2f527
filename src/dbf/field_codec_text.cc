// C, N, F, D and L fields: values kept as text in the record, the types
// every dBase III table uses.
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

#include "dbf/decimal_text.h"
#include "dbf/engine_util.h"
#include "dbf/field_codec_internal.h"

namespace qxdbf::codec_detail {

namespace {

constexpr uint8_t kBlank = 0x20;
// 31 December 9999, the last day a D field's four year digits can hold.
constexpr int32_t kLastDayNumber = 3652059;

bool AllBlank(const uint8_t* bytes, int32_t n) {
  for (int32_t i = 0; i < n; ++i)
    if (bytes[i] != kBlank) return false;
  return true;
}

// Other programs read the eight bytes as digits without looking at them,
// in 16-bit arithmetic, and accept whatever lands on a real date; reading
// the same way keeps every table they accept readable here.
bool ReadDate(const uint8_t* field, int32_t& day_number) {
  uint16_t d[8];
  for (int i = 0; i < 8; ++i) d[i] = static_cast<uint16_t>(field[i] - 0x30);
  const uint16_t year = static_cast<uint16_t>(1000 * d[0] + 100 * d[1] + 10 * d[2] + d[3]);
  const uint16_t month = static_cast<uint16_t>(10 * d[4] + d[5]);
  const uint16_t day = static_cast<uint16_t>(10 * d[6] + d[7]);
  int32_t days = 0;
  if (!TryEncodeDays(year, month, day, days)) return false;
  day_number = days + kDateDelta;
  return true;
}

// The digits of a numeric field without their padding. Writers other than
// the legacy runtimes store numbers left-aligned ("10855   ", "3 "), end
// them with NUL bytes, or leave a bare decimal point ("13.", "1234."): the
// blanks and NULs around the text and a final point carry no value.
std::string_view NumberDigits(const uint8_t* field, int32_t width) {
  const char* text = reinterpret_cast<const char*>(field);
  size_t begin = 0;
  size_t end = static_cast<size_t>(width);
  while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\0')) --end;
  while (begin < end && text[begin] == ' ') ++begin;
  if (end > begin && text[end - 1] == '.') --end;
  return std::string_view(text + begin, end - begin);
}

bool IsIntegerForm(const TQxDBFFieldDef& def) {
  const TFieldType type = def.Layout().data_type;
  return (def.field_type() == 'N' || def.field_type() == 'F') && (type == ftInteger || type == ftLargeint);
}

// 2^63 as a double: the first value beyond a 64-bit integer.
constexpr double kTwoTo63 = 9223372036854775808.0;

// The integer a field without decimals holds. Other writers store such a
// number with decimals ("2.0", "2.50", "1E3"): it is read as the number it
// is, rounded to the nearest integer, halves away from zero, when it has a
// fraction the value form cannot keep (UnheldNumberText then has the text).
// The whole number of a text whose decimals are all zeros ("2.0", "-3,00"),
// read exactly as the digits before the separator.
bool ReadZeroFraction(std::string_view digits, int64_t min, int64_t max, int64_t& value) {
  const size_t separator = digits.find_first_of(".,");
  if (separator == std::string_view::npos || separator + 1 == digits.size()) return false;
  if (digits.find_first_not_of('0', separator + 1) != std::string_view::npos) return false;
  return ParseIntegerText(digits.data(), separator, min, max, value);
}

bool ReadIntegerNumber(std::string_view digits, int64_t min, int64_t max, int64_t& value) {
  if (ParseIntegerText(digits.data(), digits.size(), min, max, value)) return true;
  if (ReadZeroFraction(digits, min, max, value)) return true;
  double number = 0;
  if (!ParseDecimalText(digits.data(), digits.size(), number)) return false;
  const double rounded = std::round(number);
  if (!(rounded >= -kTwoTo63 && rounded < kTwoTo63)) return false;
  const auto v = static_cast<int64_t>(rounded);
  if (v < min || v > max) return false;
  value = v;
  return true;
}

bool ReadNumber(const TQxDBFFieldDef& def, const uint8_t* field, void* buffer) {
  const std::string_view digits = NumberDigits(field, def.Width());
  if (digits.empty()) return false;
  switch (def.Layout().data_type) {
    case ftInteger: {
      int64_t v = 0;
      if (!ReadIntegerNumber(digits, INT32_MIN, INT32_MAX, v)) return false;
      const int32_t v32 = static_cast<int32_t>(v);
      std::memcpy(buffer, &v32, sizeof v32);
      return true;
    }
    case ftLargeint: {
      int64_t v = 0;
      if (!ReadIntegerNumber(digits, INT64_MIN, INT64_MAX, v)) return false;
      std::memcpy(buffer, &v, sizeof v);
      return true;
    }
    default: {
      double v = 0;
      if (!ParseDecimalText(digits.data(), digits.size(), v)) return false;
      std::memcpy(buffer, &v, sizeof v);
      return true;
    }
  }
}

// dBase writes Y and N as well as T and F, in either case; "?" and a blank
// are the unknown value.
bool ReadLogical(uint8_t byte, bool& value) {
  switch (byte) {
    case 'T': case 't': case 'Y': case 'y': value = true; return true;
    case 'F': case 'f': case 'N': case 'n': value = false; return true;
    default: return false;
  }
}

// Right-aligns `text` in the field. A text wider than the field would
// store a different number, so it is refused before anything is written.
void StoreNumberText(const TQxDBFFieldDef& def, uint8_t* field, const char* text, size_t length) {
  const size_t width = static_cast<size_t>(def.Width());
  if (length > width)
    RaiseCannotStore(def, std::string_view(text, length),
                     "its text is wider than the field's " + std::to_string(width) +
                         " characters");
  std::memset(field, kBlank, width - length);
  std::memcpy(field + width - length, text, length);
}

void WriteNumber(const TQxDBFFieldDef& def, uint8_t* field, const void* buffer) {
  char text[kFixedTextCapacity];
  size_t length = 0;
  switch (def.Layout().data_type) {
    case ftInteger: {
      int32_t v;
      std::memcpy(&v, buffer, sizeof v);
      length = static_cast<size_t>(std::to_chars(text, text + sizeof text, v).ptr - text);
      break;
    }
    case ftLargeint: {
      int64_t v;
      std::memcpy(&v, buffer, sizeof v);
      length = static_cast<size_t>(std::to_chars(text, text + sizeof text, v).ptr - text);
      break;
    }
    default: {
      double v;
      std::memcpy(&v, buffer, sizeof v);
      if (!std::isfinite(v)) RaiseCannotStore(def, DoubleText(v), "it is not a finite number");
      // A decimal count beyond any field width cannot fit anyway; the cap
      // only keeps the text within its buffer.
      const int dec = def.dec() < kMaxDecimals ? def.dec() : kMaxDecimals;
      length = FormatFixedText(v, dec, text);
      break;
    }
  }
  StoreNumberText(def, field, text, length);
}

void WriteDate(const TQxDBFFieldDef& def, uint8_t* field, const void* buffer) {
  int32_t day_number;
  std::memcpy(&day_number, buffer, sizeof day_number);
  if (day_number < 1 || day_number > kLastDayNumber)
    RaiseCannotStore(def, std::to_string(day_number), "it is no date of the years 1 to 9999");
  int year, month, day;
  DecodeDays(day_number - kDateDelta, year, month, day);
  const int parts[3][2] = {{year, 4}, {month, 2}, {day, 2}};
  uint8_t* out = field;
  for (const auto& part : parts) {
    int v = part[0];
    for (int i = part[1] - 1; i >= 0; --i, v /= 10) out[i] = static_cast<uint8_t>('0' + v % 10);
    out += part[1];
  }
}

}  // namespace

bool ReadTextField(const TQxDBFFieldDef& def, const uint8_t* field, const CodecContext& ctx,
                   void* buffer) {
  const int32_t width = def.Width();
  auto* out = static_cast<uint8_t*>(buffer);
  switch (def.field_type()) {
    case 'C': {
      std::memcpy(out, field, static_cast<size_t>(width));
      if (def.Layout().data_type == ftBytes) return true;
      out[width] = 0;
      if (!ctx.trim_c_type) return true;
      int32_t end = width;
      while (end > 0 && out[end - 1] == kBlank) out[--end] = 0;
      return end > 0;
    }
    case 'N':
    case 'F':
      return ReadNumber(def, field, buffer);
    case 'D': {
      int32_t day_number = 0;
      if (AllBlank(field, 8) || !ReadDate(field, day_number)) return false;
      std::memcpy(buffer, &day_number, sizeof day_number);
      return true;
    }
    case 'L': {
      bool value = false;
      if (!ReadLogical(field[0], value)) return false;
      const uint16_t v = value ? 1 : 0;
      std::memcpy(buffer, &v, sizeof v);
      return true;
    }
    default:
      return false;
  }
}

bool TextFieldUnheldNumber(const TQxDBFFieldDef& def, const uint8_t* field, std::string& text) {
  if (!IsIntegerForm(def)) return false;
  const std::string_view digits = NumberDigits(field, def.Width());
  const bool is_int32 = def.Layout().data_type == ftInteger;
  const int64_t min = is_int32 ? INT32_MIN : INT64_MIN;
  const int64_t max = is_int32 ? INT32_MAX : INT64_MAX;
  int64_t v = 0;
  if (digits.empty() || ParseIntegerText(digits.data(), digits.size(), min, max, v) ||
      ReadZeroFraction(digits, min, max, v))
    return false;
  double number = 0;
  if (!ParseDecimalText(digits.data(), digits.size(), number)) return false;  // no number at all
  // A whole number written with an exponent ("1E3") is held too.
  if (ReadIntegerNumber(digits, min, max, v) && static_cast<double>(v) == number) return false;
  text.assign(digits.data(), digits.size());
  return true;
}

bool TextFieldIsNull(const TQxDBFFieldDef& def, const uint8_t* field, const CodecContext& ctx) {
  switch (def.field_type()) {
    case 'C':
      if (def.Layout().data_type == ftBytes || !ctx.trim_c_type) return false;
      return AllBlank(field, def.Width());
    case 'L': {
      bool value = false;
      return !ReadLogical(field[0], value);
    }
    case 'N':
    case 'F':
      return NumberDigits(field, def.Width()).empty();
    default:
      return AllBlank(field, def.Width());
  }
}

void WriteTextField(const TQxDBFFieldDef& def, uint8_t* field, const void* buffer) {
  const size_t width = static_cast<size_t>(def.Width());
  switch (def.field_type()) {
    case 'C': {
      if (def.Layout().data_type == ftBytes) {
        std::memcpy(field, buffer, width);
        return;
      }
      // Left-aligned and blank-filled; a longer text keeps its first
      // `width` bytes, as the dataset's text fields cut it.
      const void* zero = std::memchr(buffer, 0, width);
      const size_t length =
          zero ? static_cast<size_t>(static_cast<const uint8_t*>(zero) -
                                     static_cast<const uint8_t*>(buffer))
               : width;
      std::memcpy(field, buffer, length);
      std::memset(field + length, kBlank, width - length);
      return;
    }
    case 'N':
    case 'F':
      WriteNumber(def, field, buffer);
      return;
    case 'D':
      WriteDate(def, field, buffer);
      return;
    case 'L': {
      uint16_t v;
      std::memcpy(&v, buffer, sizeof v);
      field[0] = v != 0 ? 'T' : 'F';
      return;
    }
    default:
      return;
  }
}

void WriteTextFieldNull(const TQxDBFFieldDef& def, uint8_t* field) {
  std::memset(field, kBlank, static_cast<size_t>(def.Width()));
}

}  // namespace qxdbf::codec_detail
