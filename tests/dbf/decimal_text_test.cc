/*
 * Checks the text and number conversions used for numeric field texts. ParseDecimalText must give
 * the nearest double for text with '.' or ',' as the separator, spaces around it and a zero byte
 * ending it early, refuse overflow while letting underflow become zero, and leave its output
 * unchanged on any rejected text. ParseIntegerText is checked against caller-given bounds,
 * including '$' and "0x" hexadecimal forms. FormatFixedText must round to a fixed number of
 * decimals within a buffer of kFixedTextCapacity bytes.
 */
#include "dbf/decimal_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace qxdbf {
namespace {

TEST(ParseDecimalText, FindsTheNearestDouble) {
  struct Case {
    const char* text;
    double value;
  };
  const Case cases[] = {
      {"0.1", 0.1},
      {"9007199254740993", 9007199254740992.0},  // halfway: to even
      {"2.2250738585072014e-308", 2.2250738585072014e-308},
      {"4.9e-324", 4.9e-324},
      {"1,7976931348623157E308", 1.7976931348623157e308},
      {"  -000123.4560  ", -123.456},
      {"5.", 5.0},
      {",25", 0.25},
      {"1e-400", 0.0},
      {"-1e-400", -0.0},
      {"0e999999999999", 0.0},
  };
  for (const Case& c : cases) {
    // The sentinel -7 shows each case really wrote its result.
    double v = -7;
    ASSERT_TRUE(ParseDecimalText(c.text, std::strlen(c.text), v)) << c.text;
    EXPECT_EQ(v, c.value) << c.text;
  }
}

// Field texts of up to 15 digits take a shorter path than longer ones; both
// must give the double strtod gives for every width and decimal count.
TEST(ParseDecimalText, ShortTextsGiveTheNearestDoubleToo) {
  // A fixed seed makes every run produce the same 200000 texts, so a failure reproduces. Each text
  // has 1 to 17 digits and 0 to that many decimals; when every digit is a decimal it is written
  // with a leading "0.".
  uint64_t state = 12345;
  for (int i = 0; i < 200000; ++i) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    const int digits = 1 + static_cast<int>((state >> 33) % 17);
    const int decimals = static_cast<int>((state >> 20) % (digits + 1));
    std::string text = (state & 1) ? "-" : "";
    uint64_t mix = state;
    for (int d = 0; d < digits; ++d) {
      if (d == digits - decimals && decimals > 0) text += d == 0 ? "0." : ".";
      text += static_cast<char>('0' + (mix % 10));
      // Mixing with mod 7 keeps digits from simply running out as mix shrinks, so long texts get
      // nonzero digits throughout.
      mix = mix / 10 + (mix % 7) * 1000003ULL;
    }
    double parsed = 0;
    ASSERT_TRUE(ParseDecimalText(text.c_str(), text.size(), parsed)) << text;
    ASSERT_EQ(parsed, std::strtod(text.c_str(), nullptr)) << text;
    std::string comma = text;
    // The comma form must give the very same double as strtod gives for the dotted form.
    if (const size_t dot = comma.find('.'); dot != std::string::npos) comma[dot] = ',';
    ASSERT_TRUE(ParseDecimalText(comma.c_str(), comma.size(), parsed)) << comma;
    ASSERT_EQ(parsed, std::strtod(text.c_str(), nullptr)) << comma;
  }
}

TEST(ParseDecimalText, DecidesOverflowByTheFirstSignificantDigit) {
  double v = -7;
  // The first significant digit is the 501st decimal, 1e-501, and times 1e300 gives 1e-201; the
  // 500 leading zeros alone must not count as underflow.
  const std::string tiny = "0." + std::string(500, '0') + "1e300";  // 1e-201
  ASSERT_TRUE(ParseDecimalText(tiny.data(), tiny.size(), v));
  EXPECT_DOUBLE_EQ(v, 1e-201);
  // Here 1e-501 times 1e100 is 1e-401, below the smallest double, so it is accepted as zero.
  const std::string small = "0." + std::string(500, '0') + "1e100";  // 1e-401
  ASSERT_TRUE(ParseDecimalText(small.data(), small.size(), v));
  EXPECT_EQ(v, 0.0);
  // A 1 followed by 400 zeros is 1e400, past the largest double, so overflow is refused instead of
  // becoming infinity.
  const std::string huge = "1" + std::string(400, '0');
  EXPECT_FALSE(ParseDecimalText(huge.data(), huge.size(), v));
  const std::string huge_comma = std::string(400, '9') + ",5";
  EXPECT_FALSE(ParseDecimalText(huge_comma.data(), huge_comma.size(), v));
}

