// The operators and functions Clipper programs write, on a real table:
// key texts with their widths, and filters on values and nulls.
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "dbf/engine_util.h"
#include "dbf/errors.h"
#include "expr/expr_parser.h"
#include "expr_test_table.h"

namespace {

using expr_test::SmallTable;
using qxexpr::TQxDBFExprParser;

// NAME C(6), X N(5,2), D D, FLAG L; record 2 is marked deleted, record 3
// is blank all through.
const std::vector<expr_test::Row> kRows = {
    {"ABC", "12.50", "20000101", "T"},
    {"ab", "-1.55", "", "F", true},
    {"", "", "", ""},
};

// Passes a copy of the digit text through qxdbf::NegateDigits, giving the expected key for a
// negative number such as X on record 1 negated.
std::string Negated(std::string digits) {
  qxdbf::NegateDigits(digits);
  return digits;
}

struct KeyCase {
  int recno;
  const char* text;
  std::string key;
  int width = -1;  // -1: not checked
  // Uses the same -1 sentinel as width: the decimals go unchecked.
  int decimals = -1;
};

class ClipperExpressions : public ::testing::Test {
 protected:
  SmallTable small{kRows};
};

TEST_F(ClipperExpressions, KeyTexts) {
  // Each case names a record, the expression, the key text and optionally its width and decimals.
  // For example, STR(X % 5, 5, 2) on record 1 takes 12.50 % 5 = 2.5 and gives " 2.50". STR(-7 % 3,
  // 2) gives "-1", so the sign follows the dividend. ROUND(1250, -2) rounds to hundreds, giving
  // 1300.
  const std::vector<KeyCase> cases = {
      // $ == != # % and unary minus.
      {1, "IIF('B' $ NAME, 'y', 'n')", "y"},
      {1, "IIF('' $ NAME, 'y', 'n')", "n"},
      {3, "IIF('A' $ NAME, 'y', 'n')", "n"},
      {1, "IIF(NAME == 'ABC', 'y', 'n')", "n"},  // the field keeps its blanks
      {1, "IIF(TRIM(NAME) == 'ABC', 'y', 'n')", "y"},
      {1, "IIF(NAME = 'ABC', 'y', 'n')", "y"},
      {1, "IIF(X != 12.5, 'y', 'n')", "n"},
      {2, "IIF(X # 12.5, 'y', 'n')", "y"},
      {1, "STR(X % 5, 5, 2)", " 2.50"},
      {1, "STR(-7 % 3, 2)", "-1"},
      {1, "STR(X % 0, 4, 1)", " 0.0"},
      {1, "-X", Negated("12.50"), 5, 2},
      {2, "-X", "01.55", 5, 2},
      {3, "-X", "00.00", 5, 2},
      {1, "STR(-X, 6, 1)", " -12.5"},
      {1, "STR(- (X + 1), 6, 1)", " -13.5"},
      // EMPTY, LEN, AT, RAT.
      {1, "EMPTY(NAME)", "F", 1},
      {3, "EMPTY(NAME)", "T"},
      {2, "EMPTY(D)", "T"},
      {3, "EMPTY(X)", "T"},
      {2, "EMPTY(FLAG)", "T"},
      {1, "EMPTY(' ')", "T"},
      {1, "LEN(NAME)", "0000000006", 10, 0},
      {1, "LEN(TRIM(NAME))", "0000000003"},
      {3, "LEN(TRIM(NAME))", "0000000000"},
      {1, "STR(AT('B', NAME), 2)", " 2"},
      {1, "STR(AT('Z', NAME), 2)", " 0"},
      {1, "STR(AT('', NAME), 2)", " 0"},
      {1, "STR(RAT(' ', NAME), 2)", " 6"},
      // DELETED, RECNO.
      {2, "DELETED()", "T"},
      {1, "DELETED()", "F"},
      {2, "RECNO()", "0000000002", 10, 0},
      {3, "STR(RECNO(), 3)", "  3"},
      // ROUND, INT, ABS, MIN, MAX.
      {1, "ROUND(X, 0)", "00013", 5, 0},
      {2, "STR(ROUND(X, 1), 5, 1)", " -1.6"},
      {1, "STR(ROUND(1250, -2), 5)", " 1300"},
      {1, "INT(X)", "00012", 5, 0},
      {2, "STR(INT(X), 3)", " -1"},
      {2, "ABS(X)", "01.55", 5, 2},
      {1, "STR(MAX(X, 100), 6, 2)", "100.00"},
      {1, "STR(MIN(X, 100), 6, 2)", " 12.50"},
      {1, "MAX(D, CTOD('01/01/1999'))", "20000101"},
      {1, "MIN('b', 'a')", "a"},
      // CTOD, DTOC.
      {1, "DTOC(D)", "01/01/2000"},
      {2, "DTOC(D)", "  /  /    "},
      {1, "DTOS(CTOD('31/12/1999'))", "19991231"},
      {1, "DTOS(CTOD('31/12/99'))", "19991231"},
      {1, "DTOS(CTOD('xx'))", "        "},
      // REPLICATE, IS..., CHR, ASC.
      {1, "REPLICATE('ab', 3)", "ababab"},
      {1, "REPLICATE('ab', 0) + 'x'", "x"},
      {1, "REPLICATE('-', -1) + 'x'", "x"},
      {1, "ISALPHA(NAME)", "T"},
      {3, "ISALPHA(NAME)", "F"},
      {2, "ISUPPER(NAME)", "F"},
      {2, "ISLOWER(NAME)", "T"},
      {1, "ISDIGIT('1a')", "T"},
      {1, "ISDIGIT(NAME)", "F"},
      {1, "CHR(ASC(NAME) + 1)", "B"},
      {1, "CHR(321)", "A"},
      {1, "STR(ASC(''), 3)", "  0"},
      // TRANSFORM.
      {2, "TRANSFORM(NAME, '@!')", "AB    "},
      {1, "TRANSFORM('abc12', '!X-99')", "Ab-c1"},
      {1, "TRANSFORM('ab', '@! XXXX')", "AB  "},
      {1, "TRANSFORM(X, '999.99')", " 12.50"},
      {2, "TRANSFORM(X, '999.99')", " -1.55"},
      {1, "TRANSFORM(1234.5, '9,999.9')", "1,234.5"},
      {1, "TRANSFORM(12.5, '9,999.9')", "   12.5"},
      {1, "TRANSFORM(X, '9.9')", "***"},
      {1, "TRANSFORM(D, '')", "01/01/2000"},
  };
  // The record is positioned before each parser is built, and every case gets its own parser, so
  // no compiled state carries from one case to the next.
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

// KeySize is the text size fixed at compile time. REPLICATE(NAME, 3) is three times the
// six-character field, 18. TRANSFORM with '@! 999' takes its size from the three picture
// characters after the function part, not from the field.
TEST_F(ClipperExpressions, KeySizesOfTextFunctions) {
  const std::vector<std::pair<const char*, int>> cases = {
      {"TRANSFORM(NAME, '@!')", 6}, {"TRANSFORM(NAME, '@! 999')", 3}, {"REPLICATE(NAME, 3)", 18},
      {"CHR(65)", 1},               {"DTOC(D)", 10},                  {"LEFT(NAME, 2) + REPLICATE('-', 2)", 4},
  };
  for (const auto& [text, size] : cases) {
    TQxDBFExprParser parser(small.table());
    parser.CompileAsKey(text);
    EXPECT_EQ(parser.KeySize(), size) << text;
  }
}

TEST_F(ClipperExpressions, TodayIsTheLocalDate) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char today[16];
  // Formats the local date as YYYYMMDD. That compares as text in date order, which the check below
  // relies on.
  std::strftime(today, sizeof today, "%Y%m%d", &local);
  small.GoTo(1);
  TQxDBFExprParser parser(small.table());
  parser.CompileAsKey("DTOS(DATE())");
  const std::string key = parser.KeyText();
  // Around midnight the clock may pass a day between the two readings.
  EXPECT_TRUE(key == today || key > today) << key;
  // Record 1's D is 2000-01-01, so it is earlier than any current date.
  parser.CompileAsFilter("D < DATE()", 0);
  EXPECT_TRUE(parser.Accepts());
}

TEST_F(ClipperExpressions, FiltersOnValuesAndNulls) {
  struct FilterCase {
    int recno;
    const char* text;
    bool accepts;
  };
  const std::vector<FilterCase> cases = {
      {1, "'B' $ NAME", true},
      {2, "'B' $ NAME", false},
      {3, "'B' $ NAME", false},
      {1, "NAME == 'ABC'", false},
      {1, "NAME == 'ABC   '", true},
      {1, "X != 12.5", false},
      {2, "X # 12.5", true},
      {3, "X != 12.5", true},
      {1, "X % 5 = 2.5", true},
      {1, "-X < 0", true},
      {3, "EMPTY(NAME) .AND. EMPTY(X) .AND. EMPTY(D) .AND. EMPTY(FLAG)", true},
      {2, "DELETED()", true},
      {1, "!DELETED()", true},
      {2, "RECNO() = 2", true},
      {1, "LEN(NAME) = 6", true},
      {3, "LEN(NAME) = 6", true},
      {3, "AT('A', NAME) = 0", true},
      {1, "MAX(X, 20) = 20", true},
      {3, "MAX(X, 20) = 20", false},  // null against a number: no maximum
      {1, "D = CTOD('01/01/2000')", true},
      {1, "ISUPPER(NAME) .AND. !ISLOWER(NAME)", true},
      {1, "TRANSFORM(NAME, '@!') = 'ABC'", true},
  };
  // Compiles each case as a filter on the positioned record and checks only whether it is
  // accepted.
  for (const FilterCase& c : cases) {
    small.GoTo(c.recno);
    TQxDBFExprParser parser(small.table());
    parser.CompileAsFilter(c.text, 0);
    EXPECT_EQ(parser.Accepts(), c.accepts) << c.text << " on record " << c.recno;
  }
}

// One parser is compiled once and evaluated across records 1, 3, 2, 3. Record 3 must pass both
// times, including after records that fail, so each result depends only on the current record.
TEST_F(ClipperExpressions, ANullAfterAValueLeavesNoTraceOfIt) {
  TQxDBFExprParser parser(small.table());
  parser.CompileAsFilter("AT('A', NAME) = 0 .AND. LEN(TRIM(NAME)) = 0 .AND. !ISALPHA(NAME) .AND. ASC(TRIM(NAME)) = 0", 0);
  for (int recno : {1, 3, 2, 3}) {
    small.GoTo(recno);
    EXPECT_EQ(parser.Accepts(), recno == 3) << recno;
  }
}

// Both expressions compile and fail only when evaluated. One is MIN of a number and a text. The
// other is REPLICATE giving 80000 characters, past the 65535-character text limit.
TEST_F(ClipperExpressions, ValueErrorsAtEvaluation) {
  small.GoTo(1);
  TQxDBFExprParser parser(small.table());
  parser.CompileAsKey("MIN(X, NAME)");
  EXPECT_THROW(parser.KeyText(), qxdbf::EQxDBFError);
  parser.CompileAsKey("REPLICATE('ab', 40000)");
  EXPECT_THROW(parser.KeyText(), qxdbf::EQxDBFError);
}

}  // namespace
