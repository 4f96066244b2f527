// Expression values and key texts over a real table: a table of cases of
// text -> key bytes, width and decimals, record by record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dbf/engine_util.h"
#include "dbf/errors.h"
#include "expr/expr_parser.h"
#include "expr/key_text.h"
#include "expr_test_table.h"

namespace {

using expr_test::Row;
using expr_test::SmallTable;
using qxexpr::TQxDBFExprParser;
using qxexpr::Value;

const std::vector<Row> kRows = {
    {"ABC", "12.50", "20000101", "T"},
    {"AB", "-1.50", "", "F"},
    {"", "", "", ""},  // every field blank: NULL
};

std::string Negated(std::string digits) {
  qxdbf::NegateDigits(digits);
  return digits;
}

struct KeyCase {
  int recno;
  const char* text;
  std::string key;
  int width = -1;     // -1: not checked
  int decimals = -1;
};

class KeyTexts : public ::testing::Test {
 protected:
  SmallTable small{kRows};
};

TEST_F(KeyTexts, TableOfCases) {
  const std::vector<KeyCase> cases = {
      // Fields: texts keep their size; numbers their width and decimals.
      {1, "NAME", "ABC   "},
      {3, "NAME", "      "},
      {1, "X", "12.50", 5, 2},
      {2, "X", Negated("01.50"), 5, 2},  // ",+.',"
      {3, "X", "00.00", 5, 2},
      {1, "FLAG", "T"},
      {3, "FLAG", "F"},
      {1, "D", "20000101"},
      {3, "D", "        "},
      // Subtraction or a negative literal, by what precedes the "-".
      {1, "X-1", "11.50", 5, 2},
      {1, "X -1", "11.50", 5, 2},
      {1, "(-1)", Negated("01"), 2, 0},
      {1, "2-1", "1", 1, 0},
      // Functions.
      {1, "DESCEND(D)", "0002780263", 10, 0},
      {3, "DESCEND(D)", "0005231808", 10, 0},
      {1, "DESCEND(X)", Negated("0000000012.50"), 13, 2},
      {1, "DESCEND(D + (1E308 * 10 - 1E308 * 10))", "0002816789", 10, 0},  // a date that is no number
      {1, "STR(1E308 * 10, 4)", "****"},
      {1, "DESCEND('AB')", std::string{static_cast<char>(191), static_cast<char>(190)}},
      {1, "DESCEND(FLAG)", "F"},
      {1, "STR(3.14159, 6, 2)", "  3.14"},
      {1, "STR(X)", "12.50"},
      {1, "STR(X, 3)", "***"},
      {3, "STR(X, 4)", "0.00"},  // a null field is 0 in a key
      {1, "SUBSTR('ABC', 4)", ""},
      {1, "SUBSTR('ABCDE', 2, 3)", "BCD"},
      {1, "RIGHT('ABC', 5)", "ABC"},
      {1, "LEFT(NAME, 2) + DTOS(D)", "AB20000101"},
      {3, "DTOS(D)", "        "},
      {1, "UPPER('aBc') + LOWER('DeF')", "ABCdef"},
      {1, "STRZERO(X, 7)", "0000013"},
      {1, "STRZERO(7)", "0000000007"},
      {1, "PADL(NAME, 8, '*')", "**ABC   "},
      {1, "PADC('AB', 5, '-')", "-AB--"},
      {1, "PADR(X, 7)", "12.50  "},
      {1, "ALLTRIM('  a b  ') + '|'", "a b|"},
      {1, "STRTRAN('aXa', 'a', 'aa')", "aaXaa"},
      {1, "STRTRAN('a    b', '  ', ' ')", "a b"},
      {1, "STRTRAN('aaaa', 'a', 'b', 2, 2)", "abba"},
      {1, "STUFF('ABCDEF', 2, 3, 'xy')", "AxyEF"},
      {1, "VAL('12.5kg')", "000013", 6, 0},
      {1, "YEAR(D)", "2000", 4, 0},
      {1, "MONTH(D) + DAY(D)", "002", 3, 0},
      {1, "IIF(FLAG, 'yes', 'no')", "yes"},
      {2, "IIF(FLAG, 'yes', 'no')", "no"},
      {1, "GETDATE('25/12/2020')", "20201225000000"},
      {1, "DATE(GETDATE('25/12/2020'))", "20201225"},
      {1, "D + 1", "20000102000000"},
      {1, "D - 1", "19991231"},
      {1, "X * 2", "025.00", 6, 2},
      {1, "X / 0", "00.00", 5, 2},  // division by zero gives 0
      {1, "SPACE(3) + 'x'", "   x"},
  };
  for (const KeyCase& c : cases) {
    small.GoTo(c.recno);
    TQxDBFExprParser parser(small.table());
    parser.CompileAsKey(c.text);
    EXPECT_EQ(parser.KeyText(), c.key) << c.text << " on record " << c.recno;
    if (c.width >= 0) {
      EXPECT_EQ(parser.KeyWidth(), c.width) << c.text;
    }
    if (c.decimals >= 0) {
      EXPECT_EQ(parser.KeyDecimals(), c.decimals) << c.text;
    }
  }
}

TEST_F(KeyTexts, NullKeyIsTheFillRepeatedToTheSize) {
  small.GoTo(3);
  TQxDBFExprParser parser(small.table());
  // A blank text field is its blanks; a blank date is null.
  parser.CompileAsKey("NAME + DTOS(D)");
  EXPECT_EQ(parser.KeyText(), std::string(14, ' '));
  parser.SetFillChar('_');
  EXPECT_EQ(parser.KeyText(), std::string(6, ' ') + std::string(8, '_'));
  parser.CompileAsKey("IIF(FLAG, D, D)");
  EXPECT_EQ(parser.KeyText(), "________");
}

TEST_F(KeyTexts, SortNumbersAndValueTypes) {
  small.GoTo(1);
  TQxDBFExprParser parser(small.table());
  parser.CompileAsKey("X");
  parser.KeyText();
  EXPECT_EQ(parser.SortNumber(), 13);
  EXPECT_EQ(parser.KeyValueType(), qxexpr::ValueType::kFloat);
  parser.CompileAsKey("FLAG");
  parser.KeyText();
  EXPECT_EQ(parser.SortNumber(), -1);
  parser.CompileAsKey("'ABCDE'");
  parser.KeyText();
  EXPECT_EQ(parser.SortNumber(), ('D' << 24) | ('C' << 16) | ('B' << 8) | 'A');
}

// The index builder's direct key copy computes the number from the record's
// bytes with this function; a key shorter than four bytes has fewer bytes.
TEST(TextSortNumber, TheFirstFourBytesTheLastOfThemMostSignificant) {
  EXPECT_EQ(qxexpr::TextSortNumber("", 0), 0u);
  EXPECT_EQ(qxexpr::TextSortNumber("A", 1), static_cast<uint32_t>('A'));
  EXPECT_EQ(qxexpr::TextSortNumber("AB", 2), static_cast<uint32_t>('B' << 8 | 'A'));
  EXPECT_EQ(qxexpr::TextSortNumber("\xFF\xFE\xFD\xFC\xFB", 5), 0xFCFDFEFFu);
  std::string key;
  Value v;
  v.SetString("AB");
  EXPECT_EQ(qxexpr::BuildKeyText(v, 2, ' ', key), static_cast<int32_t>('B' << 8 | 'A'));
}

TEST_F(KeyTexts, KeysFromGivenValues) {
  small.GoTo(1);
  TQxDBFExprParser parser(small.table());
  parser.CompileAsKey("NAME + STR(X, 6, 2)");
  Value name, x;
  name.SetString("AB");
  x.SetFloat(3);
  EXPECT_EQ(parser.KeyFromValues("name;x", {name, x}), "AB      3.00");
  // A field without a value is null: its fill, or nothing in a partial key.
  EXPECT_EQ(parser.KeyFromValues("NAME", {name}, '#'), "AB####  0.00");
  parser.SetPartialKey(true);
  EXPECT_EQ(parser.KeyFromValues("NAME", {name}), "AB");
  parser.SetPartialKey(false);
  // The record's own values again afterwards, with the blank fill.
  EXPECT_EQ(parser.KeyText(), "ABC    12.50");

  parser.CompileAsKey("X");
  x.SetFloat(1234.5);  // too wide for N(5,2)
  EXPECT_EQ(parser.KeyFromValues("X", {x}), "00.00");
}

TEST_F(KeyTexts, FieldListAndAcceptsFields) {
  TQxDBFExprParser parser(small.table());
  parser.CompileAsKey("UPPER(name) + DTOS(D) + STR(X)");
  EXPECT_EQ(parser.FieldList(), "NAME;D;X;");
  EXPECT_EQ(parser.AcceptsFields("NAME;D"), 2);
  EXPECT_EQ(parser.AcceptsFields("D;NAME"), 2);
  EXPECT_EQ(parser.AcceptsFields("D"), 0);
  EXPECT_EQ(parser.AcceptsFields("NAME;X"), 1);
  EXPECT_EQ(parser.AcceptsFields("NAM"), 0);
}

TEST_F(KeyTexts, KeysTooWideForAnIndexAreRefused) {
  small.GoTo(1);
  TQxDBFExprParser parser(small.table());
  parser.CompileAsKey("SPACE(256)");
  EXPECT_NO_THROW(parser.CheckIndexKeySize());
  parser.CompileAsKey("SPACE(200) + NAME + SPACE(51)");
  EXPECT_THROW(parser.CheckIndexKeySize(), qxdbf::EQxDBFError);
}

TEST_F(KeyTexts, EvaluationReusesItsTexts) {
  // Once the result texts have their sizes, evaluating record after record
  // keeps the same buffers.
  TQxDBFExprParser parser(small.table());
  parser.CompileAsFilter("UPPER(NAME) = 'ABC' .AND. X > 0", 0);
  small.GoTo(1);
  parser.Evaluate();
  const std::string& key = parser.KeyText();
  const char* data = key.data();
  for (int recno : {2, 1, 3, 1}) {
    small.GoTo(recno);
    parser.KeyText();
    EXPECT_EQ(parser.KeyText().data(), data);
  }
}

}  // namespace

namespace {

TEST(ExprAssign, TheValueIsStoredInTheNamedField) {
  SmallTable small({{"ABC", "12.50", "20000101", "T"}});
  qxdbf::TQxDBFNTX& table = small.table();
  TQxDBFExprParser parser(table);
  parser.CompileAsFilter("X * 2 + 1", 0, "X", qxexpr::kModeFunctions | qxexpr::kModeAssign);
  table.Edit();
  EXPECT_DOUBLE_EQ(qxexpr::AsDouble(parser.Evaluate()), 26);
  table.Post();
  table.Refresh();
  EXPECT_DOUBLE_EQ(table.FieldByName("X").AsFloat(), 26);
}

}  // namespace
