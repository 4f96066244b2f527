// The GOST 28147-89 block cipher in simple replacement mode: a 64-bit block
// held as two 32-bit words (the block's first four bytes and its last four,
// little-endian), 32 rounds under a 256-bit key of eight words K1..K8.
// Encryption takes the key words in the order K1..K8 three times, then
// K8..K1; decryption the reverse. The substitution boxes are fixed: the
// test parameter set of the GOST R 34.11-94 hash, which the table cipher's
// stored format was built with.
#pragma once

#include <array>
#include <cstdint>

namespace qxdbf {

// A 64-bit block as two words.
struct GostBlock {
  uint32_t first = 0;
  uint32_t second = 0;
  bool operator==(const GostBlock&) const = default;
};

using GostKey = std::array<uint32_t, 8>;

GostBlock GostEncryptBlock(const GostKey& key, GostBlock block);
GostBlock GostDecryptBlock(const GostKey& key, GostBlock block);

}  // namespace qxdbf
