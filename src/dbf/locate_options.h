// The options of Locate and Lookup (a set of flags).
#pragma once

#include <cstdint>

namespace qxdbf {

enum TLocateOption : uint8_t {
  loCaseInsensitive = 1,  // texts compare without case (the code page's letters)
  loPartialKey = 2,       // a text field matches when it begins with the value
};
using TLocateOptions = uint8_t;

}  // namespace qxdbf
