/*
 * Converts a field's value between the dataset's record buffer and the forms callers use. Reads go
 * through ReadBuffer, which fills a per-field scratch buffer from the dataset's GetFieldData, then
 * decode the bytes by field type. Writes build a value buffer and pass it to SetData, which checks
 * the dataset state before handing it to SetFieldData. Setters chain: SetAsString parses text and
 * calls the typed setters, which fall back to SetAsLargeInt, SetAsFloat or SetAsString for types
 * they do not store directly. Dates are kept as day numbers from 1 January of year 1 and
 * date-times as milliseconds on that count; callers see days since 30 December 1899, and
 * kDayOfOrigin shifts between the two.
 */
#include "dbf/field.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "dbf/coding.h"
#include "dbf/dataset.h"
#include "dbf/decimal_text.h"
#include "dbf/engine_util.h"
#include "dbf/errors.h"
#include "dbf/field_codec.h"
#include "dbf/text_functions.h"

namespace qxdbf {

namespace {

constexpr int32_t kDayOfOrigin = kDateDelta;  // 30 December 1899 as a day number from 1 January 1
constexpr double kMsPerDay = 86400000.0;

// Field texts are padded with spaces only.
std::string TrimSpaces(std::string_view s) { return std::string(Trim(s, Blanks::kSpace)); }

bool ParseInt64(const std::string& text, int64_t& out) {
  std::string t = TrimSpaces(text);
  // from_chars accepts "-" but not "+", so a leading plus is dropped first.
  if (!t.empty() && t[0] == '+') t.erase(0, 1);
  auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), out);
  // Empty text fails, and so does any character left after the number: "12a" is refused.
  return !t.empty() && ec == std::errc() && ptr == t.data() + t.size();
}

// Decimal text with "." or "," as the separator.
bool ParseDouble(const std::string& text, double& out) {
  std::string t = TrimSpaces(text);
  // A comma is taken as the separator only when there is no point. "1,5" reads 1.5, but "1.000,5"
  // keeps its comma and fails as trailing text.
  if (t.find('.') == std::string::npos) {
    if (auto comma = t.find(','); comma != std::string::npos) t[comma] = '.';
  }
  if (!t.empty() && t[0] == '+') t.erase(0, 1);
  auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), out);
  return !t.empty() && ec == std::errc() && ptr == t.data() + t.size();
}

// Money text: optional sign, digits, optional "." or "," and up to four
// decimals.
bool ParseMoney(const std::string& text, int64_t& out) {
  double value = 0;
  // 9.2e14 times 10000 stays below the int64 limit, so llround cannot overflow.
  if (!ParseDouble(text, value) || !std::isfinite(value) || std::fabs(value) > 9.2e14) return false;
  // "12.34" becomes 123400 ten-thousandths.
  out = std::llround(value * 10000.0);
  return true;
}

std::string FormatDouble(double value) {
  char buf[64];
  // to_chars without a format writes the shortest text that reads back as the same double; an
  // error gives empty text.
  auto [ptr, ec] = std::to_chars(buf, buf + sizeof(buf), value);
  return ec == std::errc() ? std::string(buf, ptr) : std::string();
}

std::string FormatMoney(int64_t ten_thousandths) {
  const bool negative = ten_thousandths < 0;
  // Going through unsigned gives even the most negative value a magnitude.
  const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(ten_thousandths)
                                      : static_cast<uint64_t>(ten_thousandths);
  std::string text = std::to_string(magnitude / 10000);
  uint64_t frac = magnitude % 10000;
  // Trailing zeros of the fraction are dropped. 15000 gives "1.5", -12345 gives "-1.2345", and
  // 20000 gives "2" with no point.
  if (frac != 0) {
    char digits[8];
    std::snprintf(digits, sizeof(digits), "%04llu", static_cast<unsigned long long>(frac));
    std::string f = digits;
    while (!f.empty() && f.back() == '0') f.pop_back();
    text += "." + f;
  }
  return negative ? "-" + text : text;
}

std::string FormatDate(int32_t day_number) {
  int y = 0, m = 0, d = 0;
  // A stored day number far outside the calendar must not overflow on the
  // way: it shows as the empty date.
  const int64_t days = static_cast<int64_t>(day_number) - kDayOfOrigin;
  // INT32_MIN lies outside the calendar, so DecodeDays leaves 0/0/0 and the text is "0000-00-00".
  DecodeDays(days < INT32_MIN || days > INT32_MAX ? INT32_MIN : static_cast<int32_t>(days), y, m, d);
  char buf[16];
  std::snprintf(buf, sizeof(buf), "%04d-%02d-%02d", y, m, d);
  return buf;
}

