// TGostCrypt: the key and the modes of the table cipher's built-in methods.
//
// The key is derived from a password through CRC-32 checksums of selections
// of its bytes (positions counted from 1):
//   c1 all bytes, first to last        c5 even positions, last to first
//   c2 all bytes, last to first        c6 odd positions, last to first
//   c3 even positions, first to last   c7 positions divisible by 3
//   c4 odd positions, first to last    c8 positions not divisible by 3
//
// Key setup A (XOR and GOST methods): K := 0; S := (c1, c1 xor CRCTAB[10]);
// T := S; four times: T := E(step(T)), the next two key words := T.
// Key setup B (GOST1 method): K := 0; S := (c1, c6 xor CRCTAB[100]);
// T := E(step(S)); K1 := T.first; then for j = 2..8: T.second ^= cj,
// T := E(step(T)), Kj := T.first. E encrypts under the key built so far.
//
// The context of a buffer (a record number, a memo or page offset) keys it
// by its low byte b alone, so contexts 256 apart encipher alike:
//   XOR keystream: R := (S1 xor CRCTAB[b], CRCTAB[b]); the buffer is XORed
//     with R's eight bytes, R := step(R) after every eight bytes.
//   Block mode: S := (CRCTAB[b] xor CRCTAB[255-b], CRCTAB[b]); for each
//     whole block X: S := step(E(S)), X := E(X) xor S (deciphering:
//     X := D(X xor S)); a tail under 8 bytes: S := step(E(S)) and the tail
//     is XORed with S's first bytes.
// These are stored formats of existing tables; they are weak (a fixed
// stream per low byte of the context) and kept as they are for that reason.
#pragma once

#include <cstdint>
#include <string>

#include "dbf/gost_block.h"

namespace qxdbf {

// The CRC-32 of selection c1..c8 (`selection` 1 to 8) of `password`.
uint32_t PasswordChecksum(const std::string& password, int selection);

// The gamma counter of GOST 28147-89: first += 0x01010101 modulo 2^32,
// second += 0x01010104 modulo 2^32 - 1.
GostBlock CounterStep(GostBlock s);

class TGostCrypt {
 public:
  enum class KeySetup { kA, kB };
  TGostCrypt(const std::string& password, KeySetup setup);

  const GostBlock& Synchro() const { return synchro_; }
  const GostKey& Key() const { return key_; }
  const std::string& Password() const { return password_; }

  // The XOR keystream; its own inverse.
  void XorStream(uint32_t context, uint8_t* buffer, int32_t size) const;
  // The block mode.
  void EncryptBlocks(uint32_t context, uint8_t* buffer, int32_t size) const;
  void DecryptBlocks(uint32_t context, uint8_t* buffer, int32_t size) const;

 private:
  void SetUpA();
  void SetUpB();
  void Blocks(uint32_t context, uint8_t* buffer, int32_t size, bool encrypt) const;

  GostBlock synchro_;   // S1, S2
  GostKey key_{};       // K1..K8
  std::string password_;
};

}  // namespace qxdbf
