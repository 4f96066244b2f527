/*
 * Implements the pre-write checks on decimal numbers and dates as plain string work, with no
 * floating point involved. CheckedDecimals splits the value into sign, whole part and fraction,
 * and rounds by adding one to the digit string with Increment. CheckedDate walks the format
 * pattern against the value, then checks the month and day with DaysIn. Each function answers the
 * text to store or raises EQxDBFBadArgument, calling `what` only to build that message.
 */
#include "cli/value_checks.h"

#include <cctype>

#include "dbf/errors.h"

namespace qxdbf_cli {

namespace {

// True for the empty string, which lets "5." and ".5" through as decimal numbers.
bool AllDigits(const std::string& text) {
  for (const char c : text)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// Adds one to the last digit of `digits`, carrying leftwards; answers
// whether a carry fell off the front.
bool Increment(std::string& digits) {
  // "1299" becomes "1300" and answers false; "999" becomes "000" and answers true, and the caller
  // puts a 1 in front.
  for (size_t i = digits.size(); i-- > 0;) {
    if (digits[i] != '9') {
      ++digits[i];
      return false;
    }
    digits[i] = '0';
  }
  return true;
}

// Gregorian rule: 1900 is not a leap year, 2000 is.
bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysIn(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // month must be 1 to 12; CheckedDate tests that before calling.
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

}  // namespace

std::string CheckedDecimals(const std::string& value, int decimals, bool round, const FieldWords& what) {
  const size_t sign = !value.empty() && (value[0] == '-' || value[0] == '+') ? 1 : 0;
  const size_t point = value.find('.');
  // With no point there are no decimals to check.
  if (point == std::string::npos) return value;
  std::string whole = value.substr(sign, point - sign), fraction = value.substr(point + 1);
  // Text such as "12.3.4" (fraction "3.4") or a lone "." is answered unchanged.
  if (!AllDigits(whole) || !AllDigits(fraction) || (whole.empty() && fraction.empty())) return value;
  if (static_cast<int>(fraction.size()) <= decimals) return value;
  if (!round)
    throw qxdbf::EQxDBFBadArgument("the value \"" + value + "\" of " + what() + " has more decimals than its " +
                                   std::to_string(decimals) + " (--round rounds it)");
  // Only the first dropped digit is looked at, and the sign is set aside, so rounding is half away
  // from zero. "-2.345" with 2 decimals keeps "34", sees '5', and becomes "-2.35".
  const bool up = fraction[static_cast<size_t>(decimals)] >= '5';
  fraction.resize(static_cast<size_t>(decimals));
  // A bare ".96" gets a whole part of 0 so a carry has somewhere to land: with 1 decimal it
  // becomes "1.0".
  if (whole.empty()) whole = "0";
  std::string digits = whole + fraction;
  // A carry off the front adds a digit: "9.99" with 1 decimal gives "99", which becomes "00" with
  // a carry, then "100", so the result is "10.0".
  if (up && Increment(digits)) digits.insert(digits.begin(), '1');
  const size_t whole_size = digits.size() - fraction.size();
  std::string out = value.substr(0, sign) + digits.substr(0, whole_size);
  // With 0 decimals no point is written: "7.5" gives "8".
  if (decimals > 0) out += "." + digits.substr(whole_size);
  return out;
}

std::string CheckedDate(const std::string& value, const std::string& format, const FieldWords& what) {
  if (value.empty()) return value;
  const std::string pattern = format.empty() ? "YYYY-MM-DD" : format;
  std::string year, month, day;
  size_t at = 0;
  bool fits = true;
  for (size_t p = 0; fits && p < pattern.size();) {
    // At each position YYYY is tried before MM and DD. Any other pattern character must equal the
    // value's character there. A value that runs short makes substr shorter than the width, which
    // fails the size check.
    std::string* part = pattern.compare(p, 4, "YYYY") == 0 ? &year
                        : pattern.compare(p, 2, "MM") == 0 ? &month
                        : pattern.compare(p, 2, "DD") == 0 ? &day
                                                           : nullptr;
    if (part == nullptr) {
      fits = at < value.size() && value[at] == pattern[p];
      ++at;
      ++p;
      continue;
    }
    const size_t width = part == &year ? 4 : 2;
    *part = value.substr(at, width);
    fits = part->size() == width && AllDigits(*part);
    at += width;
    p += width;
  }
  // The whole value must be used up, and every part must be present, so a format without YYYY,
  // such as "DD/MM", refuses every value.
  fits = fits && at == value.size() && !year.empty() && !month.empty() && !day.empty();
  if (!fits)
    throw qxdbf::EQxDBFBadArgument("the value \"" + value + "\" of " + what() + " is no date " + pattern +
                                   (format.empty() ? " (--date-format takes others, such as DD/MM/YYYY)" : ""));
  const int y = std::stoi(year), m = std::stoi(month), d = std::stoi(day);
  // Through DD/MM/YYYY, "29/02/2023" asks for day 29 of a 28-day February and is refused;
  // "29/02/2024" passes.
  if (m < 1 || m > 12 || d < 1 || d > DaysIn(y, m))
    throw qxdbf::EQxDBFBadArgument("the value \"" + value + "\" of " + what() + " is a day that does not exist");
  // The digit text is reused as read, so the year keeps its four digits and any leading zeros.
  return year + "-" + month + "-" + day;
}

}  // namespace qxdbf_cli
