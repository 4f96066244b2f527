// The ASCII case rules every layer folds letters by: only the letters a to z
// and A to Z change; every other byte (a national letter of any code page, a
// digit, a control byte) keeps its value, whatever the program's locale.
// Code-page rules (code_page.h, the Latin-1 text of the database link) build
// on these for the bytes above 127.
#pragma once

#include <string>
#include <string_view>

namespace qxdbf {

// Without a branch, so that a loop over a whole text vectorises.
constexpr char AsciiUpper(char c) {
  const auto u = static_cast<unsigned char>(c);
  return static_cast<char>(u - ((static_cast<unsigned char>(u - 'a') < 26) << 5));
}
constexpr unsigned char AsciiUpper(unsigned char c) {
  return static_cast<unsigned char>(c - ((static_cast<unsigned char>(c - 'a') < 26) << 5));
}

constexpr char AsciiLower(char c) {
  const auto u = static_cast<unsigned char>(c);
  return static_cast<char>(u + ((static_cast<unsigned char>(u - 'A') < 26) << 5));
}

inline void AsciiUpperInPlace(std::string& text) {
  for (char& c : text) c = AsciiUpper(c);
}

inline void AsciiLowerInPlace(std::string& text) {
  for (char& c : text) c = AsciiLower(c);
}

// Whether `a` and `b` are the same text but for the case of ASCII letters.
inline bool SameAsciiText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  return true;
}

}  // namespace qxdbf
