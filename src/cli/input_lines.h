// Lines read straight from a file descriptor (standard input), a large
// read at a time.
//
// Before a read that may wait, because the lines already read are all
// taken, `before_wait` runs. A command that answers each line flushes its
// output there: a caller feeding it one line at a time through a pipe
// sees each answer before it sends the next line, and input from a file
// costs one flush per read instead of one per line.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace qxdbf_cli {

class InputLines {
 public:
  InputLines(int fd, std::function<void()> before_wait);

  // The next line without its "\n" (a last line may lack it); false at the
  // end of the input. Raises EQxDBFIoError when the input cannot be read.
  bool Next(std::string& line);

 private:
  // Reads more after the bytes not yet taken; false at the end.
  bool Fill();

  int fd_;
  std::function<void()> before_wait_;
  std::vector<char> buffer_;
  size_t start_ = 0;  // the first byte not yet taken
  size_t end_ = 0;    // past the last byte read
  bool at_end_ = false;
};

}  // namespace qxdbf_cli
