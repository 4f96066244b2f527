/*
 * Converts dates, money amounts and digit strings into digit texts, raising EConvertError when the
 * input is not made of digits.
 */
#include "bridge/digit_layouts.h"

#include <cstdint>

#include "bridge/convert_error.h"
#include "bridge/funcoes.h"
#include "dbf/text_functions.h"

namespace veltrix {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view TrimSpaces(std::string_view s) { return qxdbf::Trim(s, qxdbf::Blanks::kSpace); }

// The value of a text of decimal digits (blanks around allowed) when it has
// between 1 and `max_digits` of them; false otherwise.
bool ReadDigits(std::string_view s, size_t max_digits, int& value) {
  s = TrimSpaces(s);
  if (s.empty() || s.size() > max_digits) return false;
  value = 0;
  for (char c : s) {
    if (!IsDigit(c)) return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

[[noreturn]] void NotADate(std::string_view d) {
  throw EConvertError("'" + std::string(d) + "' is not a valid date");
}

}  // namespace

std::string formataData(std::string_view d) {
  const size_t first = d.find('/');
  const size_t last = d.rfind('/');
  // At least two slashes are needed: the first ends the day and the last starts the year, so
  // "05/03/14" gives first=2 and last=5.
  if (first == std::string_view::npos || first == last) NotADate(d);

  int day = 0, month = 0;
  if (!ReadDigits(d.substr(0, first), 2, day) || day < 1 || day > 31) NotADate(d);
  if (!ReadDigits(d.substr(first + 1, last - first - 1), 2, month) || month < 1 || month > 12) NotADate(d);

  const std::string_view year = TrimSpaces(d.substr(last + 1));
  if (year.size() < 2) NotADate(d);
  for (char c : year) {
    if (!IsDigit(c)) NotADate(d);
  }
  // Only the year's last two digits are kept, followed by month and day, so "5/3/2014" gives year
  // "14" first; a one-digit year is refused.
  return std::string(year.substr(year.size() - 2)) + zeroEsquerda(month, 2) + zeroEsquerda(day, 2);
}

std::string valorDigitos(int n, Money v) {
  // Integer division drops two of the four places, so 12.3456 gives 1234 and -12.3456 gives -1234.
  const int64_t cents = v.TenThousandths() / 100;  // toward zero
  // The sign is dropped; negating as unsigned avoids overflow on the most negative value.
  const uint64_t magnitude = cents < 0 ? 0 - static_cast<uint64_t>(cents) : static_cast<uint64_t>(cents);
  return zeroEsquerdaTexto(std::to_string(magnitude), n);
}

std::string compactaPares(std::string_view s) {
  std::string digits;
  // An odd count gets a leading zero so the digits pair up: "123" becomes "0123", packed as 1 and
  // 23.
  if (s.size() % 2 != 0) digits.push_back('0');
  digits.append(s);
  std::string packed;
  packed.reserve(digits.size() / 2);
  for (size_t k = 0; k < digits.size(); k += 2) {
    const char hi = digits[k];
    const char lo = digits[k + 1];
    if (!IsDigit(hi) || !IsDigit(lo)) {
      throw EConvertError("'" + digits.substr(k, 2) + "' is not a valid integer value");
    }
    // Each pair becomes one char of value pair+48, so "07" gives '7' and "99" gives 147.
    packed.push_back(static_cast<char>((hi - '0') * 10 + (lo - '0') + 48));
  }
  return packed;
}

}  // namespace veltrix