std::string FormatTime(int64_t ms) {
  char buf[16];
  // Hours are not wrapped at 24, so a count of a day or more prints hours above 23.
  std::snprintf(buf, sizeof(buf), "%02d:%02d:%02d", static_cast<int>(ms / 3600000),
                static_cast<int>(ms / 60000 % 60), static_cast<int>(ms / 1000 % 60));
  return buf;
}

// HH:MM:SS, as FormatTime writes it, with optional milliseconds (.mmm).
bool ParseTime(const std::string& text, int64_t& ms) {
  const std::string t = TrimSpaces(text);
  int h = 0, m = 0, sec = 0, milli = 0;
  char tail = 0;
  // The trailing %c catches any extra character: sscanf then returns one more than expected and
  // the text is refused. "12:30:05" and "12:30:05.250" pass.
  const bool ok = (t.size() == 8 && std::sscanf(t.c_str(), "%2d:%2d:%2d%c", &h, &m, &sec, &tail) == 3) ||
                  (t.size() == 12 && t[8] == '.' &&
                   std::sscanf(t.c_str(), "%2d:%2d:%2d.%3d%c", &h, &m, &sec, &milli, &tail) == 4);
  // %3d caps the milliseconds at 999, so only the lower bound needs checking.
  if (!ok || h < 0 || h > 23 || m < 0 || m > 59 || sec < 0 || sec > 59 || milli < 0) return false;
  // "01:02:03.004" gives ((1*60+2)*60+3)*1000+4 = 3723004.
  ms = ((h * 60LL + m) * 60 + sec) * 1000 + milli;
  return true;
}

// YYYY-MM-DD, YYYYMMDD or DD/MM/YYYY, as a day number from 1 January 1.
bool ParseDate(const std::string& text, int32_t& day_number) {
  const std::string t = TrimSpaces(text);
  int y = 0, m = 0, d = 0;
  char tail = 0;
  // The three forms are told apart by length and separators: 10 characters with "-", 8 digits, or
  // 10 characters with "/" in day-first order.
  bool ok = (t.size() == 10 && std::sscanf(t.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) == 3) ||
            (t.size() == 8 && std::sscanf(t.c_str(), "%4d%2d%2d%c", &y, &m, &d, &tail) == 3) ||
            (t.size() == 10 && std::sscanf(t.c_str(), "%2d/%2d/%4d%c", &d, &m, &y, &tail) == 3);
  // Day up to 31 is only a coarse check; TryEncodeDays refuses days past the month's end, such as
  // 30 February.
  if (!ok || y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > 31) return false;
  int32_t days = 0;
  if (!TryEncodeDays(static_cast<uint16_t>(y), static_cast<uint16_t>(m), static_cast<uint16_t>(d), days))
    return false;
  // Shifts from the 1899-based count to the stored count from 1 January 1.
  day_number = days + kDayOfOrigin;
  return true;
}

}  // namespace

TField::TField(TDataSet& dataset, std::string name, TFieldType type, int32_t size, TFieldKind kind)
    : dataset_(dataset), name_(std::move(name)), type_(type), size_(size), kind_(kind) {}

int32_t TField::DataSize() const {
  switch (type_) {
    // Text buffers get one byte more for the terminating zero, which the readers rely on when they
    // build std::string from the buffer.
    case ftString: case ftFixedChar: return size_ + 1;
    case ftSmallint: case ftWord: case ftBoolean: return 2;
    case ftInteger: case ftAutoInc: case ftDate: case ftTime: return 4;
    case ftLargeint: case ftFloat: case ftCurrency: case ftDateTime: return 8;
    case ftBCD: return 34;
    case ftWideString: return 4 + 2 * size_ + 2;
    default: return size_;
  }
}

// Reads the value into the field's scratch buffer, which is sized once, so
// that reading a field in a loop allocates nothing.
const uint8_t* TField::ReadBuffer(bool& has_value) const {
  // One spare byte past DataSize stays zero, so even a buffer the value fills completely ends in
  // zero.
  const size_t size = static_cast<size_t>(DataSize()) + 1;
  // The buffer is reallocated only when its size changes, which happens on the first read.
  if (scratch_.size() != size) scratch_.assign(size, 0);
  scratch_[size - 1] = 0;
  // has_value is false when the field is NULL; the buffer then still holds the reset terminator.
  has_value = dataset_.GetFieldData(const_cast<TField&>(*this), scratch_.data());
  return scratch_.data();
}

