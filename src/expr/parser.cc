/*
 * Builds the Node tree of an expression by recursive descent over the lexer's tokens, holding the
 * current token in token_ and moving on with Advance. The levels run from OR, AND and NOT through
 * one comparison, IS NULL or IN, then + and -, then *, / and %, then unary signs and primaries,
 * each calling the next tighter one. Each new node takes its scope from CombineScopes over its
 * operands and a depth one above them, and is typed as it is built. Recursion is bounded twice:
 * Enter and Leave count parse nesting, and MakeOperator checks subtree depth, both against
 * kMaxDepth.
 */
#include "expr/parser.h"

#include <algorithm>

#include "dbf/ascii.h"
#include "dbf/dataset.h"
#include "dbf/decimal_text.h"
#include "dbf/field.h"
#include "dbf/field_def.h"
#include "dbf/smart_dbf.h"
#include "expr/expr_error.h"
#include "expr/functions.h"

namespace qxexpr {

namespace {

std::unique_ptr<Node> Constant(int position) {
  // The value is left as Value's default; NULL is returned in this state, and other callers fill
  // it in.
  auto node = std::make_unique<Node>();
  node->kind = NodeKind::kConstant;
  node->scope = Scope::kConstant;
  node->position = position;
  return node;
}

bool IsComparison(TokenKind k) {
  // $ and LIKE sit at the same level as =, and a comparison takes at most one of these operators.
  return k == TokenKind::kEq || k == TokenKind::kExactEq || k == TokenKind::kNe || k == TokenKind::kLt ||
         k == TokenKind::kGt || k == TokenKind::kLe || k == TokenKind::kGe || k == TokenKind::kDollar ||
         k == TokenKind::kLike;
}

OperatorCode ComparisonCode(TokenKind k) {
  switch (k) {
    case TokenKind::kEq: return opEqual;
    case TokenKind::kExactEq: return opExactEqual;
    case TokenKind::kDollar: return opContains;
    case TokenKind::kNe: return opNotEqual;
    case TokenKind::kLt: return opLess;
    case TokenKind::kGt: return opGreater;
    case TokenKind::kLe: return opLessEqual;
    case TokenKind::kGe: return opGreaterEqual;
    // Only kLike reaches the default, since callers check IsComparison first.
    default: return opLike;
  }
}

}  // namespace

Parser::Parser(qxdbf::TDataSet& table, const std::string& text, int mode_bits,
               qxdbf::TFilterOptions options, bool type_checks)
    : table_(table), text_(text), lexer_(text_), mode_bits_(mode_bits), options_(options),
      type_checks_(type_checks) {}

void Parser::Expected(const char* what) const {
  // Names the current token, or "nothing" at the end, and always throws at that token's position.
  const std::string found = token_.kind == TokenKind::kEnd ? "nothing" : "'" + token_.text + "'";
  throw EQxExprError(std::string(what) + " expected but " + found + " found", token_.position);
}

void Parser::Enter() {
  // Raises as soon as nesting passes kMaxDepth, before recursing further; each Enter is paired
  // with a Leave once the nested rule returns.
  if (++nesting_ > kMaxDepth)
    throw EQxExprError("Expression nested too deeply (more than " + std::to_string(kMaxDepth) + " levels)",
                       token_.position);
}

std::unique_ptr<Node> Parser::ParseAll() {
  Advance();
  // A text of only blanks or comments gives a null tree rather than an error.
  if (token_.kind == TokenKind::kEnd) return nullptr;
  std::unique_ptr<Node> root = OrExpr();
  // Every token must be consumed: in "A = 1 )" the ")" raises here.
  if (token_.kind != TokenKind::kEnd) throw EQxExprError("Filter expression incorrectly terminated", token_.position);
  return root;
}

std::unique_ptr<Node> Parser::MakeOperator(OperatorCode op, std::unique_ptr<Node> left,
                                           std::unique_ptr<Node> right, int position) {
  auto node = std::make_unique<Node>();
  node->kind = NodeKind::kOperator;
  node->op = op;
  node->position = position;
  // Boolean fits the logical, comparison and null-test operators; the arithmetic callers pass the
  // node to TypeArithmetic or TypeNegation afterwards.
  node->data_type = qxdbf::ftBoolean;
  node->scope = left->scope;
  // With no right operand, scope and depth come from the operand alone; fields and constants have
  // depth 1, so "A = 1" has depth 2 and "NOT A = 1" depth 3.
  node->depth = left->depth + 1;
  if (right) {
    node->scope = CombineScopes(left->scope, right->scope, position);
    node->depth = std::max(left->depth, right->depth) + 1;
  }
  // Checked before the operands are attached, so on overflow they are freed along with the
  // parameters.
  if (node->depth > kMaxDepth)
    throw EQxExprError("Expression nested too deeply (more than " + std::to_string(kMaxDepth) + " levels)",
                       position);
  node->left = std::move(left);
  node->right = std::move(right);
  return node;
}

std::unique_ptr<Node> Parser::OrExpr() {
  // Enter sits here because OrExpr is where parentheses, IN lists and function arguments re-enter
  // the grammar; "A OR B OR C" builds (A OR B) OR C.
  Enter();
  std::unique_ptr<Node> left = AndExpr();
  while (token_.kind == TokenKind::kOr) {
    const int at = token_.position;
    Advance();
    left = MakeOperator(opOr, std::move(left), AndExpr(), at);
  }
  Leave();
  return left;
}

std::unique_ptr<Node> Parser::AndExpr() {
  // AND binds tighter than OR, so "A OR B AND C" is A OR (B AND C).
  std::unique_ptr<Node> left = NotExpr();
  while (token_.kind == TokenKind::kAnd) {
    const int at = token_.position;
    Advance();
    left = MakeOperator(opAnd, std::move(left), NotExpr(), at);
  }
  return left;
}

std::unique_ptr<Node> Parser::NotExpr() {
  // "NOT NOT A" nests two opNot nodes, each recursion counted by Enter.
  if (token_.kind != TokenKind::kNot) return Comparison();
  const int at = token_.position;
  Advance();
  Enter();
  std::unique_ptr<Node> operand = NotExpr();
  Leave();
  return MakeOperator(opNot, std::move(operand), nullptr, at);
}

std::unique_ptr<Node> Parser::Comparison() {
  // At most one comparison is taken: in "A = B = C" the second "=" is left over, and the callers
  // report it as an incorrect end or a missing ")".
  std::unique_ptr<Node> left = Sum();
  // The operator's offset, read before Advance moves past it.
  const int at = token_.position;
  if (IsComparison(token_.kind)) {
    const OperatorCode op = ComparisonCode(token_.kind);
    Advance();
    std::unique_ptr<Node> node = MakeOperator(op, std::move(left), Sum(), at);
    TypeComparison(*node);
    return node;
  }
  if (token_.kind == TokenKind::kIsNull || token_.kind == TokenKind::kIsNotNull) {
    const OperatorCode op = token_.kind == TokenKind::kIsNull ? opIsNull : opIsNotNull;
    Advance();
    return MakeOperator(op, std::move(left), nullptr, at);
  }
  if (token_.kind == TokenKind::kIn) {
    Advance();
    return InList(std::move(left), at);
  }
  return left;
}

std::unique_ptr<Node> Parser::InList(std::unique_ptr<Node> left, int position) {
  if (token_.kind != TokenKind::kLParen) Expected("'('");
  Advance();
  // "IN ()" raises at the ")".
  if (token_.kind == TokenKind::kRParen) throw EQxExprError("IN predicate list may not be empty", token_.position);
  // The tested value is the left operand and the list goes into args; each item's scope and depth
  // are folded in as it is read.
  std::unique_ptr<Node> node = MakeOperator(opIn, std::move(left), nullptr, position);
  for (;;) {
    // Items are whole expressions, so "X IN (1, 2 + 3)" is accepted when arithmetic is allowed.
    std::unique_ptr<Node> item = OrExpr();
    node->scope = CombineScopes(node->scope, item->scope, item->position);
    node->depth = std::max(node->depth, item->depth + 1);
    node->args.push_back(std::move(item));
    if (token_.kind == TokenKind::kRParen) break;
    if (token_.kind != TokenKind::kComma) Expected("')' or ','");
    Advance();
  }
  // Consumes the ")".
  Advance();
  TypeComparison(*node);
  return node;
}

std::unique_ptr<Node> Parser::Sum() {
  std::unique_ptr<Node> left = Term();
  while (token_.kind == TokenKind::kPlus || token_.kind == TokenKind::kMinus) {
    // Without kModeFunctions in mode_bits_, arithmetic is refused at the operator's position.
    if (!(mode_bits_ & kModeFunctions))
      throw EQxExprError("Arithmetic in filter expressions not supported", token_.position);
    const OperatorCode op = token_.kind == TokenKind::kPlus ? opAdd : opSubtract;
    const int at = token_.position;
    Advance();
    // Left-associative: "10-2-3" builds (10-2)-3.
    left = MakeOperator(op, std::move(left), Term(), at);
    TypeArithmetic(*left);
  }
  return left;
}

std::unique_ptr<Node> Parser::Term() {
  std::unique_ptr<Node> left = Unary();
  // *, / and % bind tighter than + and -, so "1+2*3" is 1+(2*3).
  while (token_.kind == TokenKind::kStar || token_.kind == TokenKind::kSlash ||
         token_.kind == TokenKind::kPercent) {
    if (!(mode_bits_ & kModeFunctions))
      throw EQxExprError("Arithmetic in filter expressions not supported", token_.position);
    const OperatorCode op = token_.kind == TokenKind::kStar    ? opMultiply
                            : token_.kind == TokenKind::kSlash ? opDivide
                                                               : opModulo;
    const int at = token_.position;
    Advance();
    left = MakeOperator(op, std::move(left), Unary(), at);
    TypeArithmetic(*left);
  }
  return left;
}

std::unique_ptr<Node> Parser::Unary() {
  // The lexer already folds "-5" into a literal when no operand precedes it; signs reach here
  // before names, parentheses or spaced numbers such as "- 5".
  if (token_.kind != TokenKind::kMinus && token_.kind != TokenKind::kPlus) return Primary();
  if (!(mode_bits_ & kModeFunctions))
    throw EQxExprError("Arithmetic in filter expressions not supported", token_.position);
  const bool negate = token_.kind == TokenKind::kMinus;
  const int at = token_.position;
  Advance();
  Enter();
  std::unique_ptr<Node> operand = Unary();
  Leave();
  // A "+" adds no node; "--A" nests two negations.
  if (!negate) return operand;
  std::unique_ptr<Node> node = MakeOperator(opNegate, std::move(operand), nullptr, at);
  TypeNegation(*node);
  return node;
}

std::unique_ptr<Node> Parser::Primary() {
  // Copied because Advance replaces token_ before the node is built from it.
  const Token token = token_;
  switch (token.kind) {
    case TokenKind::kSymbol: {
      // PeekChar looks past the name already lexed; without kModeFunctions a name followed by "("
      // is read as a field and the "(" is left for the callers to reject.
      if ((mode_bits_ & kModeFunctions) && lexer_.PeekChar() == '(') {
        // The name must be known here, which the arity-taking FindFunction called in FunctionCall
        // requires.
        if (FindFunction(token.text) == nullptr)
          throw EQxExprError("Function '" + token.text + "' not found", token.position);
        return FunctionCall(token);
      }
      Advance();
      std::unique_ptr<Node> node = Constant(token.position);
      // NULL is a constant with no data type, ftUnknown.
      if (SameWord(token.text, "NULL")) return node;
      if (SameWord(token.text, "TRUE") || SameWord(token.text, "FALSE")) {
        node->value.SetBoolean(SameWord(token.text, "TRUE"));
        node->data_type = qxdbf::ftBoolean;
        // Width and size 1 match the one-letter key text "T" or "F".
        node->width = node->size = 1;
        return node;
      }
      // Any other name is a field; the constant made above is dropped.
      return FieldReference(token);
    }
    case TokenKind::kTrue:
    case TokenKind::kFalse: {
      Advance();
      std::unique_ptr<Node> node = Constant(token.position);
      node->value.SetBoolean(token.kind == TokenKind::kTrue);
      node->data_type = qxdbf::ftBoolean;
      node->width = node->size = 1;
      return node;
    }
    case TokenKind::kFieldName: Advance(); return FieldReference(token);
    case TokenKind::kNumber: Advance(); return NumberConstant(token);
    case TokenKind::kString: {
      Advance();
      std::unique_ptr<Node> node = Constant(token.position);
      node->value.SetString(token.text);
      node->data_type = qxdbf::ftString;
      // Its length becomes the static size, so a null key of this expression has as many
      // characters as the literal.
      node->size = static_cast<int>(token.text.size());
      return node;
    }
    case TokenKind::kLParen: {
      Advance();
      // Parentheses add no node; their nesting is counted by Enter inside OrExpr.
      std::unique_ptr<Node> inner = OrExpr();
      if (token_.kind != TokenKind::kRParen) Expected("')'");
      Advance();
      return inner;
    }
    // Expected always throws, so this path returns no node.
    default: Expected("Expression");
  }
}

std::unique_ptr<Node> Parser::NumberConstant(const Token& literal) {
  double value = 0;
  // A literal that ParseDecimalText refuses is reported as a missing expression at the literal.
  if (!qxdbf::ParseDecimalText(literal.text.data(), literal.text.size(), value)) Expected("Expression");
  std::unique_ptr<Node> node = Constant(literal.position);
  node->value.SetFloat(value);
  node->data_type = qxdbf::ftFloat;
  // The literal's own shape: its characters, and its digits after the point.
  const size_t point = literal.text.find('.');
  node->width = static_cast<int>(literal.text.size());
  // "-12.50" gives width 6 and 2 decimals, "7" width 1, and "1E3" width 3 with no decimals; the
  // value carries the same shape for its key text.
  node->decimals = point == std::string::npos ? 0 : static_cast<int>(literal.text.size() - point - 1);
  node->value.width = node->width;
  node->value.decimals = node->decimals;
  return node;
}

std::unique_ptr<Node> Parser::FieldReference(const Token& name) {
  // Fails at the name's position when the table has no such field.
  qxdbf::TField* field = table_.FindField(name.text);
  if (field == nullptr) throw EQxExprError("Field '" + name.text + "' not found", name.position);
  auto node = std::make_unique<Node>();
  node->kind = NodeKind::kField;
  node->scope = Scope::kRecord;
  node->position = name.position;
  node->field = field;
  node->name = field->FieldName();
  qxdbf::AsciiUpperInPlace(node->name);
  node->data_type = field->DataType();
  // Width and decimals come from the field definition in the field's Tag when there is one, else
  // the field size with no decimals.
  node->def = static_cast<const qxdbf::TQxDBFFieldDef*>(field->Tag());
  node->width = node->def != nullptr ? node->def->len() : field->Size();
  node->decimals = node->def != nullptr ? node->def->dec() : 0;
  // Only TQxSmartDBF tables stored in OEM mark their text fields.
  if (const auto* smart = dynamic_cast<const qxdbf::TQxSmartDBF*>(&table_))
    node->oem_text = smart->OEM() && IsTextType(node->data_type);
  // Texts take the field size, date-times 14 (YYYYMMDDhhmmss), other date types 8, and all else
  // the width.
  if (IsTextType(node->data_type)) node->size = field->Size();
  else if (IsDateType(node->data_type)) node->size = node->data_type == qxdbf::ftDateTime ? 14 : 8;
  else node->size = node->width;
  return node;
}

std::unique_ptr<Node> Parser::FunctionCall(const Token& name) {
  auto node = std::make_unique<Node>();
  node->kind = NodeKind::kFunction;
  node->position = name.position;
  node->scope = Scope::kConstant;
  // Called with token_ still on the name and "(" known, through PeekChar, to follow.
  Advance();  // the name
  Advance();  // "("
  Enter();
  bool count_star = false;
  // COUNT(*) gets no argument node; count_star keeps it from failing the empty-argument check
  // below.
  if (SameWord(name.text, "COUNT") && token_.kind == TokenKind::kStar) {
    count_star = true;
    Advance();
  } else if (token_.kind != TokenKind::kRParen) {
    for (;;) {
      std::unique_ptr<Node> arg = OrExpr();
      // A call sits one level above its deepest argument.
      node->depth = std::max(node->depth, arg->depth + 1);
      node->args.push_back(std::move(arg));
      if (token_.kind == TokenKind::kRParen) break;
      if (token_.kind != TokenKind::kComma) Expected("')' or ','");
      Advance();
    }
  }
  if (token_.kind != TokenKind::kRParen) Expected("')'");
  Advance();
  Leave();
  // MIN and MAX of one value are aggregates, of two the larger or smaller;
  // DATE() is today, DATE(d) the date part of d.
  const FunctionInfo& info = *FindFunction(name.text, static_cast<int>(node->args.size()));
  node->function = info.id;
  node->name = info.name;
  // An aggregate is scoped as such whatever its arguments; other calls combine their arguments'
  // scopes starting from constant, so UPPER("x") stays constant.
  if (info.aggregate) {
    node->scope = Scope::kAggregate;
  } else {
    for (const auto& arg : node->args) node->scope = CombineScopes(node->scope, arg->scope, arg->position);
  }
  // A call without arguments to a function that needs some raises a type mismatch at its name
  // before typing; COUNT(*) and today's date pass.
  if (node->args.empty() && !count_star && info.min_args > 0 && info.id != FunctionId::kGetDate)
    ThrowTypeMismatch(name.position);
  TypeFunctionCall(*node, info);
  // Set after typing, so today's date counts as constant.
  if (info.id == FunctionId::kGetDate) node->scope = Scope::kConstant;
  // What varies by record without reading a field.
  if (info.id == FunctionId::kRecNo || info.id == FunctionId::kDeleted) {
    // RECNO() and DELETED() read no field yet change with the record, so they get record scope and
    // keep the table to ask at evaluation.
    node->scope = Scope::kRecord;
    node->table = &table_;
  }
  return node;
}

}  // namespace qxexpr
