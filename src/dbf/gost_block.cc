#include "dbf/gost_block.h"

namespace qxdbf {

namespace {

// Box i substitutes the i-th four bits of a word, counted from the lowest.
constexpr uint8_t kSBox[8][16] = {
    {4, 10, 9, 2, 13, 8, 0, 14, 6, 11, 1, 12, 7, 15, 5, 3},
    {14, 11, 4, 12, 6, 13, 15, 10, 2, 3, 8, 1, 0, 7, 5, 9},
    {5, 8, 1, 13, 10, 3, 4, 2, 14, 15, 12, 7, 6, 0, 9, 11},
    {7, 13, 10, 1, 0, 8, 9, 15, 14, 4, 6, 12, 11, 2, 5, 3},
    {6, 12, 7, 1, 5, 15, 13, 8, 4, 10, 9, 14, 0, 3, 11, 2},
    {4, 11, 10, 0, 7, 2, 1, 13, 3, 6, 8, 5, 9, 12, 15, 14},
    {13, 11, 4, 1, 3, 15, 5, 9, 0, 10, 14, 7, 6, 8, 2, 12},
    {1, 15, 13, 0, 5, 7, 10, 4, 9, 2, 3, 14, 6, 11, 8, 12},
};

// The substitution of all eight nibbles at once, one table per byte of the
// word (two boxes each), built once.
struct ByteTables {
  uint32_t t[4][256];
  constexpr ByteTables() : t{} {
    for (int b = 0; b < 4; ++b)
      for (uint32_t v = 0; v < 256; ++v)
        t[b][v] = (static_cast<uint32_t>(kSBox[2 * b][v & 15]) | static_cast<uint32_t>(kSBox[2 * b + 1][v >> 4]) << 4)
                  << (8 * b);
  }
};

constexpr ByteTables kTables;

// The round function: substitute, then rotate left by 11 bits.
inline uint32_t Round(uint32_t x) {
  const uint32_t s = kTables.t[0][x & 0xFF] | kTables.t[1][(x >> 8) & 0xFF] | kTables.t[2][(x >> 16) & 0xFF] |
                     kTables.t[3][x >> 24];
  return (s << 11) | (s >> 21);
}

// Two rounds keyed by key words a then b.
inline void RoundPair(uint32_t& n1, uint32_t& n2, uint32_t a, uint32_t b) {
  n2 ^= Round(n1 + a);
  n1 ^= Round(n2 + b);
}

inline void Forward(const GostKey& k, uint32_t& n1, uint32_t& n2) {
  RoundPair(n1, n2, k[0], k[1]);
  RoundPair(n1, n2, k[2], k[3]);
  RoundPair(n1, n2, k[4], k[5]);
  RoundPair(n1, n2, k[6], k[7]);
}

inline void Backward(const GostKey& k, uint32_t& n1, uint32_t& n2) {
  RoundPair(n1, n2, k[7], k[6]);
  RoundPair(n1, n2, k[5], k[4]);
  RoundPair(n1, n2, k[3], k[2]);
  RoundPair(n1, n2, k[1], k[0]);
}

}  // namespace

GostBlock GostEncryptBlock(const GostKey& key, GostBlock block) {
  uint32_t n1 = block.first;
  uint32_t n2 = block.second;
  for (int i = 0; i < 3; ++i) Forward(key, n1, n2);
  Backward(key, n1, n2);
  // The last round does not swap the halves.
  return {n2, n1};
}

GostBlock GostDecryptBlock(const GostKey& key, GostBlock block) {
  uint32_t n1 = block.first;
  uint32_t n2 = block.second;
  Forward(key, n1, n2);
  for (int i = 0; i < 3; ++i) Backward(key, n1, n2);
  return {n2, n1};
}

}  // namespace qxdbf
