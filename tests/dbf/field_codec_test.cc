// C, N, F, D and L fields of dBase III tables, the Visual FoxPro null flags
// and the blank record.
#include "dbf/field_codec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "codec_table.h"
#include "dbf/errors.h"

namespace qxdbf {
namespace {

using qxdbf_test::CodecTable;

// With trimming on, an all-blank field reads as "" with no value and counts as NULL. Without
// trimming, the same blanks come back as stored and count as a value. Only trailing blanks are
// cut: " A B  " keeps its leading blank.
TEST(CharacterField, ReadsWithAndWithoutTrimming) {
  struct Case {
    const char* stored;
    bool trim;
    const char* text;
    bool has_value;
    bool null_test;
  };
  const Case cases[] = {
      {"ABC   ", false, "ABC   ", true, false},
      {"ABC   ", true, "ABC", true, false},
      {"      ", false, "      ", true, false},
      {"      ", true, "", false, true},
      {" A B  ", true, " A B", true, false},
  };
  // Each case gets a fresh CodecTable, so no record bytes or context settings carry over from the
  // case before.
  for (const Case& c : cases) {
    CodecTable t;
    const auto& name = t.Add("NAME", 'C', 6);
    t.ctx.trim_c_type = c.trim;
    t.Put(name, c.stored);
    bool has = false;
    EXPECT_EQ(t.ReadText(name, &has), c.text) << c.stored << " trim " << c.trim;
    EXPECT_EQ(has, c.has_value) << c.stored << " trim " << c.trim;
    EXPECT_EQ(t.IsNull(name), c.null_test) << c.stored << " trim " << c.trim;
  }
}

// NEXT sits directly after NAME in the record. Writing eight letters into the six-byte NAME must
// cut the text to six without spilling into NEXT's "ZZ". A NULL write fills the field with blanks.
TEST(CharacterField, WritesLeftAlignedAndCutsToWidth) {
  CodecTable t;
  const auto& name = t.Add("NAME", 'C', 6);
  const auto& next = t.Add("NEXT", 'C', 2);
  t.Put(next, "ZZ");
  t.WriteText(name, "AB");
  EXPECT_EQ(t.Bytes(name), "AB    ");
  t.WriteText(name, "ABCDEFGH");
  EXPECT_EQ(t.Bytes(name), "ABCDEF");
  EXPECT_EQ(t.Bytes(next), "ZZ");
  t.WriteNull(name);
  EXPECT_EQ(t.Bytes(name), "      ");
}

// 300 is wider than one byte can count, so this checks that a C width above 255 survives both the
// write and the read. 299 letters are padded with one blank to fill the field.
TEST(CharacterField, WideFieldOf300Bytes) {
  CodecTable t;
  const auto& memo = t.Add("LONG", 'C', 300);
  const std::string text(299, 'x');
  t.WriteText(memo, text);
  EXPECT_EQ(t.Bytes(memo), text + " ");
  EXPECT_EQ(t.ReadText(memo), text + " ");
}

// Each value is written with 3 decimals and rounded half away from zero. 2.0625 is exact in
// binary, so it is a true tie: it becomes 2.063, and -2.0625 becomes -2.063. -0.0004 rounds to
// zero and loses its minus sign. 999.9996 gains a digit, becoming 1000.000.
TEST(NumericField, WritesFixedPointRoundedHalfAwayFromZero) {
  struct Case {
    double value;
    const char* stored;
  };
  const Case cases[] = {
      {1234.5, "    1234.500"},  {-0.5, "      -0.500"},   {2.0625, "       2.063"},
      {-2.0625, "      -2.063"}, {0.0004, "       0.000"},  {-0.0004, "       0.000"},
      {0.0005, "       0.001"},  {999.9996, "    1000.000"}, {-99999999.9, "-99999999.900"},
      {1.0005, "       1.000"},  // just below 1.0005 in binary  {0, "       0.000"},
  };
  for (const Case& c : cases) {
    CodecTable t;
    // The field width is taken from the expected text, so the value must fill it exactly. For
    // example, "    1234.500" gives width 12, and "-99999999.900" gives width 13.
    const auto& amount = t.Add("AMOUNT", 'N', static_cast<uint16_t>(std::string(c.stored).size()), 3);
    t.WriteAs<double>(amount, c.value);
    EXPECT_EQ(t.Bytes(amount), c.stored) << c.value;
  }
}

// A point or a comma may serve as the decimal sign, and an exponent is accepted. Text with both
// signs, two points, an embedded blank, trailing letters or a hex prefix has no value. 1e999
// overflows and is refused. 1e-999 underflows to a value of 0.
TEST(NumericField, ReadsPointOrCommaDecimals) {
  struct Case {
    const char* stored;
    bool has_value;
    double value;
  };
  const Case cases[] = {
      {"    1234.500", true, 1234.5}, {"    1234,500", true, 1234.5},
      {"    1.234,50", false, 0},     {"    1,234.50", false, 0},
      {"      -0.500", true, -0.5},   {"  +.5       ", true, 0.5},
      {"   1.5e2    ", true, 150},    {"   -2,5E-1  ", true, -0.25},
      {"    1.2.3   ", false, 0},     {"    12 3    ", false, 0},
      {"   1e       ", false, 0},     {"   - 5      ", false, 0},
      {"   .        ", false, 0},     {"   1e999    ", false, 0},
      {"  1e-999    ", true, 0},      {"    0.1     ", true, 0.1},
      {"   12abc    ", false, 0},     {"   0x10     ", false, 0},
  };
  for (const Case& c : cases) {
    CodecTable t;
    const auto& amount = t.Add("AMOUNT", 'N', 12, 3);
    t.Put(amount, c.stored);
    double v = -1;
    EXPECT_EQ(t.ReadAs(amount, v), c.has_value) << c.stored;
    // v starts at -1 and is compared even when the read fails, so a failed read must leave the
    // output at 0.
    EXPECT_EQ(v, c.value) << c.stored;
    // Only padding (blanks, a lone point) is NULL.
    EXPECT_EQ(t.IsNull(amount), std::string(c.stored).find_first_not_of(" .") == std::string::npos)
        << c.stored;
  }
}

// IsNull asks only whether the field holds more than padding, while ReadAs also asks whether the
// text parses. "  letters!  " is not NULL, and ReadFieldData with no buffer still reports data.
// Yet ReadAs fails and leaves 0.
TEST(NumericField, TheNullQuestionAndTheReadDiffer) {
  CodecTable t;
  const auto& amount = t.Add("AMOUNT", 'N', 12, 3);
  t.Put(amount, "  letters!  ");
  EXPECT_FALSE(t.IsNull(amount));
  EXPECT_TRUE(ReadFieldData(amount, t.record().data(), t.ctx, nullptr));
  double v = -1;
  EXPECT_FALSE(t.ReadAs(amount, v));
  EXPECT_EQ(v, 0.0);  // the buffer holds the empty value
  t.Put(amount, "            ");
  EXPECT_TRUE(t.IsNull(amount));
  EXPECT_FALSE(ReadFieldData(amount, t.record().data(), t.ctx, nullptr));
}

// The message must carry the rounded value and the field name, and the field must keep its old
// bytes. Width 6 with 2 decimals fits at most "999.99" and "-99.99". 999.995 rounds up to seven
// characters, so it is refused. NaN and infinity are refused as well.
TEST(NumericField, ValueWiderThanTheFieldIsRefusedAndNothingWritten) {
  CodecTable t;
  const auto& price = t.Add("PRICE", 'N', 6, 2);
  t.Put(price, "  1.00");
  try {
    t.WriteAs<double>(price, 12345.678);
    FAIL() << "no exception";
  } catch (const EQxDBFBadArgument& e) {
    const std::string message = e.what();
    EXPECT_NE(message.find("12345.68"), std::string::npos) << message;
    EXPECT_NE(message.find("PRICE"), std::string::npos) << message;
  }
  EXPECT_EQ(t.Bytes(price), "  1.00");
  // The widest value that fits still goes in.
  t.WriteAs<double>(price, -99.994);
  EXPECT_EQ(t.Bytes(price), "-99.99");
  t.WriteAs<double>(price, 999.994);
  EXPECT_EQ(t.Bytes(price), "999.99");
  EXPECT_THROW(t.WriteAs<double>(price, 999.995), EQxDBFBadArgument);  // "1000.00"
  EXPECT_THROW(t.WriteAs<double>(price, NAN), EQxDBFBadArgument);
  EXPECT_THROW(t.WriteAs<double>(price, INFINITY), EQxDBFBadArgument);
  EXPECT_EQ(t.Bytes(price), "999.99");
}

// Width 4 cannot hold even "0.500", which needs 5 characters, so any value with three decimals
// fails. The field stays as it started.
TEST(NumericField, WidthOfDecimalsAloneCanOverflow) {
  CodecTable t;
  const auto& ratio = t.Add("RATIO", 'N', 4, 3);  // "0.500" needs 5
  EXPECT_THROW(t.WriteAs<double>(ratio, 0.5), EQxDBFBadArgument);
  EXPECT_EQ(t.Bytes(ratio), "    ");
}

// The integer reader accepts a "$", "0x" or "X" hex prefix after an optional sign, so "-X10" reads
// -16. It also accepts leading zeros and a trailing point. A prefix with no digits, a lone sign,
// an embedded blank or a bad hex digit gives no value.
TEST(IntegerField, ReadsThePlatformIntegerText) {
  struct Case {
    const char* stored;
    bool has_value;
    int32_t value;
  };
  const Case cases[] = {
      {"    42", true, 42},   {"42    ", true, 42}, {"   $2A", true, 42},  {"  0x1F", true, 31},
      {"  -X10", true, -16},  {"   -42", true, -42}, {"   +42", true, 42},  {"   4 2", false, 0},
      {"      ", false, 0},   {"    0x", false, 0},  {"     -", false, 0},  {"   $FG", false, 0},
      {"000042", true, 42},   {"  42. ", true, 42},
  };
  for (const Case& c : cases) {
    CodecTable t;
    const auto& qty = t.Add("QTY", 'N', 6);
    // A 'N' field of width 6 with no decimals must be typed ftInteger, or the cases below would
    // test a different reader.
    ASSERT_EQ(qty.Layout().data_type, ftInteger);
    t.Put(qty, c.stored);
    int32_t v = -1;
    EXPECT_EQ(t.ReadAs(qty, v), c.has_value) << c.stored;
    EXPECT_EQ(v, c.value) << c.stored;
  }
}

// Other writers store numbers with decimals in fields without: the number
// is read, rounded to the integer form (halves away from zero) where it has
// a fraction, and its text is kept for showing it as it stands. Text that
// is no number stays without a value.
TEST(IntegerField, NumbersWrittenWithDecimals) {
  struct Case {
    const char* stored;
    bool has_value;
    int64_t value;
    const char* unheld;  // the text shown as stored; "" when the integer holds it
  };
  const Case cases[] = {
      {"   2.0", true, 2, ""},          {"  2.00", true, 2, ""},          {"  -3. ", true, -3, ""},
      {"  2,00", true, 2, ""},          {"-0.000", true, 0, ""},          {"   1E3", true, 1000, ""},
      {" 2.50 ", true, 3, "2.50"},      {"-2.500", true, -3, "-2.500"},   {"  0.4 ", true, 0, "0.4"},
      {"  1,25", true, 1, "1,25"},      {"  2.5x", false, 0, ""},         {"   abc", false, 0, ""},
      {" 1.2.3", false, 0, ""},         {"      ", false, 0, ""},         {"  .   ", false, 0, ""},
  };
  for (const Case& c : cases) {
    CodecTable t;
    const auto& qty = t.Add("QTY", 'N', 6);
    t.Put(qty, c.stored);
    int32_t v = -1;
    EXPECT_EQ(t.ReadAs(qty, v), c.has_value) << c.stored;
    EXPECT_EQ(v, c.value) << c.stored;
    std::string unheld;
    // UnheldNumberText returns true only when the integer cannot show the stored number as it
    // stands. " 2.50 " reads as 3 but reports "2.50", trimmed. "2.0" and "-0.000" are held
    // exactly, so they report nothing.
    EXPECT_EQ(UnheldNumberText(qty, t.record().data(), t.ctx, unheld), *c.unheld != '\0') << c.stored;
    EXPECT_EQ(unheld, c.unheld) << c.stored;
  }
  // Beyond the 64-bit range: no integer at all, the text all the same.
  CodecTable t;
  // 1.5E30 is beyond the int64 range. The read fails, yet the field is not NULL, and its trimmed
  // text is still given back.
  const auto& big = t.Add("BIG", 'N', 20);
  t.Put(big, "             1.5E30 ");
  int64_t v = -1;
  EXPECT_FALSE(t.ReadAs(big, v));
  EXPECT_FALSE(t.IsNull(big));
  std::string unheld;
  EXPECT_TRUE(UnheldNumberText(big, t.record().data(), t.ctx, unheld));
  EXPECT_EQ(unheld, "1.5E30");
  // Fields with decimals hold such numbers themselves.
  const auto& price = t.Add("PRICE", 'N', 6, 1);
  t.Put(price, "  2.55");
  EXPECT_FALSE(UnheldNumberText(price, t.record().data(), t.ctx, unheld));
}

// Only LARGE's type is checked: width 10 maps to ftLargeint. SMALL, at width 9, must refuse a
// value that needs 32 unsigned bits when read into an int32_t.
TEST(IntegerField, RangeFollowsTheDatasetType) {
  CodecTable t;
  const auto& small = t.Add("SMALL", 'N', 9);
  const auto& large = t.Add("LARGE", 'N', 10);
  ASSERT_EQ(large.Layout().data_type, ftLargeint);
  int32_t v32 = 0;
  t.Put(small, "$FFFFFFFF");  // 4294967295: beyond 32 bits
  EXPECT_FALSE(t.ReadAs(small, v32));
  t.Put(small, "999999999");
  EXPECT_TRUE(t.ReadAs(small, v32));
  EXPECT_EQ(v32, 999999999);

  // 2147483648 is one past the int32 maximum and exactly ten characters wide. It must go through
  // int64 and fill the field with no padding. 12345678901 has eleven digits, so it is refused and
  // the field keeps "      -123".
  t.WriteAs<int64_t>(large, 2147483648);
  EXPECT_EQ(t.Bytes(large), "2147483648");
  int64_t v64 = 0;
  EXPECT_TRUE(t.ReadAs(large, v64));
  EXPECT_EQ(v64, 2147483648);
  t.WriteAs<int64_t>(large, -123);
  EXPECT_EQ(t.Bytes(large), "      -123");
  EXPECT_THROW(t.WriteAs<int64_t>(large, 12345678901), EQxDBFBadArgument);
  EXPECT_EQ(t.Bytes(large), "      -123");
}

// At width 6, -99999 fits exactly, sign included. 1234567 and -100000 each need seven characters,
// so both are refused without touching the stored "-99999".
TEST(IntegerField, WritesRightAlignedAndRefusesWiderValues) {
  CodecTable t;
  const auto& qty = t.Add("QTY", 'N', 6);
  t.WriteAs<int32_t>(qty, 42);
  EXPECT_EQ(t.Bytes(qty), "    42");
  t.WriteAs<int32_t>(qty, -99999);
  EXPECT_EQ(t.Bytes(qty), "-99999");
  EXPECT_THROW(t.WriteAs<int32_t>(qty, 1234567), EQxDBFBadArgument);
  EXPECT_THROW(t.WriteAs<int32_t>(qty, -100000), EQxDBFBadArgument);
  EXPECT_EQ(t.Bytes(qty), "-99999");
  t.WriteNull(qty);
  EXPECT_EQ(t.Bytes(qty), "      ");
}

// Day numbers count from 1 for "00010101". 19000229 is refused because 1900 is a century year not
// divisible by 400, while 20000229 passes. Digits outside the calendar give no value. Only the
// eight blanks count as NULL; "00000000" is a non-NULL text without a value.
TEST(DateField, ReadsDigitsThatFormARealDate) {
  struct Case {
    const char* stored;
    bool has_value;
    int32_t day_number;
  };
  const Case cases[] = {
      {"20240229", true, 738945}, {"20230229", false, 0}, {"00000000", false, 0},
      {"2024 1 5", false, 0},     {"        ", false, 0}, {"18991230", true, kDateDelta},
      {"00010101", true, 1},      {"99991231", true, 3652059}, {"20241301", false, 0},
      {"20240431", false, 0},     {"19000229", false, 0}, {"20000229", true, 730179},
  };
  for (const Case& c : cases) {
    CodecTable t;
    const auto& when = t.Add("WHEN", 'D', 8);
    t.Put(when, c.stored);
    int32_t v = -1;
    EXPECT_EQ(t.ReadAs(when, v), c.has_value) << c.stored;
    EXPECT_EQ(v, c.day_number) << c.stored;
    EXPECT_EQ(t.IsNull(when), std::string(c.stored) == "        ") << c.stored;
  }
}

TEST(DateField, WritesEightDigitsAndRefusesDaysOutsideTheCalendar) {
  CodecTable t;
  const auto& when = t.Add("WHEN", 'D', 8);
  t.WriteAs<int32_t>(when, 738950);  // 5 March 2024
  EXPECT_EQ(t.Bytes(when), "20240305");
  t.WriteAs<int32_t>(when, 364513);  // 1 January 999
  EXPECT_EQ(t.Bytes(when), "09990101");
  t.WriteAs<int32_t>(when, 730179);
  EXPECT_EQ(t.Bytes(when), "20000229");
  // Day 0 lies before "00010101", which is day 1. Day 3652060 lies past "99991231", which is day
  // 3652059. Both must be refused without overwriting the stored date.
  EXPECT_THROW(t.WriteAs<int32_t>(when, 0), EQxDBFBadArgument);
  EXPECT_THROW(t.WriteAs<int32_t>(when, 3652060), EQxDBFBadArgument);
  EXPECT_EQ(t.Bytes(when), "20000229");
  t.WriteNull(when);
  EXPECT_EQ(t.Bytes(when), "        ");
}

// 146097 days is one full 400-year Gregorian cycle, so every month length and leap rule is crossed
// once. ASSERT stops at the first day that fails to come back.
TEST(DateField, EveryDayOfFourCenturiesRoundTrips) {
  CodecTable t;
  const auto& when = t.Add("WHEN", 'D', 8);
  for (int32_t day = 693596; day < 693596 + 146097; ++day) {
    t.WriteAs<int32_t>(when, day);
    int32_t back = 0;
    ASSERT_TRUE(t.ReadAs(when, back)) << day << " " << t.Bytes(when);
    ASSERT_EQ(back, day) << t.Bytes(when);
  }
}

// T, Y and their lower-case forms read true, and F, N and theirs read false. '?', a blank or any
// other letter reads as NULL with no value. v starts at 7 so that a failed read is seen to reset
// it.
TEST(LogicalField, TrueAndFalseInEveryLetterTheWritersUse) {
  struct Case {
    char stored;
    bool has_value;
    uint16_t value;
    bool null_test;
  };
  const Case cases[] = {
      {'T', true, 1, false}, {'F', true, 0, false}, {'t', true, 1, false},  {'f', true, 0, false},
      {'Y', true, 1, false}, {'y', true, 1, false}, {'N', true, 0, false},  {'n', true, 0, false},
      {'?', false, 0, true}, {' ', false, 0, true}, {'X', false, 0, true},
  };
  for (const Case& c : cases) {
    CodecTable t;
    const auto& flag = t.Add("FLAG", 'L', 1);
    t.Put(flag, std::string(1, c.stored));
    uint16_t v = 7;
    EXPECT_EQ(t.ReadAs(flag, v), c.has_value) << c.stored;
    EXPECT_EQ(v != 0, c.value != 0) << c.stored;
    EXPECT_EQ(t.IsNull(flag), c.null_test) << c.stored;
  }
  CodecTable t;
  const auto& flag = t.Add("FLAG", 'L', 1);
  // Any nonzero value writes 'T', not only 1.
  t.WriteAs<uint16_t>(flag, 0xFFFF);
  EXPECT_EQ(t.Bytes(flag), "T");
  t.WriteAs<uint16_t>(flag, 0);
  EXPECT_EQ(t.Bytes(flag), "F");
  t.WriteNull(flag);
  EXPECT_EQ(t.Bytes(flag), " ");
}

// A Visual FoxPro table with nullable C, N, M and I fields, a non-nullable
// I and M, and the _NULLFLAGS byte.
class NullFlags : public ::testing::Test {
 protected:
  // Only the fields flagged 0x02 take null bits. By the flag values in the tests below, these are
  // assigned in declaration order: NAME bit 0, QTY bit 1, NOTES bit 2 and CODE bit 3.
  NullFlags()
      : t(xVisualFoxPro, xVisualFoxPro),
        name(t.Add("NAME", 'C', 5, 0, 0x02)),
        qty(t.Add("QTY", 'N', 5, 0, 0x02)),
        notes(t.Add("NOTES", 'M', 4, 0, 0x02)),
        code(t.Add("CODE", 'I', 4, 0, 0x02)),
        plain(t.Add("PLAIN", 'I', 4)),
        pic(t.Add("PIC", 'G', 4)) {
    // Blank runs after AddNullFlags, so the new flags byte is part of the blanked record and
    // starts at 0xFF.
    t.AddNullFlags();
    t.Blank();
  }
  // Only the first flags byte is read, which is enough for the four nullable fields here.
  uint8_t Flags() { return t.record()[static_cast<size_t>(t.ctx.null_flags_offset)]; }

