/*
 * Derives the table cipher's key and starting block from CRC-32 checksums of password selections.
 * It then enciphers buffers either with a counter keystream or with block encryption combined with
 * a counter. Each buffer's starting counter comes from the CRC table entry of the context's low
 * byte, and CounterStep advances it between blocks.
 */
#include "dbf/gost_crypt.h"

#include <cstring>

#include "dbf/coding.h"
#include "dbf/crc32.h"

namespace qxdbf {

namespace {

constexpr int kBlockSize = 8;

// The selection's bytes in the order taken; position is counted from 1.
std::string Selection(const std::string& password, int selection) {
  const size_t n = password.size();
  std::string out;
  auto take_if = [&](bool forward, auto keep) {
    for (size_t i = 0; i < n; ++i) {
      const size_t index = forward ? i : n - 1 - i;
      if (keep(index + 1)) out += password[index];
    }
  };
  auto all = [](size_t) { return true; };
  auto even = [](size_t p) { return p % 2 == 0; };
  auto odd = [](size_t p) { return p % 2 == 1; };
  switch (selection) {
    case 1: take_if(true, all); break;
    case 2: take_if(false, all); break;
    case 3: take_if(true, even); break;
    case 4: take_if(true, odd); break;
    case 5: take_if(false, even); break;
    case 6: take_if(false, odd); break;
    case 7: take_if(true, [](size_t p) { return p % 3 == 0; }); break;
    default: take_if(true, [](size_t p) { return p % 3 != 0; }); break;
  }
  return out;
}

GostBlock LoadBlock(const uint8_t* bytes) { return {DecodeLE32(bytes), DecodeLE32(bytes + 4)}; }

void StoreBlock(GostBlock block, uint8_t* bytes) {
  EncodeLE32(bytes, block.first);
  EncodeLE32(bytes + 4, block.second);
}

}  // namespace

uint32_t PasswordChecksum(const std::string& password, int selection) {
  return Crc32(Selection(password, selection));
}

GostBlock CounterStep(GostBlock s) {
  s.first += 0x01010101u;
  const uint32_t sum = s.second + 0x01010104u;
  // Modulo 2^32 - 1: a carry out of the word comes back in at the bottom.
  s.second = sum < s.second ? sum + 1 : sum;
  return s;
}

TGostCrypt::TGostCrypt(const std::string& password, KeySetup setup) : password_(password) {
  if (setup == KeySetup::kA)
    SetUpA();
  else
    SetUpB();
}

void TGostCrypt::SetUpA() {
  const uint32_t c1 = PasswordChecksum(password_, 1);
  // The key is still all zero here. So the first encryption in the loop runs under a zero key, and
  // each later one runs under the words filled so far.
  synchro_ = {c1, c1 ^ Crc32Table()[10]};
  GostBlock t = synchro_;
  for (int i = 0; i < 4; ++i) {
    t = GostEncryptBlock(key_, CounterStep(t));
    key_[2 * i] = t.first;
    key_[2 * i + 1] = t.second;
  }
}

void TGostCrypt::SetUpB() {
  synchro_ = {PasswordChecksum(password_, 1), PasswordChecksum(password_, 6) ^ Crc32Table()[100]};
  GostBlock t = GostEncryptBlock(key_, CounterStep(synchro_));
  key_[0] = t.first;
  // Only the first word of each result becomes a key word; the second word carries on, mixed with
  // the next checksum.
  for (int j = 2; j <= 8; ++j) {
    t.second ^= PasswordChecksum(password_, j);
    t = GostEncryptBlock(key_, CounterStep(t));
    key_[j - 1] = t.first;
  }
}

void TGostCrypt::XorStream(uint32_t context, uint8_t* buffer, int32_t size) const {
  const uint32_t crc = Crc32Table()[context & 0xFF];
  GostBlock r{synchro_.first ^ crc, crc};
  uint8_t gamma[kBlockSize];
  StoreBlock(r, gamma);
  for (int32_t i = 0; i < size; ++i) {
    buffer[i] ^= gamma[i % kBlockSize];
    // The gamma is refreshed after every eighth byte, so buffers need not be a whole number of
    // blocks.
    if (i % kBlockSize == kBlockSize - 1) {
      r = CounterStep(r);
      StoreBlock(r, gamma);
    }
  }
}

void TGostCrypt::EncryptBlocks(uint32_t context, uint8_t* buffer, int32_t size) const {
  Blocks(context, buffer, size, true);
}

void TGostCrypt::DecryptBlocks(uint32_t context, uint8_t* buffer, int32_t size) const {
  Blocks(context, buffer, size, false);
}

void TGostCrypt::Blocks(uint32_t context, uint8_t* buffer, int32_t size, bool encrypt) const {
  const uint8_t b = static_cast<uint8_t>(context & 0xFF);
  const auto& table = Crc32Table();
  GostBlock s{table[b] ^ table[255 - b], table[b]};
  int32_t at = 0;
  for (; at + kBlockSize <= size; at += kBlockSize) {
    s = CounterStep(GostEncryptBlock(key_, s));
    GostBlock x = LoadBlock(buffer + at);
    if (encrypt) {
      x = GostEncryptBlock(key_, x);
      x = {x.first ^ s.first, x.second ^ s.second};
    } else {
      x = GostDecryptBlock(key_, {x.first ^ s.first, x.second ^ s.second});
    }
    StoreBlock(x, buffer + at);
  }
  // A tail of under eight bytes (5 bytes when size is 13) is XORed with the next counter block,
  // the same way in both directions.
  if (at == size) return;
  s = CounterStep(GostEncryptBlock(key_, s));
  uint8_t gamma[kBlockSize];
  StoreBlock(s, gamma);
  for (int32_t i = 0; at + i < size; ++i) buffer[at + i] ^= gamma[i];
}

}  // namespace qxdbf
