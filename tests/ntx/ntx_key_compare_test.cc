// The byte comparison of searched keys with stored keys: C string rules
// (a zero byte ends both texts), over keys long enough that the first
// difference lies past the first eight bytes, and the in-place code-page
// conversion through the translator's byte tables.
#include <gtest/gtest.h>

#include <string>

#include "ntx/ntx_key_compare.h"

namespace {

using qxntx::NtxKeyCompare;

int Sign(int c) { return (c > 0) - (c < 0); }

TEST(NtxKeyCompareTest, ByteOrderFollowsCStringRules) {
  const std::string z(1, '\0');
  const struct {
    std::string searched, stored;
    int length, expected;
  } cases[] = {
      {"ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOP", 16, 0},
      {"ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOQ", 16, -1},
      {"ABCDEFGHIJKLMNOZ", "ABCDEFGHIJKLMNOP", 16, 1},
      {"ABCDEFGHIJ\xE9LMNOP", "ABCDEFGHIJKLMNOP", 16, 1},  // bytes compare unsigned
      {"ABCDEFGHIJKLMNOZ", "ABCDEFGHIJKLMNOP", 10, 0},     // past the length
      {"ABCDEFGHIJ" + z + "ZZZZZ", "ABCDEFGHIJ" + z + "AAAAA", 16, 0},  // ends at the zero
      {"ABCDEFGHIJ" + z + "ZZZZZ", "ABCDEFGHIJKAAAAA", 16, -1},
      {"ABCDEFGHIJKLMNOP", "ABCDEFGHIJ" + z + "AAAAA", 16, 1},
      {"ABCDEFGHIJ", "ABCDEFGHIJKLMNOP", 16, -1},  // shorter: ends as by a zero
      {"ABCDEFGHIJ", "ABCDEFGHIJ" + z + "AAAAA", 16, 0},
      {"", "ABCDEFGHIJKLMNOP", 16, -1},
      // Decided inside one eight-byte word: a zero ends both texts before
      // a later difference; a difference before a zero decides.
      {"AB" + z + "\x01" + "EFGHIJKLMNOP", "AB" + z + "\x02" + "EFGHIJKLMNOP", 16, 0},
      {"ABCD" + z + "FGHIJKLMNOP", "ABCE" + z + "FGHIJKLMNOP", 16, -1},
      {"ABC\x80" + z + "FGHIJKLMNOP", "ABC\x7F" + z + "FGHIJKLMNOP", 16, 1},
  };
  NtxKeyCompare compare;
  compare.Configure(16, false, nullptr, nullptr, nullptr);
  for (const auto& c : cases) {
    const auto* stored = reinterpret_cast<const uint8_t*>(c.stored.data());
    EXPECT_EQ(Sign(compare.Ascending(compare.Prepare(c.searched), stored, c.length)), c.expected)
        << c.searched << " / " << c.stored << " over " << c.length;
  }
}

TEST(NtxKeyCompareTest, ConvertsInPlaceThroughTheTranslator) {
  // Swaps 'a' and 'b' one way, 'b' back to 'a' the other.
  NtxKeyCompare compare;
  compare.Configure(4, false, nullptr,
                    [](const std::string& text, bool to_oem) {
                      std::string out = text;
                      for (char& ch : out)
                        if (ch == (to_oem ? 'a' : 'b')) ch = to_oem ? 'b' : 'a';
                      return out;
                    },
                    nullptr);
  std::string key = "abca";
  EXPECT_TRUE(compare.ToStoredInPlace(key));
  EXPECT_EQ(key, "bbcb");
  EXPECT_TRUE(compare.ToCallerInPlace(key));
  EXPECT_EQ(key, "aaca");
  NtxKeyCompare plain;
  plain.Configure(4, false, nullptr, nullptr, nullptr);
  EXPECT_FALSE(plain.ToStoredInPlace(key));
  EXPECT_EQ(key, "aaca");
}

}  // namespace