bool TField::GetData(void* buffer) const { return dataset_.GetFieldData(const_cast<TField&>(*this), buffer); }

void TField::SetData(const void* buffer) {
  const TDataSetState state = dataset_.State();
  // Calculated fields may also be written while the dataset computes them (dsCalcFields); every
  // other state throws.
  const bool writable = state == dsEdit || state == dsInsert || state == dsSetKey ||
                        state == dsFilter || state == dsNewValue ||
                        (kind_ == fkCalculated && state == dsCalcFields);
  if (!writable) throw EQxDBFError("Dataset not in edit or insert mode");
  dataset_.SetFieldData(*this, buffer);
}

// No buffer is passed, so only the presence flag of GetFieldData is used.
bool TField::IsNull() const { return !dataset_.GetFieldData(const_cast<TField&>(*this), nullptr); }

void TField::Clear() { SetData(nullptr); }

// Always throws, which lets callers end a case without a return.
void TField::ConversionError(const std::string& text, const char* what) const {
  throw EQxDBFBadArgument("'" + text + "' is not a valid " + what + " value for field '" + name_ + "'");
}

// ---- reading ----------------------------------------------------------------

std::string TField::AsString() const {
  // A number the integer form cannot hold is shown as it is stored.
  if (std::string unheld; IsInteger() && dataset_.GetUnheldNumberText(const_cast<TField&>(*this), unheld))
    return unheld;
  bool has = false;
  const uint8_t* buf = ReadBuffer(has);
  if (!has) return {};
  const uint8_t* p = buf;
  switch (type_) {
    case ftString: case ftFixedChar:
      // Reading passes false to Translate, while SetAsString passes true when storing.
      return dataset_.Translate(std::string(reinterpret_cast<const char*>(p)), false);
    case ftBoolean: return AsBoolean() ? "T" : "F";
    case ftFloat: return FormatDouble(AsFloat());
    case ftCurrency: return FormatMoney(AsCurrency());
    case ftDate: {
      int32_t day = 0;
      std::memcpy(&day, p, 4);
      return FormatDate(day);
    }
    case ftTime: {
      int32_t ms = 0;
      std::memcpy(&ms, p, 4);
      return FormatTime(ms);
    }
    case ftDateTime: {
      double v = 0;
      std::memcpy(&v, p, 8);
      // Date-time fields hold milliseconds on the 1-January-1 day count. A value on a whole day
      // prints the date alone; otherwise a space and hh:mm:ss follow.
      const auto total = static_cast<int64_t>(std::llround(v));
      const auto day = static_cast<int32_t>(total / 86400000);
      const int64_t ms = total % 86400000;
      return ms == 0 ? FormatDate(day) : FormatDate(day) + " " + FormatTime(ms);
    }
    case ftSmallint: case ftWord: case ftInteger: case ftAutoInc: case ftLargeint:
      return std::to_string(AsLargeInt());
    case ftVarBytes: {
      // The first two bytes give the length in little-endian order. The length is capped at
      // DataSize()-2, so it never reaches past the field's bytes.
      const size_t length = std::min<size_t>(DecodeLE16(p), static_cast<size_t>(std::max(DataSize() - 2, 0)));
      return std::string(reinterpret_cast<const char*>(p + 2), length);
    }
    default:
      return std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(DataSize()));
  }
}

int64_t TField::AsLargeInt() const {
  bool has = false;
  const uint8_t* buf = ReadBuffer(has);
  if (!has) return 0;
  const uint8_t* p = buf;
  switch (type_) {
    case ftSmallint: { int16_t v; std::memcpy(&v, p, 2); return v; }
    case ftWord: { uint16_t v; std::memcpy(&v, p, 2); return v; }
    // Any nonzero stored value reads as 1.
    case ftBoolean: { int16_t v; std::memcpy(&v, p, 2); return v != 0; }
    case ftInteger: case ftAutoInc: case ftDate: case ftTime: { int32_t v; std::memcpy(&v, p, 4); return v; }
    case ftLargeint: { int64_t v; std::memcpy(&v, p, 8); return v; }
    case ftFloat: case ftCurrency: case ftDateTime: {
      double v; std::memcpy(&v, p, 8);
      // Rounds to nearest. Date-time fields give their stored millisecond count, not days since
      // 1899.
      return static_cast<int64_t>(std::llround(v));
    }
    case ftString: case ftFixedChar: {
      int64_t v = 0;
      // The buffer's terminating zero ends the text.
      std::string text = reinterpret_cast<const char*>(p);
      if (!ParseInt64(text, v)) ConversionError(TrimSpaces(text), "integer");
      return v;
    }
    default: ConversionError(name_, "integer");
  }
}

