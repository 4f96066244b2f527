// TRANSFORM's pictures: an optional function part ("@!") and a template,
// as legacy key expressions and reports write them.
//
//   picture    [ "@" function-letters [ " " template ] ] | template
//   functions  "!"  the whole result in upper case (letters a to z)
//   template   "9" "#" "X" "A" "N" "L" "Y"  one character of the value
//              "!"                          one character, in upper case
//              anything else                inserted as written
//
// A text is laid into the template from the left (blanks once it runs
// out); a number from the right, its digits into the "9" and "#" places,
// with the template's "." and as many decimals as follow it; a "," shows
// only between digits. A number too wide for its template gives "*" in
// every place.
#pragma once

#include <string>

namespace qxexpr {

struct Picture {
  bool upper = false;    // "@!"
  std::string layout;    // the template; empty: the value as it stands
};

// Reads a picture. Raises EQxDBFBadArgument for a function letter other
// than "!": its meaning would be silently lost in a key.
Picture ParsePicture(const std::string& picture);

// The text laid into the picture.
std::string TransformText(const std::string& text, const Picture& picture);
// The number laid into the picture's template; without one, written with
// `width` and `decimals` as STR writes it.
std::string TransformNumber(double x, int width, int decimals, const Picture& picture);

}  // namespace qxexpr