  CodecTable t;
  const TQxDBFFieldDef& name;
  const TQxDBFFieldDef& qty;
  const TQxDBFFieldDef& notes;
  const TQxDBFFieldDef& code;
  const TQxDBFFieldDef& plain;
  const TQxDBFFieldDef& pic;
};

// PIC is listed with the nullable fields although it has no null bit, because its memo pointer of
// zero bytes makes it NULL too.
TEST_F(NullFlags, ANewRecordHasEveryNullableFieldNull) {
  EXPECT_EQ(Flags(), 0xFF);
  for (const TQxDBFFieldDef* def : {&name, &qty, &notes, &code, &pic}) {
    EXPECT_TRUE(t.IsNull(*def)) << def->Name();
    std::vector<uint8_t> value;
    EXPECT_FALSE(t.Read(*def, value)) << def->Name();
  }
  int32_t v = -1;
  EXPECT_TRUE(t.ReadAs(plain, v));  // not nullable: 4 zero bytes read 0
  EXPECT_EQ(v, 0);
}

// Writing a value clears only that field's bit: 0xFE after NAME, then 0xF6 after CODE. A NULL
// write sets the bit back and leaves the stored bytes as they were.
TEST_F(NullFlags, WritingAValueClearsTheBitAndNullSetsItLeavingTheBytes) {
  t.WriteText(name, "ABC");
  EXPECT_EQ(Flags(), 0xFE);
  EXPECT_EQ(t.ReadText(name), "ABC  ");
  t.WriteAs<int32_t>(code, -7);
  EXPECT_EQ(Flags(), 0xF6);
  EXPECT_EQ(t.Bytes(code), std::string("\xF9\xFF\xFF\xFF", 4));

  t.WriteNull(name);
  t.WriteNull(code);
  EXPECT_EQ(Flags(), 0xFF);
  EXPECT_TRUE(t.IsNull(name));
  EXPECT_EQ(t.Bytes(name), "ABC  ");
  EXPECT_EQ(t.Bytes(code), std::string("\xF9\xFF\xFF\xFF", 4));
}

// The null bit is set by hand while the block number is still present. The read still returns
// block 7, so a nullable memo is judged by its pointer, and a NULL write zeroes the four pointer
// bytes.
TEST_F(NullFlags, MemoNullIsDecidedByTheBlockNumber) {
  const uint32_t block = 7;
  t.WriteAs<uint32_t>(notes, block);
  EXPECT_EQ(Flags() & 0x04, 0);
  t.record()[static_cast<size_t>(t.ctx.null_flags_offset)] |= 0x04;  // bit set, block present
  uint32_t v = 0;
  EXPECT_TRUE(t.ReadAs(notes, v));
  EXPECT_EQ(v, block);
  t.WriteNull(notes);
  EXPECT_EQ(t.Bytes(notes), std::string(4, '\0'));
  EXPECT_TRUE(t.IsNull(notes));
}

// PLAIN has no null bit, so a NULL write leaves its 12 and the flags unchanged. PIC is a memo
// pointer, so its four bytes are zeroed instead.
TEST_F(NullFlags, FieldsThatCannotStoreNullIgnoreANullWriteExceptMemoPointers) {
  t.WriteAs<int32_t>(plain, 12);
  t.WriteAs<uint32_t>(pic, 9);
  const uint8_t before = Flags();
  t.WriteNull(plain);
  t.WriteNull(pic);
  EXPECT_EQ(Flags(), before);
  int32_t v = 0;
  EXPECT_TRUE(t.ReadAs(plain, v));
  EXPECT_EQ(v, 12);
  EXPECT_EQ(t.Bytes(pic), std::string(4, '\0'));
  EXPECT_TRUE(t.IsNull(pic));
}

// This table has no null flags byte, so a NULL write stores each type's empty value: blanks for C,
// N and D, and zero bytes for T. N and D then read as NULL.
TEST(VisualFoxProEmptyValue, FieldsWithoutANullFlagTakeTheirEmptyValue) {
  // Without a null bit to set, a NULL write once left the old value in
  // place: a cleared field read back unchanged.
  CodecTable t(xVisualFoxPro);
  const TQxDBFFieldDef& name = t.Add("NAME", 'C', 5);
  const TQxDBFFieldDef& qty = t.Add("QTY", 'N', 5, 1);
  const TQxDBFFieldDef& day = t.Add("DAY", 'D', 8);
  const TQxDBFFieldDef& stamp = t.Add("STAMP", 'T', 8);
  t.Put(name, "ABC  ");
  t.Put(qty, " 12.5");
  t.Put(day, "20240229");
  t.Put(stamp, std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8));
  for (const TQxDBFFieldDef* def : {&name, &qty, &day, &stamp}) t.WriteNull(*def);
  EXPECT_EQ(t.Bytes(name), "     ");
  EXPECT_EQ(t.Bytes(qty), "     ");
  EXPECT_EQ(t.Bytes(day), "        ");
  EXPECT_EQ(t.Bytes(stamp), std::string(8, '\0'));
  EXPECT_TRUE(t.IsNull(qty));
  EXPECT_TRUE(t.IsNull(day));
}

// QTY is five wide, so 123456 is refused. The refused write must not clear QTY's null bit.
TEST_F(NullFlags, ARefusedValueKeepsTheBit) {
  EXPECT_THROW(t.WriteAs<int32_t>(qty, 123456), EQxDBFBadArgument);
  EXPECT_EQ(Flags(), 0xFF);
}

// Nine nullable fields need nine bits, so a second flags byte is added. Field 8 takes bit 0 of
// that byte, and writing it turns the byte into 0xFE while the first byte stays 0xFF.
TEST(NullFlagsLayout, NineNullableFieldsUseTwoBytes) {
  CodecTable t(xVisualFoxPro);
  std::vector<const TQxDBFFieldDef*> fields;
  for (int i = 0; i < 9; ++i) fields.push_back(&t.Add("F" + std::to_string(i), 'L', 1, 0, 0x02));
  t.AddNullFlags();
  t.Blank();
  ASSERT_EQ(t.ctx.null_flags_width, 2);
  t.WriteAs<uint16_t>(*fields[8], 1);
  const size_t flags = static_cast<size_t>(t.ctx.null_flags_offset);
  EXPECT_EQ(t.record()[flags], 0xFF);
  EXPECT_EQ(t.record()[flags + 1], 0xFE);
  EXPECT_FALSE(t.IsNull(*fields[8]));
  EXPECT_TRUE(t.IsNull(*fields[7]));
}

// A dBase III table ignores the 0x02 flag, so a NULL write on NAME just stores blanks.
TEST(NullFlagsLayout, OtherVersionsIgnoreTheNullableFlag) {
  CodecTable t(xBaseIII);
  const auto& name = t.Add("NAME", 'C', 3, 0, 0x02);
  t.WriteNull(name);
  EXPECT_EQ(t.Bytes(name), "   ");
  t.WriteText(name, "X");
  EXPECT_EQ(t.ReadText(name), "X  ");
}

// The record is 1 + 4 + 6 + 8 + 1 + 10 = 30 bytes. After Blank, every byte must be a blank, the
// memo pointer included, whatever the record held before.
TEST(BlankRecord, DBaseIIIRecordIsAllBlank) {
  CodecTable t;
  t.Add("NAME", 'C', 4);
  t.Add("QTY", 'N', 6, 2);
  t.Add("WHEN", 'D', 8);
  t.Add("FLAG", 'L', 1);
  t.Add("NOTES", 'M', 10);
  std::fill(t.record().begin(), t.record().end(), 'x');
  t.Blank();
  EXPECT_EQ(std::string(t.record().begin(), t.record().end()), std::string(30, ' '));
}

// The record's first byte, the deletion marker in dBase records, starts blank, and so do the
// nullable C field and the extended S4_N field. T, Y, I, B, M and the CLOB field start as zero
// bytes. The last byte, where the test expects the flags, starts at all ones.
TEST(BlankRecord, BinaryFieldsStartZeroedAndNullFlagsAllOnes) {
  CodecTable t(xVisualFoxPro, xVisualFoxPro);
  const auto& name = t.Add("NAME", 'C', 2, 0, 0x02);
  const auto& stamp = t.Add("STAMP", 'T', 8);
  const auto& money = t.Add("MONEY", 'Y', 8);
  const auto& code = t.Add("CODE", 'I', 4);
  const auto& ratio = t.Add("RATIO", 'B', 8);
  const auto& notes = t.Add("NOTES", 'M', 4);
  const auto& clob = t.AddExtended("CLOB", dbftClob);
  const auto& count = t.AddExtended("COUNT", dbftS4_N);
  t.AddNullFlags();
  t.Blank();
  EXPECT_EQ(t.record()[0], ' ');
  EXPECT_EQ(t.Bytes(name), "  ");
  for (const TQxDBFFieldDef* def : {&stamp, &money, &code, &ratio, &notes, &clob})
    EXPECT_EQ(t.Bytes(*def), std::string(static_cast<size_t>(def->Width()), '\0')) << def->Name();
  EXPECT_EQ(t.Bytes(count), "     ");
  EXPECT_EQ(t.record().back(), 0xFF);
  EXPECT_TRUE(t.IsNull(stamp));  // zero bytes of a new record are no date
  EXPECT_TRUE(t.IsNull(count));
}

// In a dBase VII table, I, +, O and @ start as zero bytes and read as NULL. The 10-wide 'B' field
// starts as blanks and is NULL as well.
TEST(BlankRecord, DBase7BinaryFieldsAndTextMemoPointers) {
  CodecTable t(xBaseVII, xBaseVII);
  const auto& code = t.Add("CODE", 'I', 4);
  const auto& seq = t.Add("SEQ", '+', 4);
  const auto& real = t.Add("REAL", 'O', 8);
  const auto& stamp = t.Add("STAMP", '@', 8);
  const auto& blob = t.Add("BLOB", 'B', 10);
  t.Blank();
  for (const TQxDBFFieldDef* def : {&code, &seq, &real, &stamp}) {
    EXPECT_EQ(t.Bytes(*def), std::string(static_cast<size_t>(def->Width()), '\0')) << def->Name();
    EXPECT_TRUE(t.IsNull(*def)) << def->Name();
  }
  EXPECT_EQ(t.Bytes(blob), std::string(10, ' '));
  EXPECT_TRUE(t.IsNull(blob));
}

}  // namespace
}  // namespace qxdbf