int32_t TField::AsInteger() const {
  const int64_t v = AsLargeInt();
  // Values outside int32, such as a large ftLargeint, throw instead of wrapping.
  if (v < INT32_MIN || v > INT32_MAX) ConversionError(std::to_string(v), "32-bit integer");
  return static_cast<int32_t>(v);
}

double TField::AsFloat() const {
  // The number as stored when the integer form cannot hold it.
  if (std::string unheld; IsInteger() && dataset_.GetUnheldNumberText(const_cast<TField&>(*this), unheld)) {
    double v = 0;
    // Text that does not parse falls through to the stored value.
    if (ParseDecimalText(unheld.data(), unheld.size(), v)) return v;
  }
  bool has = false;
  const uint8_t* buf = ReadBuffer(has);
  if (!has) return 0;
  const uint8_t* p = buf;
  switch (type_) {
    case ftFloat: case ftCurrency: { double v; std::memcpy(&v, p, 8); return v; }
    // Date and time types go through AsDateTime, so the float is days since 1899.
    case ftDateTime: case ftDate: case ftTime: return AsDateTime();
    case ftString: case ftFixedChar: {
      double v = 0;
      std::string text = reinterpret_cast<const char*>(p);
      if (!ParseDouble(text, v)) ConversionError(TrimSpaces(text), "floating point");
      return v;
    }
    default: return static_cast<double>(AsLargeInt());
  }
}

int64_t TField::AsCurrency() const {
  // For text fields, NULL or blank text gives 0; only non-blank text that is not money throws.
  if (IsText()) {
    bool has = false;
    const uint8_t* buf = ReadBuffer(has);
    std::string text = reinterpret_cast<const char*>(buf);
    int64_t v = 0;
    if (has && !TrimSpaces(text).empty() && !ParseMoney(text, v)) ConversionError(TrimSpaces(text), "money");
    return v;
  }
  // Other types go through AsFloat: 1.5 becomes 15000.
  return std::llround(AsFloat() * 10000.0);
}

double TField::AsDateTime() const {
  bool has = false;
  const uint8_t* buf = ReadBuffer(has);
  if (!has) return 0;
  const uint8_t* p = buf;
  switch (type_) {
    // Stored day numbers count from 1 January 1, so subtracting kDayOfOrigin gives days since
    // 1899.
    case ftDate: { int32_t v; std::memcpy(&v, p, 4); return static_cast<double>(v) - kDayOfOrigin; }
    // A time alone is just a fraction of a day: 43200000 ms gives 0.5.
    case ftTime: { int32_t v; std::memcpy(&v, p, 4); return v / kMsPerDay; }
    case ftDateTime: { double v; std::memcpy(&v, p, 8); return v / kMsPerDay - kDayOfOrigin; }
    case ftString: case ftFixedChar: {
      int32_t day = 0;
      std::string text = reinterpret_cast<const char*>(p);
      if (!ParseDate(text, day)) ConversionError(TrimSpaces(text), "date");
      // Text dates carry no time, so the result is whole days.
      return day - kDayOfOrigin;
    }
    default: ConversionError(name_, "date");
  }
}

bool TField::AsBoolean() const {
  bool has = false;
  const uint8_t* buf = ReadBuffer(has);
  if (!has) return false;
  if (type_ == ftBoolean) {
    int16_t v;
    std::memcpy(&v, buf, 2);
    return v != 0;
  }
  if (IsText()) {
    const std::string t = TrimSpaces(reinterpret_cast<const char*>(buf));
    // Only the single letters T/t/Y/y and F/f/N/n are accepted; anything else throws.
    if (t == "T" || t == "t" || t == "Y" || t == "y") return true;
    if (t == "F" || t == "f" || t == "N" || t == "n") return false;
    ConversionError(t, "Boolean");
  }
  // Other types are true when their integer form is nonzero.
  return AsLargeInt() != 0;
}

