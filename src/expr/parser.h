// The parser: expression text to a typed tree of nodes.
//
// Grammar, loosest binding first:
//   or-expr     and-expr { OR and-expr }
//   and-expr    not-expr { AND not-expr }
//   not-expr    NOT not-expr | comparison
//   comparison  sum [ (= == <> != # < > <= >= $ LIKE) sum | IS [NOT] NULL
//                     | IN ( or-expr {, or-expr} ) ]
//   sum         term { (+ -) term }            arithmetic needs kModeFunctions
//   term        unary { (* / %) unary }
//   unary       (- +) unary | primary
//   primary     function ( args ) | NULL | TRUE | FALSE | field | number | string | ( or-expr )
#pragma once

#include <memory>
#include <string>

#include "dbf/record_filter.h"
#include "expr/lexer.h"
#include "expr/node.h"

namespace qxdbf {
class TDataSet;
}

namespace qxexpr {

// Mode bits of a compile.
constexpr int kModeFunctions = 1;  // functions and arithmetic allowed
constexpr int kModeAggregate = 2;  // an aggregate expression is expected
constexpr int kModeAssign = 4;     // the result is assigned to a named field

// Deepest nesting of parentheses, NOTs and operator chains a text may have:
// enough for any real expression, and far from what would exhaust the stack
// while parsing or evaluating.
constexpr int kMaxDepth = 256;

class Parser {
 public:
  // `type_checks` applies the filter's type rules (comparisons, arithmetic);
  // key expressions are compiled without them.
  Parser(qxdbf::TDataSet& table, const std::string& text, int mode_bits,
         qxdbf::TFilterOptions options, bool type_checks);

  // The tree of the whole text (null for an empty text). Raises
  // EQxExprError with the texts callers know.
  std::unique_ptr<Node> ParseAll();

 private:
  void Advance() { token_ = lexer_.Next(); }
  [[noreturn]] void Expected(const char* what) const;
  std::unique_ptr<Node> OrExpr();
  std::unique_ptr<Node> AndExpr();
  std::unique_ptr<Node> NotExpr();
  std::unique_ptr<Node> Comparison();
  std::unique_ptr<Node> InList(std::unique_ptr<Node> left, int position);
  std::unique_ptr<Node> Sum();
  std::unique_ptr<Node> Term();
  std::unique_ptr<Node> Unary();
  std::unique_ptr<Node> Primary();
  std::unique_ptr<Node> FunctionCall(const Token& name);
  std::unique_ptr<Node> FieldReference(const Token& name);
  std::unique_ptr<Node> NumberConstant(const Token& literal);
  std::unique_ptr<Node> MakeOperator(OperatorCode op, std::unique_ptr<Node> left,
                                     std::unique_ptr<Node> right, int position);
  void TypeComparison(Node& node);
  void TypeArithmetic(Node& node);
  void TypeNegation(Node& node);
  void Enter();
  void Leave() { --nesting_; }

  qxdbf::TDataSet& table_;
  std::string text_;  // a copy: the lexer reads it while the caller's may be gone
  Lexer lexer_;
  Token token_;
  int mode_bits_;
  qxdbf::TFilterOptions options_;
  bool type_checks_;
  int nesting_ = 0;
};

// Scope of a node with these operands; raises when aggregate meets
// record-varying.
Scope CombineScopes(Scope a, Scope b, int position);

// Type families of the host field types.
bool IsNumberType(qxdbf::TFieldType t);
bool IsDateType(qxdbf::TFieldType t);
bool IsTextType(qxdbf::TFieldType t);
bool IsLargeObjectType(qxdbf::TFieldType t);

}  // namespace qxexpr