TEST(ParseDecimalText, StopsAtAZeroByte) {
  double v = 0;
  // The buffer is 8 bytes, but parsing ends at the zero byte at index 5, so the trailing x and y
  // are never seen.
  const char text[] = {' ', '1', '2', '.', '5', '\0', 'x', 'y'};
  ASSERT_TRUE(ParseDecimalText(text, sizeof text, v));
  EXPECT_EQ(v, 12.5);
  const char zeros[4] = {};
  // Zero bytes only hold no digit, so there is nothing to parse.
  EXPECT_FALSE(ParseDecimalText(zeros, sizeof zeros, v));
}

TEST(ParseDecimalText, RejectsWhatTheGrammarDoesNot) {
  // Tab is not treated as a blank, and on every rejection the output keeps its sentinel.
  for (const char* text : {"", "   ", "+", "-.", "1..2", "1.,2", "1e", "1e+", "e5", "1 2", "--1",
                           "+-1", "inf", "nan", "1e5.5", "0x1A", "1_000", "\t1", "1\t"}) {
    double v = -7;
    EXPECT_FALSE(ParseDecimalText(text, std::strlen(text), v)) << '"' << text << '"';
    EXPECT_EQ(v, -7) << text;
  }
}

TEST(ParseIntegerText, PlatformConversion) {
  struct Case {
    const char* text;
    bool ok;
    int64_t value;
  };
  // A positive "$8000000000000000" is 2^63, one past INT64_MAX and refused, while its negation is
  // exactly INT64_MIN and accepted; leading blanks pass but a trailing blank fails.
  const Case cases[] = {
      {"  12", true, 12},         {"-0x7fffffffffffffff", true, -INT64_MAX},
      {"9223372036854775807", true, INT64_MAX}, {"-9223372036854775808", true, INT64_MIN},
      {"9223372036854775808", false, 0},        {"$8000000000000000", false, 0},
      {"-$8000000000000000", true, INT64_MIN},  {"99999999999999999999", false, 0},
      {"12 ", false, 0},          {"1a", false, 0}, {"$", false, 0}, {"", false, 0},
      {"+$ff", true, 255},
  };
  for (const Case& c : cases) {
    int64_t v = -7;
    EXPECT_EQ(ParseIntegerText(c.text, std::strlen(c.text), INT64_MIN, INT64_MAX, v), c.ok) << c.text;
    EXPECT_EQ(v, c.ok ? c.value : -7) << c.text;
  }
  int64_t v = 0;
  // With 32-bit bounds, 2147483648 is INT32_MAX + 1 and refused, while -2147483648 is exactly
  // INT32_MIN.
  EXPECT_FALSE(ParseIntegerText("2147483648", 10, INT32_MIN, INT32_MAX, v));
  EXPECT_TRUE(ParseIntegerText("-2147483648", 11, INT32_MIN, INT32_MAX, v));
}

TEST(FormatFixedText, RoundsTheEighteenDigitExpansion) {
  struct Case {
    double value;
    int decimals;
    const char* text;
  };
  // 2.0625 is exact in binary and rounds away from zero to 2.063 either way; 1.005 and 9.995 are
  // stored just below, so they round down. Results that show only zeros lose the minus sign, as
  // for -0.0 and -0.004.
  const Case cases[] = {
      {2.0625, 3, "2.063"},     {-2.0625, 3, "-2.063"},  {1.005, 2, "1.00"},
      {0.5, 0, "1"},            {-0.5, 0, "-1"},         {0.49999999999999994, 0, "0"},
      {-0.0, 2, "0.00"},        {-0.004, 2, "0.00"},     {0.005, 2, "0.01"},
      {9.995, 2, "9.99"},       {99.5, 0, "100"},        {123456789012345678901.0, 0, "123456789012345684000"},
      {1e-20, 20, "0.00000000000000000001"}, {6e-21, 20, "0.00000000000000000001"},
      {4e-21, 20, "0.00000000000000000000"}, {1234.5, 3, "1234.500"},
  };
  for (const Case& c : cases) {
    char out[kFixedTextCapacity];
    const size_t n = FormatFixedText(c.value, c.decimals, out);
    EXPECT_EQ(std::string(out, n), c.text) << c.value << " " << c.decimals;
  }
}

TEST(FormatFixedText, ExtremesFitTheBuffer) {
  char out[kFixedTextCapacity];
  size_t n = FormatFixedText(-1.7976931348623157e308, kMaxDecimals, out);
  // The largest magnitude needs a sign, 309 integer digits, the point and kMaxDecimals decimals,
  // and its first 18 digits are 17976931348623157081 rounded up at the last place.
  EXPECT_EQ(n, 1 + 309 + 1 + static_cast<size_t>(kMaxDecimals));
  EXPECT_EQ(std::string(out, 19), "-179769313486231571");
  n = FormatFixedText(4.9e-324, 323, out);  // 4.94e-324: rounds to zero
  EXPECT_EQ(std::string(out, n), "0." + std::string(323, '0'));
  n = FormatFixedText(4.9e-324, 324, out);
  EXPECT_EQ(std::string(out, n), "0." + std::string(323, '0') + "5");
}

}  // namespace
}  // namespace qxdbf