// ---- writing ----------------------------------------------------------------

void TField::SetAsString(const std::string& value) {
  if (IsText()) {
    const size_t width = static_cast<size_t>(size_);
    std::string translated;
    std::string_view text(value);
    if (dataset_.TranslatesText()) {
      // Only the first `width` bytes are translated. Without translation the value is cut by the
      // copy below.
      translated = dataset_.Translate(value.substr(0, width), true);
      text = translated;
    }
    // Field texts are short: the zero-filled buffer lives on the stack
    // unless the field is unusually wide.
    const size_t size = static_cast<size_t>(DataSize()) + 1;
    char small[256];
    std::vector<char> large;
    char* buf = small;
    if (size > sizeof small) {
      large.resize(size);
      buf = large.data();
    }
    // Zero fill gives the terminator and pads shorter text with zeros.
    std::memset(buf, 0, size);
    std::memcpy(buf, text.data(), std::min(text.size(), width));
    SetData(buf);
    return;
  }
  if (type_ == ftVarBytes) {
    // The bytes as given, cut to the field's width.
    const size_t capacity = static_cast<size_t>(std::max(DataSize() - 2, 0));
    const size_t length = std::min(value.size(), capacity);
    std::vector<uint8_t> buf(capacity + 2, 0);
    // A two-byte length leads the bytes, and the unused tail stays zero. "abc" in a 10-byte field
    // stores length 3.
    EncodeLE16(buf.data(), static_cast<uint16_t>(length));
    std::memcpy(buf.data() + 2, value.data(), length);
    SetData(buf.data());
    return;
  }
  // For non-text types blank text means no value, so the field becomes NULL instead of failing to
  // parse.
  if (TrimSpaces(value).empty()) {
    Clear();
    return;
  }
  switch (type_) {
    case ftBoolean: {
      const std::string t = TrimSpaces(value);
      // Writing accepts "1"/"0" and "True"/"False" as well, which AsBoolean does not read back
      // from text.
      if (t == "T" || t == "t" || t == "Y" || t == "y" || t == "1" || t == "True" || t == "true")
        SetAsBoolean(true);
      else if (t == "F" || t == "f" || t == "N" || t == "n" || t == "0" || t == "False" || t == "false")
        SetAsBoolean(false);
      else
        ConversionError(t, "Boolean");
      return;
    }
    case ftDate: {
      int32_t day = 0;
      if (!ParseDate(value, day)) ConversionError(TrimSpaces(value), "date");
      // Passes days since 1899; SetAsDateTime adds kDayOfOrigin back for storage.
      SetAsDateTime(day - kDayOfOrigin);
      return;
    }
    case ftDateTime: {
      // A date, or a date and a time as AsString writes them.
      const std::string t = TrimSpaces(value);
      // Date and time may be split by a space or "T". With no split, substr takes the whole text
      // as a date and the time is 0.
      const size_t gap = t.find_first_of(" T");
      int32_t day = 0;
      int64_t ms = 0;
      if (!ParseDate(t.substr(0, gap), day) ||
          (gap != std::string::npos && !ParseTime(t.substr(gap + 1), ms)))
        ConversionError(t, "date-time");
      // Milliseconds on the 1-January-1 day count, the form AsDateTime divides back.
      const double stored = static_cast<double>(day) * kMsPerDay + static_cast<double>(ms);
      SetData(&stored);
      return;
    }
    case ftTime: {
      int64_t ms = 0;
      if (!ParseTime(value, ms)) ConversionError(TrimSpaces(value), "time");
      // ParseTime allows at most 23:59:59.999, which fits int32.
      const auto stored = static_cast<int32_t>(ms);
      SetData(&stored);
      return;
    }
    case ftCurrency: {
      int64_t money = 0;
      if (!ParseMoney(value, money)) ConversionError(TrimSpaces(value), "money");
      SetAsCurrency(money);
      return;
    }
    default:
      // Integer and float types parse the text as a number.
      SetAsNumberText(value);
  }
}

