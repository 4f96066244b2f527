// Values of fields and parameters: text forms, money, dates and conversion
// errors.
#include <gtest/gtest.h>

#include "pos/ib_error.h"
#include "pos/ib_value.h"

namespace veltrix {
namespace {

// Day numbers from 30 December 1899.
constexpr int32_t kDay2014_03_05 = 41703;

// A default-constructed value is NULL, and each reader returns its type's zero instead of raising.
// Callers therefore need IsNull to tell NULL from a real zero or an empty text.
TEST(TIBValue, NullReadsAsEmptyZeroAndZeroDate) {
  const TIBValue null;
  EXPECT_TRUE(null.IsNull());
  EXPECT_EQ(null.AsString(), "");
  EXPECT_EQ(null.AsInteger(), 0);
  EXPECT_EQ(null.AsCurrency(), 0);
  EXPECT_EQ(null.AsDateTime(), 0.0);
  EXPECT_FALSE(null.AsBoolean());
}

TEST(TIBValue, TextForms) {
  // Currency is held in units of 1/10000 and printed with a comma decimal, dropping trailing
  // zeros, so 125000 prints as 12,5 and 30000 as 3. Dates count days from day 0, so -1.25 is day
  // -1 plus a quarter day, printed as 06:00:00.
  const std::pair<TIBValue, const char*> cases[] = {
      {TIBValue::Integer(-42), "-42"},
      {TIBValue::Currency(125000), "12,5"},
      {TIBValue::Currency(30000), "3"},
      {TIBValue::Currency(-5), "-0,0005"},
      {TIBValue::Scaled(-1234, 2), "-12,34"},
      {TIBValue::Float(0.25), "0,25"},
      {TIBValue::Date(kDay2014_03_05), "05/03/2014"},
      {TIBValue::Date(0), "30/12/1899"},
      {TIBValue::DateTime(kDay2014_03_05 + 0.5), "05/03/2014 12:00:00"},
      {TIBValue::DateTime(-1.25), "29/12/1899 06:00:00"},
      {TIBValue::Time(0.75), "18:00:00"},
      {TIBValue::Boolean(true), "True"},
      {TIBValue::Text("Caf\xe9 "), "Caf\xe9 "},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(value.AsString(), text);
}

TEST(TIBValue, MoneyFromEveryFormRoundsHalfAwayFromZero) {
  EXPECT_EQ(TIBValue::Integer(7).AsCurrency(), 70000);
  EXPECT_EQ(TIBValue::Scaled(12345, 2).AsCurrency(), 1234500);
  EXPECT_EQ(TIBValue::Scaled(123455, 5).AsCurrency(), 12346);
  EXPECT_EQ(TIBValue::Scaled(-123455, 5).AsCurrency(), -12346);
  EXPECT_EQ(TIBValue::Float(1.23456).AsCurrency(), 12346);
  // Text is trimmed and accepts either a comma or a dot as the decimal mark. "-0.00005" is -0.5
  // units and rounds to -1.
  EXPECT_EQ(TIBValue::Text(" 12,345 ").AsCurrency(), 123450);
  EXPECT_EQ(TIBValue::Text("-0.00005").AsCurrency(), -1);
  EXPECT_EQ(TIBValue::Text("5").AsCurrency(), 50000);
  // Read as integers, 2.5 and -2.5 round away from zero to 3 and -3.
  EXPECT_EQ(TIBValue::Scaled(25, 1).AsInteger(), 3);
  EXPECT_EQ(TIBValue::Scaled(-25, 1).AsInteger(), -3);
}

TEST(TIBValue, DatesFromText) {
  EXPECT_EQ(TIBValue::Text("05/03/2014").AsDateTime(), kDay2014_03_05);
  EXPECT_EQ(TIBValue::Text("2014-03-05").AsDateTime(), kDay2014_03_05);
  // Six hours is a quarter of a day, hence the +0.25.
  EXPECT_EQ(TIBValue::Text("05/03/2014 06:00").AsDateTime(), kDay2014_03_05 + 0.25);
  // A date read as an integer gives its day number.
  EXPECT_EQ(TIBValue::Date(kDay2014_03_05).AsInteger(), kDay2014_03_05);
}

// AsInteger raises EIBError with a message that quotes the offending text, or prints the number
// when it lies outside the range AsInteger returns, as 2^40 does.
TEST(TIBValue, BadConversionsRaiseNamingTheText) {
  const std::pair<TIBValue, std::string> bad[] = {
      {TIBValue::Text("12a"), "'12a'"},
      {TIBValue::Text(""), "''"},
      {TIBValue::Integer(int64_t{1} << 40), "1099511627776"},
  };
  for (const auto& [value, shown] : bad) {
    try {
      value.AsInteger();
      ADD_FAILURE() << shown;
    } catch (const EIBError& e) {
      EXPECT_NE(std::string(e.what()).find(shown), std::string::npos) << e.what();
    }
  }
  EXPECT_THROW(TIBValue::Text("1,2,3").AsCurrency(), EIBError);
  EXPECT_THROW(TIBValue::Text("99999999999999999999").AsCurrency(), EIBError);
  // Conversion to currency multiplies by 10000, so INT64_MAX / 100 overflows and must raise rather
  // than wrap.
  EXPECT_THROW(TIBValue::Integer(INT64_MAX / 100).AsCurrency(), EIBError);
  // The parser checks the calendar: 31 February does not exist.
  EXPECT_THROW(TIBValue::Text("31/02/2014").AsDateTime(), EIBError);
  EXPECT_THROW(TIBValue::Text("amanh\xe3").AsDateTime(), EIBError);
}

}  // namespace
}  // namespace veltrix
