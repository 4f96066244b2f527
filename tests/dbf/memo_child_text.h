// The memo the memo writer child gives record i of writer `tag`: lengths
// from a few bytes to several blocks, so that runs of different sizes meet.
#pragma once

#include <string>

namespace qxdbf_test {

inline std::string MemoChildText(int tag, int i) {
  std::string text;
  const std::string piece = "writer " + std::to_string(tag) + " memo " + std::to_string(i) + "; ";
  const int repeats = 1 + (i * 7 + tag * 3) % 60;
  for (int r = 0; r < repeats; ++r) text += piece;
  return text;
}

}  // namespace qxdbf_test
