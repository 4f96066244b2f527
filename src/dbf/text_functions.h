// Text routines behind the SUBSTR, STUFF and STRTRAN functions of the
// expression language, and the one trim every layer uses. Positions count
// from 1, as in xBase.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qxdbf {

// `length` characters of `text` from position `start`; to the end when
// `length` is below 1 (an absent length is 0). Empty when start lies beyond
// the end. As in xBase, a start of 0 means 1 and a negative start counts
// from the end (-2 is the second-last character; further back than the
// first character means the first).
std::string SubStr(const std::string& text, int64_t start, int64_t length = 0);

// `text` with `remove` characters deleted at position `start` (none when
// `remove` is not above 0; at most those up to the end) and `insert` put in
// their place. A start below 1 means 1; a start beyond the end appends.
std::string Stuff(const std::string& text, int64_t start, int64_t remove,
                  const std::string& insert = std::string());

// `text` with occurrences of `search` replaced by `replace`.
//
// With `count` 0 (or below), every occurrence is replaced and the search
// starts again from the beginning of the result after each replacement,
// until none remains, so a replacement can form a new occurrence with the
// text around it: ("a    b", "  ", " ") gives "a b". `start` has no effect
// then. When `replace` itself contains `search` that rule would never end;
// such a call replaces the occurrences of the original text in one pass from
// left to right instead (the xBase rule).
//
// With `count` n above 0, one pass from left to right over the original
// text: occurrences are counted without overlap, the first `start` - 1 (a
// start below 1 means 1) are kept, and the next n are replaced; scanning
// resumes after each occurrence, so replaced text is never searched again.
//
// An empty `search` leaves the text as it is. Raises EQxDBFBadArgument when
// the repeated replacement has not ended after a very large amount of work
// (a rewrite that keeps feeding itself), rather than running forever.
std::string StrTran(const std::string& text, const std::string& search,
                    const std::string& replace = std::string(), int64_t start = 1,
                    int64_t count = 0);

// Which characters a trim takes off the ends of a text. Each caller names
// the set its input needs: fixed-width fields are padded with spaces only,
// while texts typed by people or read from configuration may carry tabs,
// line ends or other control characters.
enum class Blanks {
  kSpace,       // code 32 only: the padding of fixed-width fields
  kSpaceOrTab,  // code 32 and the horizontal tab
  kWhiteSpace,  // space, tab, line feed, vertical tab, form feed, carriage return
  kControl,     // every character of code 32 and below
};

// Whether `c` belongs to the set `blanks`. Bytes above 127 never do.
bool IsBlank(char c, Blanks blanks);

// `text` without the characters of `blanks` at both ends (Trim) or at its
// end only (TrimRight). The result views the same characters as `text`.
std::string_view Trim(std::string_view text, Blanks blanks);
std::string_view TrimRight(std::string_view text, Blanks blanks);

// `text` with the letters a to z in capitals; every other byte as it is,
// whatever the program's locale.
std::string UpperAscii(std::string text);

}  // namespace qxdbf
