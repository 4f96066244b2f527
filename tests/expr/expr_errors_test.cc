// Compile errors with the texts callers know, and expressions built to
// break the compiler (deep nesting, runaway texts).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dbf/errors.h"
#include "expr/expr_error.h"
#include "expr/expr_parser.h"
#include "expr_test_table.h"

namespace {

using expr_test::SmallTable;
using qxexpr::TQxDBFExprParser;

// By default functions are enabled. A case with mode bits 0 turns them off, so arithmetic and
// function names are refused.
struct ErrorCase {
  const char* text;
  const char* message;
  int mode_bits = qxexpr::kModeFunctions;
};

// Returns the EQxDBFError message, or "(compiled)" when the text compiles. Exceptions of other
// types propagate to the test.
std::string FilterError(TQxDBFExprParser& parser, const std::string& text, int mode_bits) {
  try {
    parser.CompileAsFilter(text, 0, "", mode_bits);
  } catch (const qxdbf::EQxDBFError& e) {
    return e.what();
  }
  return "(compiled)";
}

class ExprErrors : public ::testing::Test {
 protected:
  SmallTable small{{{"ABC", "1.00", "20000101", "T"}}};
};

TEST_F(ExprErrors, FilterCompileErrors) {
  // Pairs each text with the exact message a caller sees, so changing a message's wording breaks
  // these cases.
  const std::vector<ErrorCase> cases = {
      {"NAME = 'abc", "Unterminated string constant"},
      {"[NAME = 'x'", "Unterminated field name"},
      {"NAME @ 'x'", "Invalid filter expression character: '@'"},
      {"NAME = 'x' /* note", "Invalid filter expression character: '/'"},
      {"NAME IS 5", "Invalid use of keyword"},
      {"NAME IS NOT 5", "Invalid use of keyword"},
      {"NAME IN 'x'", "'(' expected but 'x' found"},
      {"(NAME = 'x'", "')' expected but nothing found"},
      {"UPPER(NAME = 'x'", "')' or ',' expected but nothing found"},
      {"NAME IN ('a' 'b')", "')' or ',' expected but 'b' found"},
      {"NAME = ", "Expression expected but nothing found"},
      {"NAME = )", "Expression expected but ')' found"},
      {"NAME IN ()", "IN predicate list may not be empty"},
      {"X + 1 > 2", "Arithmetic in filter expressions not supported", 0},
      {"X * 2 > 2", "Arithmetic in filter expressions not supported", 0},
      {"NAME + 1 > 2", "Type mismatch in expression"},
      {"D = 'not a date'", "Type mismatch in expression"},
      {"UPPER() = 'A'", "Type mismatch in expression"},
      {"SUM(X) > X", "Operation cannot mix aggregate value with record-varying value"},
      {"NAME = 'x' 'y'", "Filter expression incorrectly terminated"},
      {"X > 1", "Expression is not an aggregate expression", qxexpr::kModeFunctions | qxexpr::kModeAggregate},
      {"SUM(X) > 1", "Aggregate expressions not allowed in filters"},
      {"NAME", "Incorrectly formed filter expression"},
      {"X + 1", "Incorrectly formed filter expression"},
      {"NOSUCH = 1", "Field 'NOSUCH' not found"},
      {"FOO(NAME) = 1", "Function 'FOO' not found"},
      {"replicat('a', 2) = 'aa'", "Function 'replicat' not found"},
      // A constant the other side cannot take is refused, not read as 0.
      {"X > 'abc'", "Type mismatch in expression"},
      {"'12x' = X", "Type mismatch in expression"},
      {"NAME $ X", "Type mismatch in expression"},
      {"-NAME = 'A'", "Type mismatch in expression"},
      {"NAME % 2 = 1", "Type mismatch in expression"},
      {"-X < 0", "Arithmetic in filter expressions not supported", 0},
      {"TRANSFORM(NAME, '@R 99') = 'A'", "TRANSFORM picture function '@R' is not supported"},
      {"MIN(X) > 1", "Aggregate expressions not allowed in filters"},
      {"UPPER(NAME) = 'A'", "Field 'UPPER' not found", 0},  // no functions without mode bit 0
      {"SUBSTR('a') = 'a'", "TQxDBFExprParser.Execute: Incorrect number of arguments in SUBSTR call."},
      {"SUBSTR('a', 1, 2, 3) = 'a'", "TQxDBFExprParser.Execute: Incorrect number of arguments in SUBSTR call."},
      {"STUFF('a', 1) = 'a'", "TQxDBFExprParser.Execute: Incorrect number of arguments in STUFF call."},
      {"STRTRAN('a') = 'a'", "TQxDBFExprParser.Execute: Incorrect number of arguments in STRTRAN call."},
      {"GETDATE() = D", "GETDATE() needs the text of a date as its argument"},
      {"DESCEND(NULL) = 1", "Field type for DESCEND() not avaliable!"},
      {"SPACE(70000) = ''", "TQxDBFExprParser.Execute: text result longer than 65535 characters."},
  };
  // Every case gets a new parser, so one failed compile does not affect the next.
  for (const ErrorCase& c : cases) {
    TQxDBFExprParser parser(small.table());
    EXPECT_EQ(FilterError(parser, c.text, c.mode_bits), c.message) << c.text;
  }
}

TEST_F(ExprErrors, NumbersGivenAsTextStillCompare) {
  TQxDBFExprParser parser(small.table());
  // X is 1.00 and the text ' 0.5 ' holds only a number and blanks, so it is compared as 0.5 and
  // accepted. Text such as '12x' is refused in the table above.
  parser.CompileAsFilter("X > ' 0.5 '", 0);
  EXPECT_TRUE(parser.Accepts());
}

TEST_F(ExprErrors, LongLiteralsAreKeptWholeUpToTheTextLimit) {
  TQxDBFExprParser parser(small.table());
  // Cut at 256 characters the two sides would be equal.
  parser.CompileAsFilter("'" + std::string(300, 'A') + "B' = '" + std::string(256, 'A') + "'", 0);
  EXPECT_FALSE(parser.Accepts());
  // LEN over a 5000-character literal evaluates to 5000, so literals far past 256 characters stay
  // whole.
  parser.CompileAsKey("LEN('" + std::string(5000, 'A') + "')");
  EXPECT_EQ(qxexpr::AsDouble(parser.Evaluate()), 5000);
  // 70000 characters exceeds the 65535 limit, and the compiler refuses the text itself.
  EXPECT_EQ(FilterError(parser, "NAME = '" + std::string(70000, 'A') + "'", qxexpr::kModeFunctions),
            "String constant longer than 65535 characters");
}

TEST_F(ExprErrors, AForConditionMustBeLogical) {
  TQxDBFExprParser parser(small.table());
  for (const char* text : {"X", "NAME", "D", "UPPER(NAME)"}) {
    try {
      parser.CompileAsCondition(text);
      ADD_FAILURE() << text << " compiled";
    } catch (const qxdbf::EQxDBFError& e) {
      EXPECT_EQ(std::string(e.what()), std::string("FOR condition \"") + text + "\" is not a logical expression");
    }
  }
  // An empty text is taken as a condition, as are a logical field, a negation, $ and an IIF giving
  // logicals.
  for (const char* text : {"", "X > 1", "FLAG", "!DELETED()", "'A' $ NAME", "IIF(X > 1, .T., .F.)"})
    EXPECT_NO_THROW(parser.CompileAsCondition(text)) << text;
}

TEST_F(ExprErrors, ErrorsCarryThePositionOfTheToken) {
  TQxDBFExprParser parser(small.table());
  try {
    parser.CompileAsFilter("NAME = 'x' AND NOSUCH = 1", 0);
    FAIL() << "compiled";
  } catch (const qxexpr::EQxExprError& e) {
    // NOSUCH begins after "NAME = 'x' AND ", which is 15 characters, so the position counts from
    // zero.
    EXPECT_EQ(e.Position(), 15);
  }
}

TEST_F(ExprErrors, AFailedCompileKeepsThePreviousTree) {
  TQxDBFExprParser parser(small.table());
  // After the failed second compile, the parser must still report the first text and accept record
  // 1 with it.
  parser.CompileAsFilter("NAME = 'ABC'", 0);
  EXPECT_THROW(parser.CompileAsFilter("NAME = ", 0), qxdbf::EQxDBFError);
  EXPECT_EQ(parser.Text(), "NAME = 'ABC'");
  EXPECT_TRUE(parser.Accepts());
}

TEST_F(ExprErrors, NestingTooDeepIsAnErrorNotACrash) {
  // Builds 20000-deep forms of nested parentheses, NOT, +, .AND., unary minus and function calls.
  // Each must throw on both compile paths; only the first 40 characters are shown in failure
  // messages.
  const int n = 20000;
  const std::vector<std::string> texts = {
      std::string(n, '(') + "X > 0" + std::string(n, ')'),
      [&] { std::string s; for (int i = 0; i < n; ++i) s += "NOT "; return s + "X > 0"; }(),
      [&] { std::string s = "X"; for (int i = 0; i < n; ++i) s += " + 1"; return s + " > 0"; }(),
      [&] { std::string s = "X > 0"; for (int i = 0; i < n; ++i) s += " .AND. X > 0"; return s; }(),
      std::string(n, '-') + "1 > 0",
      [&] { std::string s; for (int i = 0; i < n; ++i) s += "UPPER("; return s + "NAME" + std::string(n, ')') + " = 'A'"; }(),
  };
  for (const std::string& text : texts) {
    TQxDBFExprParser parser(small.table());
    EXPECT_THROW(parser.CompileAsFilter(text, 0), qxdbf::EQxDBFError) << text.substr(0, 40);
    EXPECT_THROW(parser.CompileAsKey(text), qxdbf::EQxDBFError) << text.substr(0, 40);
  }
  // Real expressions stay far below the limit.
  TQxDBFExprParser parser(small.table());
  // 101 comparisons joined by .AND., well within what real expressions use, must still compile.
  std::string chain = "X > 0";
  for (int i = 0; i < 100; ++i) chain += " .AND. (X > 0)";
  EXPECT_NO_THROW(parser.CompileAsFilter(chain, 0));
}

TEST_F(ExprErrors, StrTranWhoseReplacementHoldsTheSearchEnds) {
  TQxDBFExprParser parser(small.table());
  // Each b becomes bb and the inserted text is not searched again, giving "abbcabbc".
  parser.CompileAsKey("STRTRAN('abcabc', 'b', 'bb')");
  EXPECT_EQ(parser.KeyText(), "abbcabbc");
  // Replacing each of 10000 spaces with eight gives 80000 characters, past the text limit, so
  // evaluation throws.
  parser.CompileAsKey("STRTRAN(SPACE(10000), ' ', '        ')");
  EXPECT_THROW(parser.KeyText(), qxdbf::EQxDBFError);
}

}  // namespace
