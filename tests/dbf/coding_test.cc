// The byte-order readers and writers every file format goes through.
#include "dbf/coding.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace qxdbf {
namespace {

// The decoders return unsigned values; casting to the signed type shows two's complement: FF FF FF
// FE is -2 and 80 00 00 00 is INT32_MIN.
TEST(BigEndianTest, ReadsMostSignificantFirstAndSignedByCast) {
  const uint8_t small[4] = {0x00, 0x00, 0x01, 0x02};
  const uint8_t negative[4] = {0xFF, 0xFF, 0xFF, 0xFE};
  const uint8_t lowest[4] = {0x80, 0x00, 0x00, 0x00};
  EXPECT_EQ(static_cast<int32_t>(DecodeBE32(small)), 258);
  EXPECT_EQ(static_cast<int32_t>(DecodeBE32(negative)), -2);
  EXPECT_EQ(static_cast<int32_t>(DecodeBE32(lowest)), INT32_MIN);
  const uint8_t wide[8] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
  const uint8_t minus_one[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(static_cast<int64_t>(DecodeBE64(wide)), int64_t{0x0102030405060708});
  EXPECT_EQ(static_cast<int64_t>(DecodeBE64(minus_one)), -1);
}

// One buffer is reused for every width: each encode checks the byte that shows the order, then
// decoding must give the same value back.
TEST(ByteOrderTest, EveryWidthRoundTripsInBothOrders) {
  uint8_t bytes[8] = {};
  EncodeLE16(bytes, 0x0102);
  EXPECT_EQ(bytes[0], 0x02);
  EXPECT_EQ(DecodeLE16(bytes), 0x0102);
  EncodeLE32(bytes, 0xA1B2C3D4u);
  EXPECT_EQ(bytes[0], 0xD4);
  EXPECT_EQ(DecodeLE32(bytes), 0xA1B2C3D4u);
  EncodeLE64(bytes, 0x0102030405060708u);
  // The little-endian 64-bit write puts the most significant byte last, at index 7.
  EXPECT_EQ(bytes[7], 0x01);
  EXPECT_EQ(DecodeLE64(bytes), 0x0102030405060708u);
  EncodeBE32(bytes, 0xA1B2C3D4u);
  EXPECT_EQ(bytes[0], 0xA1);
  EXPECT_EQ(DecodeBE32(bytes), 0xA1B2C3D4u);
  EncodeBE64(bytes, 0x0102030405060708u);
  EXPECT_EQ(bytes[0], 0x01);
  EXPECT_EQ(DecodeBE64(bytes), 0x0102030405060708u);
}

}  // namespace
}  // namespace qxdbf
