// The table cipher: the block cipher against an independent GOST 28147-89
// implementation with the same substitution boxes (Crypto++), the key
// setups and the XOR keystream against values worked out from their
// definitions, and the rules of who answers (events, Active, assignment).
#include <gtest/gtest.h>

#include <cryptopp/gost.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "dbf/crc32.h"
#include "dbf/dbf_crypt.h"
#include "dbf/errors.h"

namespace qxdbf {
namespace {

// ---- an independent model built on Crypto++ ----

std::array<uint8_t, 32> KeyBytes(const GostKey& key) {
  // Lays the eight key words out in order, each least significant byte first, as the 32 key bytes
  // handed to Crypto++ here.
  std::array<uint8_t, 32> bytes{};
  for (int i = 0; i < 8; ++i)
    for (int b = 0; b < 4; ++b) bytes[4 * i + b] = static_cast<uint8_t>(key[i] >> (8 * b));
  return bytes;
}

// A block becomes eight bytes, the first word then the second, each least significant byte first.
std::array<uint8_t, 8> BlockBytes(GostBlock block) {
  std::array<uint8_t, 8> bytes{};
  for (int b = 0; b < 4; ++b) {
    bytes[b] = static_cast<uint8_t>(block.first >> (8 * b));
    bytes[4 + b] = static_cast<uint8_t>(block.second >> (8 * b));
  }
  return bytes;
}

// Reads from the highest byte down, so after four shifts byte 0 is the least significant, undoing
// BlockBytes.
GostBlock FromBytes(const uint8_t* bytes) {
  GostBlock block;
  for (int b = 3; b >= 0; --b) {
    block.first = block.first << 8 | bytes[b];
    block.second = block.second << 8 | bytes[4 + b];
  }
  return block;
}

// Builds a Crypto++ cipher from the key bytes on each call and enciphers the one block.
GostBlock ReferenceEncrypt(const GostKey& key, GostBlock block) {
  const auto k = KeyBytes(key);
  CryptoPP::GOST::Encryption cipher(k.data(), k.size());
  auto in = BlockBytes(block);
  std::array<uint8_t, 8> out{};
  cipher.ProcessBlock(in.data(), out.data());
  return FromBytes(out.data());
}

GostBlock ReferenceDecrypt(const GostKey& key, GostBlock block) {
  const auto k = KeyBytes(key);
  CryptoPP::GOST::Decryption cipher(k.data(), k.size());
  auto in = BlockBytes(block);
  std::array<uint8_t, 8> out{};
  cipher.ProcessBlock(in.data(), out.data());
  return FromBytes(out.data());
}

GostBlock Xor(GostBlock a, GostBlock b) { return {a.first ^ b.first, a.second ^ b.second}; }

// Key setup A written from its definition over the reference cipher.
GostKey ReferenceKeyA(const std::string& password) {
  // Setup A starts from an all-zero key and (c1, c1 ^ CRC table entry 10); each of four rounds
  // steps the counter, enciphers under the key built so far and stores both words as the next two
  // key words, so earlier words feed later rounds.
  GostKey key{};
  const uint32_t c1 = Crc32(password);
  GostBlock t{c1, c1 ^ 0xE0D5E91Eu};
  for (int i = 0; i < 4; ++i) {
    t = ReferenceEncrypt(key, CounterStep(t));
    key[2 * i] = t.first;
    key[2 * i + 1] = t.second;
  }
  return key;
}

// Key setup B likewise; `checks` are c1..c8.
GostKey ReferenceKeyB(const std::array<uint32_t, 8>& c) {
  // Setup B starts from (c1, c6 ^ CRC table entry 100), keeps only the first word of each round,
  // and before each of the seven further rounds folds checksum c(j) into the second word, filling
  // key words 1 to 8 in order.
  GostKey key{};
  GostBlock t = ReferenceEncrypt(key, CounterStep({c[0], c[5] ^ 0x4ADFA541u}));
  key[0] = t.first;
  for (int j = 2; j <= 8; ++j) {
    t.second ^= c[j - 1];
    t = ReferenceEncrypt(key, CounterStep(t));
    key[j - 1] = t.first;
  }
  return key;
}

// The block mode written from its definition over the reference cipher.
std::vector<uint8_t> ReferenceBlocks(const GostKey& key, uint32_t context, std::vector<uint8_t> data) {
  const auto& table = Crc32Table();
  // Only the context's low byte b picks the start state, so contexts 1 and 257 begin alike.
  const uint8_t b = context & 0xFF;
  GostBlock s{table[b] ^ table[255 - b], table[b]};
  size_t at = 0;
  // Each whole 8-byte block is enciphered and XORed with the counter-stepped, enciphered state; a
  // tail under eight bytes is only XORed with the next state's bytes, so the data keeps its
  // length.
  for (; at + 8 <= data.size(); at += 8) {
    s = CounterStep(ReferenceEncrypt(key, s));
    const auto out = BlockBytes(Xor(ReferenceEncrypt(key, FromBytes(data.data() + at)), s));
    std::memcpy(data.data() + at, out.data(), 8);
  }
  if (at < data.size()) {
    s = CounterStep(ReferenceEncrypt(key, s));
    const auto gamma = BlockBytes(s);
    for (size_t i = 0; at + i < data.size(); ++i) data[at + i] ^= gamma[i];
  }
  return data;
}

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// Encrypt works in place on the copy taken by value, leaving the caller's vector as it was.
std::vector<uint8_t> Enciphered(TQxDBFCrypt& crypt, uint32_t context, std::vector<uint8_t> data) {
  crypt.Encrypt(context, data.data(), static_cast<int32_t>(data.size()));
  return data;
}

std::vector<uint8_t> Deciphered(TQxDBFCrypt& crypt, uint32_t context, std::vector<uint8_t> data) {
  crypt.Decrypt(context, data.data(), static_cast<int32_t>(data.size()));
  return data;
}

// State() is filled once Active goes on and a later password needs Rekey, so method and password
// are set first.
void Activate(TQxDBFCrypt& crypt, TCryptMethod method, const std::string& password) {
  crypt.SetCryptMethod(method);
  crypt.SetPassword(password);
  crypt.SetActive(true);
}

// ---- the block cipher ----

TEST(GostBlockTest, MatchesTheReferenceOnATableOfKeysAndBlocks) {
  // Keys run from all zeros and all ones to mixed words, and blocks put each word at its extremes,
  // so plain and mixed inputs are both compared.
  const std::vector<GostKey> keys = {
      GostKey{},
      GostKey{0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu},
      GostKey{1, 2, 3, 4, 5, 6, 7, 8},
      GostKey{0x733D2C20u, 0x65686573u, 0x73657474u, 0x79676120u, 0x626E7373u, 0x20657369u, 0x79676120u, 0x33206D62u},
  };
  const std::vector<GostBlock> blocks = {
      {0, 0}, {0xFFFFFFFFu, 0}, {0, 0xFFFFFFFFu}, {0x01234567u, 0x89ABCDEFu}, {0xDEADBEEFu, 0x0BADF00Du}};
  for (const GostKey& key : keys) {
    for (const GostBlock& block : blocks) {
      const GostBlock enciphered = GostEncryptBlock(key, block);
      EXPECT_EQ(enciphered, ReferenceEncrypt(key, block)) << std::hex << key[0] << " " << block.first;
      // Deciphering the plain block as well checks the decrypt direction against Crypto++ on its
      // own, not only through the round trip.
      EXPECT_EQ(GostDecryptBlock(key, block), ReferenceDecrypt(key, block));
      EXPECT_EQ(GostDecryptBlock(key, enciphered), block);
    }
  }
}

// ---- checksums, counter, key setups ----

TEST(GostCryptTest, PasswordSelectionsTakeTheBytesTheyName) {
  // Positions of "abcdefg" from 1: even b d f, odd a c e g, by 3 c f.
  const std::string password = "abcdefg";
  // The eight selections take all, reversed, even positions, odd positions, even reversed, odd
  // reversed, every third, and all but every third.
  const std::vector<std::string> taken = {"abcdefg", "gfedcba", "bdf", "aceg", "fdb", "geca", "cf", "abdeg"};
  for (int selection = 1; selection <= 8; ++selection)
    EXPECT_EQ(PasswordChecksum(password, selection), Crc32(taken[selection - 1])) << "c" << selection;
  EXPECT_EQ(Crc32("123456789"), 0xCBF43926u);  // the standard check value
  // An empty password gives 0 for every selection, the CRC-32 of no bytes.
  for (int selection = 1; selection <= 8; ++selection) EXPECT_EQ(PasswordChecksum("", selection), 0u);
}

TEST(GostCryptTest, CounterStepCarriesModuloTwoToThe32MinusOne) {
  // From zero, one step adds 0x01010101 to the first word and 0x01010104 to the second.
  EXPECT_EQ(CounterStep({0, 0}), (GostBlock{0x01010101u, 0x01010104u}));
  // first wraps modulo 2^32; second's carry comes back in at the bottom.
  EXPECT_EQ(CounterStep({0xFFFFFFFFu, 0xFFFFFFFFu}), (GostBlock{0x01010100u, 0x01010104u}));
  // 0xFEFEFEFC + 0x01010104 is exactly 2^32, whose carry comes back as 1; one less gives
  // 0xFFFFFFFF and no carry.
  EXPECT_EQ(CounterStep({0, 0xFEFEFEFCu}), (GostBlock{0x01010101u, 0x00000001u}));
  EXPECT_EQ(CounterStep({0, 0xFEFEFEFBu}), (GostBlock{0x01010101u, 0xFFFFFFFFu}));
}

TEST(GostCryptTest, KeySetupsForAnEmptyAndAShortPassword) {
  // These two table entries are the constants the setups XOR into their starting second words,
  // checked here against the table itself.
  EXPECT_EQ(Crc32Table()[10], 0xE0D5E91Eu);
  EXPECT_EQ(Crc32Table()[100], 0x4ADFA541u);
  for (const std::string password : {"", "abc", "Secret-1"}) {
    SCOPED_TRACE(password);
    const TGostCrypt a(password, TGostCrypt::KeySetup::kA);
    const uint32_t c1 = Crc32(password);
    EXPECT_EQ(a.Synchro(), (GostBlock{c1, c1 ^ 0xE0D5E91Eu}));
    EXPECT_EQ(a.Key(), ReferenceKeyA(password));
    // Even the empty password yields a non-zero key, since every round enciphers a counter-stepped
    // block.
    EXPECT_NE(a.Key(), GostKey{});

    std::array<uint32_t, 8> c{};
    for (int j = 1; j <= 8; ++j) c[j - 1] = PasswordChecksum(password, j);
    const TGostCrypt b(password, TGostCrypt::KeySetup::kB);
    EXPECT_EQ(b.Synchro(), (GostBlock{c[0], c[5] ^ 0x4ADFA541u}));
    EXPECT_EQ(b.Key(), ReferenceKeyB(c));
    EXPECT_NE(b.Key(), a.Key());
  }
  // "abc": c1 is the CRC-32 of "abc", c6 that of "ca".
  EXPECT_EQ(TGostCrypt("abc", TGostCrypt::KeySetup::kA).Synchro(), (GostBlock{0x352441C2u, 0xD5F1A8DCu}));
  EXPECT_EQ(TGostCrypt("abc", TGostCrypt::KeySetup::kB).Synchro().second, Crc32("ca") ^ 0x4ADFA541u);
}

// ---- the methods ----

TEST(DbfCryptTest, XorKeystreamWorkedOutByHand) {
  TQxDBFCrypt crypt;
  Activate(crypt, cmXOR, "");
  // Empty password: S1 = 0. Context 0: R = (0, CRCTAB[0] = 0), so the first
  // eight bytes stay; then R = step(R) = (0x01010101, 0x01010104).
  const std::vector<uint8_t> zeros(12, 0);
  EXPECT_EQ(Enciphered(crypt, 0, zeros), (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1}));
  // 256 has the same low byte as 0, so it gives the same keystream.
  EXPECT_EQ(Enciphered(crypt, 256, zeros), Enciphered(crypt, 0, zeros));
  // Context 1: R = (CRCTAB[1], CRCTAB[1]) = 0x77073096 twice, then
  // step: (0x78083197, 0x7808319A).
  EXPECT_EQ(Enciphered(crypt, 1, std::vector<uint8_t>(16, 0)),
            (std::vector<uint8_t>{0x96, 0x30, 0x07, 0x77, 0x96, 0x30, 0x07, 0x77, 0x97, 0x31, 0x08, 0x78, 0x9A,
                                  0x31, 0x08, 0x78}));
  // "abc": S1 = 0x352441C2, context 0: R = (0x352441C2, 0).
  TQxDBFCrypt abc;
  Activate(abc, cmXOR, "abc");
  // Only R's first word is non-zero, so only the first four bytes change, XORed with c1's bytes
  // from the lowest: C2, 41, 24, 35.
  EXPECT_EQ(Enciphered(abc, 0, Bytes("ABCDEFGH")),
            (std::vector<uint8_t>{'A' ^ 0xC2, 'B' ^ 0x41, 'C' ^ 0x24, 'D' ^ 0x35, 'E', 'F', 'G', 'H'}));
  const auto data = Bytes("a record of twenty-one");
  // Twenty-two bytes, not a multiple of eight, still round trip under a non-zero context.
  EXPECT_EQ(Deciphered(abc, 7, Enciphered(abc, 7, data)), data);
}

TEST(DbfCryptTest, GostBlockModeMatchesItsDefinitionAndRoundTrips) {
  for (const TCryptMethod method : {cmGost, cmGost1}) {
    for (const std::string password : {"", "abc"}) {
      TQxDBFCrypt crypt;
      Activate(crypt, method, password);
      const GostKey key = crypt.State()->Key();
      // Eleven bytes: one block, then three bytes XORed with the counter.
      for (const size_t size : {size_t{11}, size_t{8}, size_t{3}, size_t{40}}) {
        std::vector<uint8_t> data(size);
        for (size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(i * 37 + 5);
        for (const uint32_t context : {1u, 200u, 0x12345u}) {
          // Every size and context matches the reference, and even three bytes, only XORed with
          // the keystream, must come out changed.
          const auto enciphered = Enciphered(crypt, context, data);
          EXPECT_EQ(enciphered, ReferenceBlocks(key, context, data)) << method << " " << size << " " << context;
          EXPECT_NE(enciphered, data);
          EXPECT_EQ(Deciphered(crypt, context, enciphered), data);
        }
      }
    }
  }
}

// Contexts 1 and 257 share their low byte and so encipher the same record alike under each method,
// while 1 and 2 differ.
TEST(DbfCryptTest, Records1And257EncipherAlikeUnderEveryBuiltInMethod) {
  const auto record = Bytes(" 000042WIDGET    12.50");
  for (const TCryptMethod method : {cmXOR, cmGost, cmGost1}) {
    TQxDBFCrypt crypt;
    Activate(crypt, method, "pw");
    EXPECT_EQ(Enciphered(crypt, 1, record), Enciphered(crypt, 257, record)) << method;
    EXPECT_NE(Enciphered(crypt, 1, record), Enciphered(crypt, 2, record)) << method;
  }
}

// With OnActivateCrypt set, activation derives no key; OnEncrypt and OnDecrypt replace the cipher,
// adding and subtracting the context from each byte, so "AB" under context 2 becomes "CD".
TEST(DbfCryptTest, EventsTakeOverTheirSteps) {
  TQxDBFCrypt crypt;
  int activations = 0;
  int deactivations = 0;
  crypt.OnActivateCrypt = [&](TQxDBFCrypt&) { ++activations; };
  crypt.OnDeactivateCrypt = [&](TQxDBFCrypt&) { ++deactivations; };
  crypt.OnEncrypt = [](TQxDBFCrypt&, uint32_t context, void* buff, int32_t size) {
    auto* bytes = static_cast<uint8_t*>(buff);
    for (int32_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(bytes[i] + context);
  };
  crypt.OnDecrypt = [](TQxDBFCrypt&, uint32_t context, void* buff, int32_t size) {
    auto* bytes = static_cast<uint8_t*>(buff);
    for (int32_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(bytes[i] - context);
  };
  Activate(crypt, cmGost, "pw");
  EXPECT_EQ(activations, 1);
  EXPECT_EQ(crypt.State(), nullptr);  // no key derived
  EXPECT_TRUE(crypt.Active());
  EXPECT_EQ(Enciphered(crypt, 2, Bytes("AB")), Bytes("CD"));
  EXPECT_EQ(Deciphered(crypt, 2, Bytes("CD")), Bytes("AB"));
  // EnciphersBytesAlone reports false while the events do the work.
  EXPECT_FALSE(crypt.EnciphersBytesAlone());
  crypt.SetActive(true);  // unchanged: nothing happens
  EXPECT_EQ(activations, 1);
  crypt.SetActive(false);
  EXPECT_EQ(deactivations, 1);

  // Without the cipher events, a key that was never derived is refused
  // rather than leaving the bytes plain.
  crypt.OnEncrypt = nullptr;
  crypt.SetActive(true);
  std::vector<uint8_t> data = Bytes("AB");
  EXPECT_THROW(crypt.Encrypt(0, data.data(), 2), EQxDBFError);
}

// An inactive crypt leaves data untouched even with a method and password set.
TEST(DbfCryptTest, InactiveDecryptLeavesDataAndCustomerCipherIsCalled) {
  TQxDBFCrypt crypt;
  crypt.SetCryptMethod(cmGost);
  crypt.SetPassword("pw");
  EXPECT_EQ(Deciphered(crypt, 1, Bytes("plain")), Bytes("plain"));

  // A customer cipher that reverses the bytes and records its active switch; under cmCustomer the
  // crypt passes activation, deactivation and each encipher call on to it.
  struct Reverse : TQxCustomCipher {
    bool active = false;
    void SetActive(bool value) override { active = value; }
    void Encrypt(uint32_t, void* buff, int32_t size) override { Flip(buff, size); }
    void Decrypt(uint32_t, void* buff, int32_t size) override { Flip(buff, size); }
    static void Flip(void* buff, int32_t size) {
      auto* b = static_cast<uint8_t*>(buff);
      std::reverse(b, b + size);
    }
  } customer;
  TQxDBFCrypt custom;
  custom.SetCustomerCipher(&customer);
  Activate(custom, cmCustomer, "");
  EXPECT_TRUE(customer.active);
  EXPECT_EQ(Enciphered(custom, 1, Bytes("abc")), Bytes("cba"));
  custom.SetActive(false);
  EXPECT_FALSE(customer.active);
}

// Assignment copies the active switch, method and password, drops the target's delegate, and
// derives a key of its own: equal to the source's but held in a separate State object.
TEST(DbfCryptTest, AssignmentCopiesSettingsAndDerivesItsOwnKey) {
  TQxDBFCrypt source;
  Activate(source, cmGost1, "abc");
  TQxDBFCrypt delegate;
  TQxDBFCrypt target;
  target.SetDelegate(&delegate);
  target = source;
  EXPECT_EQ(target.Delegate(), nullptr);
  EXPECT_TRUE(target.Active());
  EXPECT_EQ(target.CryptMethod(), cmGost1);
  EXPECT_EQ(target.Password(), "abc");
  ASSERT_NE(target.State(), nullptr);
  EXPECT_EQ(target.State()->Key(), source.State()->Key());
  EXPECT_NE(target.State(), source.State());

  // Re-deriving follows the current password.
  target.SetPassword("abd");
  target.Rekey();
  EXPECT_NE(target.State()->Key(), source.State()->Key());

  TQxDBFCrypt inactive;
  // Assigning an inactive crypt turns the target off and leaves it no key state.
  target = inactive;
  EXPECT_FALSE(target.Active());
  EXPECT_EQ(target.State(), nullptr);
}

}  // namespace
}  // namespace qxdbf
