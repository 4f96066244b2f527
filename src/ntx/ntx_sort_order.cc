#include "ntx/ntx_sort_order.h"

#include <cstring>

namespace qxntx {

int TQxSortOrder::AscendingKeys(const uint8_t* a, const uint8_t* b) const {
  const size_t n = static_cast<size_t>(key_size_);
  if (custom_) return custom_(a, b, static_cast<uint32_t>(n));
  if (weights_ != nullptr) {
    const WeightTable& w = *weights_;
    for (size_t i = 0; i < n; ++i)
      if (w[a[i]] != w[b[i]]) return w[a[i]] < w[b[i]] ? -1 : 1;
    return 0;
  }
  // memcmp finds the first difference fast; bytes after a zero byte the
  // two keys share do not count.
  const int c = std::memcmp(a, b, n);
  if (c == 0) return 0;
  size_t i = 0;
  while (a[i] == b[i]) ++i;
  if (std::memchr(a, 0, i) != nullptr) return 0;
  return a[i] < b[i] ? -1 : 1;
}

}  // namespace qxntx
