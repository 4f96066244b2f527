/*
 * Parses a stream of flat JSON objects, either one after another or inside one top-level array,
 * into parallel lists of keys and values. Next handles the array framing with in_array_ and
 * started_, then reads one object, using ReadString and ReadScalar for its values. Every character
 * is consumed through Get, so line_ counts newlines for the messages Fail raises as
 * EQxDBFBadArgument. The keys "_deleted" and "_recno" are renamed to the column names "*" and
 * "RECNO".
 */
#include "cli/json_row_reader.h"

#include <cctype>

#include "dbf/errors.h"

namespace qxdbf_cli {

int JsonRowReader::Peek() { return in_.peek(); }

int JsonRowReader::Get() {
  const int c = in_.get();
  // Counts every newline consumed, including those in blanks between objects.
  if (c == '\n') ++line_;
  return c;
}

void JsonRowReader::SkipBlanks() {
  while (Peek() == ' ' || Peek() == '\t' || Peek() == '\r' || Peek() == '\n') Get();
}

void JsonRowReader::Fail(const std::string& what) const {
  throw qxdbf::EQxDBFBadArgument("line " + std::to_string(line_) + ": " + what);
}

// Encodes a code point as UTF-8 in one to four bytes; for example 0xE9 is below 0x800 and becomes
// 0xC3 0xA9.
void JsonRowReader::AppendCodePoint(std::string& out, unsigned code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

std::string JsonRowReader::ReadString() {
  if (Get() != '"') Fail("a string was expected");
  std::string out;
  const auto hex4 = [&] {
    unsigned code = 0;
    for (int i = 0; i < 4; ++i) {
      const int c = Get();
      if (!std::isxdigit(c)) Fail("a \\u escape needs four hexadecimal digits");
      // Accumulates four hex digits in either case; for example "00e9" gives 0xE9.
      code = code * 16 + static_cast<unsigned>(std::isdigit(c) ? c - '0' : std::tolower(c) - 'a' + 10);
    }
    return code;
  };
  for (;;) {
    const int c = Get();
    // A raw newline, like end of input, counts as an unclosed string; every other byte except
    // quote and backslash is copied unchanged.
    if (c == EOF || c == '\n') Fail("a string is never closed");
    if (c == '"') return out;
    if (c != '\\') {
      out += static_cast<char>(c);
      continue;
    }
    const int e = Get();
    switch (e) {
      case '"': case '\\': case '/': out += static_cast<char>(e); break;
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'u': {
        unsigned code = hex4();
        if (code >= 0xD800 && code < 0xDC00 && Get() == '\\' && Get() == 'u') {
          const unsigned low = hex4();
          code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        }
        AppendCodePoint(out, code);
        break;
      }
      default: Fail("an unknown escape in a string");
    }
  }
}

// A number, true, false or null, as the cell text it stands for.
std::string JsonRowReader::ReadScalar() {
  std::string word;
  // Takes the longest run of letters, digits, signs and dots as one word; only its first character
  // is checked, so a number goes on exactly as written.
  while (Peek() != EOF && (std::isalnum(Peek()) || Peek() == '-' || Peek() == '+' || Peek() == '.'))
    word += static_cast<char>(Get());
  if (word == "true") return "T";
  if (word == "false") return "F";
  if (word == "null") return "";
  if (word.empty() || !(std::isdigit(static_cast<unsigned char>(word[0])) || word[0] == '-'))
    Fail("a value must be a string, a number, true, false or null");
  return word;
}

bool JsonRowReader::Next(std::vector<std::string>& keys, std::vector<std::string>& values) {
  keys.clear();
  values.clear();
  SkipBlanks();
  // A leading '[' is recognised only before anything else has been read, and it puts the rest of
  // the stream in array mode.
  if (!started_ && Peek() == '[') {
    Get();
    in_array_ = true;
    SkipBlanks();
  }
  // After the first object of an array, a comma must come before the next object, and ']' ends the
  // stream with only blanks allowed after it.
  if (in_array_ && started_) {
    if (Peek() == ',') {
      Get();
      SkipBlanks();
    } else if (Peek() == ']') {
      Get();
      SkipBlanks();
      if (Peek() != EOF) Fail("text after the array");
      return false;
    } else {
      Fail("a comma or the end of the array was expected");
    }
  }
  // An empty array "[]" ends at once without giving a record.
  if (in_array_ && !started_ && Peek() == ']') {
    started_ = true;
    Get();
    return false;
  }
  started_ = true;
  // Outside an array, end of input after blanks is the normal end; inside one it is an error.
  if (Peek() == EOF) {
    if (in_array_) Fail("the array is never closed");
    return false;
  }
  // Recorded before '{' is consumed, so Line() names the line on which the object starts.
  object_line_ = line_;
  if (Get() != '{') Fail("an object was expected");
  SkipBlanks();
  // "{}" gives a record with empty keys and values.
  if (Peek() == '}') {
    Get();
    return true;
  }
  for (;;) {
    SkipBlanks();
    std::string key = ReadString();
    SkipBlanks();
    if (Get() != ':') Fail("a colon was expected after \"" + key + "\"");
    SkipBlanks();
    std::string value;
    if (Peek() == '"') {
      value = ReadString();
    } else if (Peek() == '{' || Peek() == '[') {
      Fail("the value of \"" + key + "\" is not flat");
    } else {
      value = ReadScalar();
    }
    if (key == "_deleted") {
      key = "*";
      // "_deleted" true becomes "*", and any other value, including false and null, becomes the
      // empty text.
      value = value == "T" ? "*" : "";
    } else if (key == "_recno") {
      key = "RECNO";
    }
    keys.push_back(std::move(key));
    values.push_back(std::move(value));
    SkipBlanks();
    const int c = Get();
    if (c == '}') return true;
    if (c != ',') Fail("a comma or the end of the object was expected");
  }
}

}  // namespace qxdbf_cli
