// Records of JSON Lines or of one JSON array of objects, as `dump --format
// jsonl|json` writes them, read back for `import` one object at a time.
//
// Each object must be flat: its values strings, numbers, true, false or
// null. They come back as the texts `dump`'s other formats print: a string
// as it is, a number as written, true and false as "T" and "F", null as an
// empty text. "_deleted" becomes the deletion column "*" ("*" or empty).
#pragma once

#include <istream>
#include <string>
#include <vector>

namespace qxdbf_cli {

class JsonRowReader {
 public:
  explicit JsonRowReader(std::istream& in) : in_(in) {}

  // The next object's keys and values, in its order; false after the last.
  // Raises EQxDBFBadArgument naming the line for text that is no such
  // object (or array of them).
  bool Next(std::vector<std::string>& keys, std::vector<std::string>& values);
  // The line the last object started on (1 for the first).
  long Line() const { return object_line_; }

 private:
  int Peek();
  int Get();
  void SkipBlanks();
  [[noreturn]] void Fail(const std::string& what) const;
  std::string ReadString();
  std::string ReadScalar();
  void AppendCodePoint(std::string& out, unsigned code);

  std::istream& in_;
  long line_ = 1;
  long object_line_ = 0;
  bool in_array_ = false;  // inside a top-level [ ... ]
  bool started_ = false;   // the first non-blank character was read
};

}  // namespace qxdbf_cli
