/*
 * Applies TRANSFORM pictures. ParsePicture splits a picture into the "@!" flag and a template.
 * TransformText lays a text into the template from the left, and TransformNumber lays a number
 * from the right. Each raises the case of the whole result last when the flag is set.
 */
#include "expr/transform_picture.h"

#include <cstring>

#include "dbf/ascii.h"
#include "dbf/errors.h"
#include "expr/function_args.h"
#include "expr/value.h"

namespace qxexpr {

namespace {

// strchr also finds the string's terminating zero, so a zero character has to be excluded by hand.
bool TakesCharacter(char t) { return std::strchr("9#XANLY!", t) != nullptr && t != '\0'; }
bool TakesDigit(char t) { return t == '9' || t == '#'; }

}  // namespace

Picture ParsePicture(const std::string& picture) {
  Picture p;
  if (picture.empty() || picture[0] != '@') {
    p.layout = picture;
    return p;
  }
  const size_t blank = picture.find(' ');
  // The function letters run from after "@" to the first blank: "@! 999" gives "!" and the layout
  // "999", while "@!" alone leaves the layout empty.
  const std::string functions = picture.substr(1, blank == std::string::npos ? std::string::npos : blank - 1);
  for (char f : functions) {
    if (f == '!') p.upper = true;
    else throw qxdbf::EQxDBFBadArgument("TRANSFORM picture function '@" + std::string(1, f) + "' is not supported");
  }
  if (blank != std::string::npos) p.layout = picture.substr(blank + 1);
  return p;
}

std::string TransformText(const std::string& text, const Picture& picture) {
  std::string out;
  if (picture.layout.empty()) {
    out = text;
  } else {
    size_t next = 0;
    for (char t : picture.layout) {
      if (!TakesCharacter(t)) {
        out += t;
        continue;
      }
      const char c = next < text.size() ? text[next++] : ' ';
      out += t == '!' ? qxdbf::AsciiUpper(c) : c;
    }
  }
  // Upper-casing the whole result also raises letters that the template inserted as written.
  if (picture.upper) qxdbf::AsciiUpperInPlace(out);
  return out;
}

std::string TransformNumber(double x, int width, int decimals, const Picture& picture) {
  std::string out;
  if (picture.layout.empty()) {
    FormatStr(x, width > 0 ? width : 10, decimals, out);
    return out;
  }
  const std::string& layout = picture.layout;
  const size_t point = layout.find('.');
  int digits = 0, after = 0;
  // Counts the digit places and those right of the template's point: "999.99" gives 5 and 2, so
  // STR is asked for width 6 with 2 decimals.
  for (size_t i = 0; i < layout.size(); ++i) {
    if (!TakesDigit(layout[i])) continue;
    ++digits;
    if (point != std::string::npos && i > point) ++after;
  }
  // The number as STR writes it, one digit place per "9" (and its point).
  std::string number;
  FormatStr(x, digits + (after > 0 ? 1 : 0), after, number);
  if (number.find('*') != std::string::npos) {
    out.assign(layout.size(), '*');
    return out;
  }
  out.assign(layout.size(), ' ');
  int from = static_cast<int>(number.size()) - 1;
  // Fills from the right. The number text "1234.50" in "9,999.99" skips its own point, writes the
  // template's and yields "1,234.50". Digit places left over after the number runs out become
  // blanks.
  for (int i = static_cast<int>(layout.size()) - 1; i >= 0; --i) {
    const char t = layout[static_cast<size_t>(i)];
    if (from >= 0 && number[static_cast<size_t>(from)] == '.') --from;
    if (TakesDigit(t)) {
      out[static_cast<size_t>(i)] = from >= 0 ? number[static_cast<size_t>(from--)] : ' ';
    } else if (t == '.') {
      out[static_cast<size_t>(i)] = '.';
    } else if (t == ',') {
      // A separator only where digits stand on its left.
      const bool digit_left = from >= 0 && number[static_cast<size_t>(from)] != ' ' &&
                              number[static_cast<size_t>(from)] != '-';
      out[static_cast<size_t>(i)] = digit_left ? ',' : ' ';
    } else {
      out[static_cast<size_t>(i)] = t;
    }
  }
  if (picture.upper) qxdbf::AsciiUpperInPlace(out);
  return out;
}

}  // namespace qxexpr
