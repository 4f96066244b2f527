// How index creation orders its items: by key, then by record number.
//
// Keys compare by collation weights when a weight table is installed,
// else byte by byte up to the first zero byte (as a C string comparison
// does, like the index's searches); a descending index reverses the key
// comparison only: equal keys always follow their record numbers upwards,
// as every reader of the file expects.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>

#include "ntx/ntx_collation.h"

namespace qxntx {

class TQxSortOrder {
 public:
  // A caller's comparison of two keys of `length` bytes (<0, 0, >0).
  using Custom = std::function<int(const uint8_t* a, const uint8_t* b, uint32_t length)>;

  TQxSortOrder() = default;
  TQxSortOrder(int key_size, bool descend, const WeightTable* weights, Custom custom = nullptr)
      : key_size_(key_size), descend_(descend), weights_(weights), custom_(std::move(custom)) {}

  int KeySize() const { return key_size_; }
  bool Descend() const { return descend_; }
  const WeightTable* Weights() const { return weights_; }

  // Keys alone, in index order.
  int CompareKeys(const uint8_t* a, const uint8_t* b) const {
    if (weights_ == nullptr && !custom_) {
      // The common case inline: memcmp's answer stands unless `a` holds a
      // zero byte, after which nothing counts.
      const int c = std::memcmp(a, b, static_cast<size_t>(key_size_));
      if (c == 0) return 0;
      if (std::memchr(a, 0, static_cast<size_t>(key_size_)) == nullptr) return (c < 0) != descend_ ? -1 : 1;
    }
    const int c = AscendingKeys(a, b);
    return descend_ ? -c : c;
  }
  // Key, then record number ascending.
  int Compare(const uint8_t* key_a, uint32_t rec_a, const uint8_t* key_b, uint32_t rec_b) const {
    const int c = CompareKeys(key_a, key_b);
    if (c != 0) return c;
    return rec_a < rec_b ? -1 : (rec_a > rec_b ? 1 : 0);
  }
  // Eight key bytes from `offset` as a number that orders keys sharing
  // their first `offset` bytes as CompareKeys does wherever two numbers
  // differ (equal numbers need the bytes after them); 0 for every key
  // under a caller's comparison.
  uint64_t Prefix(const uint8_t* key, int offset = 0) const {
    if (custom_) return 0;
    // Without weights nothing after a zero byte counts.
    bool ended = weights_ == nullptr && std::memchr(key, 0, static_cast<size_t>(offset)) != nullptr;
    uint64_t p = 0;
    for (int i = offset; i < offset + 8; ++i) {
      uint8_t b = i < key_size_ && !ended ? key[i] : 0;
      if (weights_ == nullptr) ended = ended || b == 0;
      else b = (*weights_)[b];
      p = (p << 8) | b;
    }
    return descend_ ? ~p : p;
  }
  bool HasCustom() const { return static_cast<bool>(custom_); }

  // The weight that orders a key's byte at the first position (the byte
  // itself without a weight table), reversed for a descending index.
  uint8_t Rank(uint8_t byte) const {
    const uint8_t w = weights_ != nullptr ? (*weights_)[byte] : byte;
    return descend_ ? static_cast<uint8_t>(255 - w) : w;
  }

 private:
  int AscendingKeys(const uint8_t* a, const uint8_t* b) const;

  int key_size_ = 0;
  bool descend_ = false;
  const WeightTable* weights_ = nullptr;
  Custom custom_;
};

}  // namespace qxntx
