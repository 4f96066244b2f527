// The values expressions compute: a small tagged value (the expression
// language's variant) and the conversions and ordering the operators use.
//
// A Value is reused as the result slot of one tree node, so that evaluating
// a compiled expression record after record allocates nothing once its
// texts have reached their lengths.
#pragma once

#include <cstdint>
#include <string>

namespace qxexpr {

// Longest text an expression may hold or build (a literal, a function's
// result): beyond it an expression is an error, not an allocation of
// whatever size a text asked for.
constexpr int kMaxTextLength = 65535;

enum class ValueType : uint8_t {
  kNull,
  kBoolean,
  kInteger,   // 32-bit and smaller integers
  kLargeInt,  // 64-bit integer
  kFloat,
  kCurrency,  // money, held as its float value
  kDate,      // whole days since 30 December 1899
  kTime,      // fraction of a day
  kDateTime,  // days since 30 December 1899 with the time as fraction
  kString,
  kBytes,     // byte, memo and blob values: never compared
};

struct Value {
  ValueType type = ValueType::kNull;
  bool boolean = false;
  int64_t integer = 0;  // kInteger, kLargeInt
  double number = 0;    // kFloat, kCurrency and the date kinds
  std::string text;     // kString, kBytes
  // Shape of a number's key text: characters and decimals.
  int width = 0;
  int decimals = 0;

  bool IsNull() const { return type == ValueType::kNull; }
  bool IsNumeric() const {
    return type == ValueType::kInteger || type == ValueType::kLargeInt ||
           type == ValueType::kFloat || type == ValueType::kCurrency;
  }
  bool IsDateKind() const {
    return type == ValueType::kDate || type == ValueType::kTime || type == ValueType::kDateTime;
  }
  bool IsText() const { return type == ValueType::kString || type == ValueType::kBytes; }

  // A null holds no text: functions that read a text argument's bytes see
  // an empty one, never the text of the record evaluated before.
  void SetNull() {
    type = ValueType::kNull;
    text.clear();
  }
  void SetBoolean(bool b) {
    type = ValueType::kBoolean;
    boolean = b;
  }
  void SetFloat(double d) {
    type = ValueType::kFloat;
    number = d;
  }
  void SetInteger(int64_t i) {
    type = ValueType::kInteger;
    integer = i;
  }
  void SetDateKind(ValueType kind, double d) {
    type = kind;
    number = d;
  }
  // Only the text's bytes are copied: its capacity is kept for reuse.
  void SetString(const char* data, size_t size) {
    type = ValueType::kString;
    text.assign(data, size);
  }
  void SetString(const std::string& s) { SetString(s.data(), s.size()); }
};

// The value as a double: numbers, the date kinds (their day count) and
// Booleans (1 or 0); a text is read as a number (VAL's rule); null is 0.
double AsDouble(const Value& v);

// Ordering of two values, -1, 0 or 1: numbers and dates by magnitude,
// texts bytewise (a shorter text that is a prefix comes first), Booleans
// false before true; null comes before everything else and equals null. A
// text against a number or date is read as a number.
int CompareValues(const Value& a, const Value& b);

// Upper case of the expression language's ANSIUPPER (the code page's
// letters), in place, and ANSILOWER. UPPER and LOWER fold only "a" to "z"
// (dbf/ascii.h).
void AnsiUpperInPlace(std::string& text);
void AnsiLowerInPlace(std::string& text);

// The date a text names: DD/MM/YYYY (the shops' short date format),
// YYYY-MM-DD or YYYYMMDD. False when it names none.
bool ParseDateText(const std::string& text, double& serial_day);

// The text of a value for PADR, PADL and PADC: numbers with the value's
// width and decimals, trimmed; dates as DD/MM/YYYY (with hh:mm:ss when
// there is a time); Booleans T or F; null as `null_size` blanks.
void ValueToText(const Value& v, int null_size, std::string& out);

}  // namespace qxexpr