void TField::SetAsNumberText(const std::string& value) {
  if (type_ == ftFloat) {
    double v = 0;
    // Float fields accept a decimal text. Other types take an integer only, so "1.5" is refused
    // there.
    if (!ParseDouble(value, v)) ConversionError(TrimSpaces(value), "floating point");
    SetAsFloat(v);
    return;
  }
  int64_t v = 0;
  if (!ParseInt64(value, v)) ConversionError(TrimSpaces(value), "integer");
  SetAsLargeInt(v);
}

void TField::SetAsLargeInt(int64_t value) {
  uint8_t buf[8] = {};
  switch (type_) {
    case ftSmallint: case ftWord: case ftBoolean: {
      // Word fields take 0..65535; smallint and Boolean fields take -32768..32767.
      if (value < (type_ == ftWord ? 0 : INT16_MIN) || value > (type_ == ftWord ? UINT16_MAX : INT16_MAX))
        ConversionError(std::to_string(value), "16-bit integer");
      // The cast to uint16_t keeps the two's-complement bits of a negative smallint.
      const auto v = static_cast<uint16_t>(value);
      std::memcpy(buf, &v, 2);
      break;
    }
    case ftInteger: case ftAutoInc: case ftDate: case ftTime: {
      if (value < INT32_MIN || value > INT32_MAX) ConversionError(std::to_string(value), "32-bit integer");
      const auto v = static_cast<int32_t>(value);
      std::memcpy(buf, &v, 4);
      break;
    }
    case ftLargeint: std::memcpy(buf, &value, 8); break;
    // Float-stored types take the value through SetAsFloat, and text fields take its decimal text.
    case ftFloat: case ftCurrency: case ftDateTime: SetAsFloat(static_cast<double>(value)); return;
    case ftString: case ftFixedChar: SetAsString(std::to_string(value)); return;
    default: ConversionError(std::to_string(value), "field");
  }
  // Reached only by the cases that filled buf.
  SetData(buf);
}

void TField::SetAsInteger(int32_t value) { SetAsLargeInt(value); }

void TField::SetAsFloat(double value) {
  switch (type_) {
    // Currency fields hold the money as a double in whole units, the form AsFloat reads directly.
    case ftFloat: case ftCurrency: SetData(&value); return;
    // Date types take the value as days since 1899.
    case ftDate: case ftDateTime: case ftTime: SetAsDateTime(value); return;
    case ftString: case ftFixedChar: SetAsString(FormatDouble(value)); return;
    default:
      // NaN and infinity have no integer form and throw.
      if (!std::isfinite(value)) ConversionError(FormatDouble(value), "integer");
      // Rounds half away from zero, so 2.5 stores 3; the integer setter then checks the type's
      // range.
      SetAsLargeInt(std::llround(value));
  }
}

void TField::SetAsCurrency(int64_t ten_thousandths) {
  if (IsText()) {
    SetAsString(FormatMoney(ten_thousandths));
    return;
  }
  // 15000 ten-thousandths store as 1.5.
  SetAsFloat(static_cast<double>(ten_thousandths) / 10000.0);
}

void TField::SetAsDateTime(double value) {
  switch (type_) {
    case ftDate: {
      // Only the day is kept, rounded down, so the time is dropped.
      const auto day = static_cast<int32_t>(std::floor(value)) + kDayOfOrigin;
      SetData(&day);
      return;
    }
    case ftTime: {
      // Only the fraction is kept: 1.75 gives 0.75, which is 64800000 ms (18:00).
      const double frac = value - std::floor(value);
      const auto ms = static_cast<int32_t>(std::llround(frac * kMsPerDay));
      SetData(&ms);
      return;
    }
    case ftDateTime: {
      // Shifts to the 1-January-1 count and rounds to whole milliseconds, the form AsString splits
      // back into date and time.
      const double v = std::round((value + kDayOfOrigin) * kMsPerDay);
      SetData(&v);
      return;
    }
    case ftString: case ftFixedChar: {
      // Text fields get only the date, as FormatDate writes it.
      SetAsString(FormatDate(static_cast<int32_t>(std::floor(value)) + kDayOfOrigin));
      return;
    }
    default: SetAsFloat(value);
  }
}

void TField::SetAsBoolean(bool value) {
  if (type_ == ftBoolean) {
    const int16_t v = value ? 1 : 0;
    SetData(&v);
  } else if (IsText()) {
    // Text fields store "T" or "F", which AsBoolean reads back.
    SetAsString(value ? "T" : "F");
  } else {
    SetAsLargeInt(value ? 1 : 0);
  }
}

}  // namespace qxdbf
