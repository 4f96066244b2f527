// The type rules the parser applies: scopes, comparisons and arithmetic.
#include <algorithm>

#include "dbf/decimal_text.h"
#include "dbf/engine_util.h"
#include "expr/expr_error.h"
#include "expr/functions.h"
#include "expr/parser.h"

namespace qxexpr {

namespace {

using qxdbf::TFieldType;

// Whether a text node always has its static size: a field, or a function
// that keeps or fixes the size. A constant compared with such a node is
// padded to that size, so that "NOME = 'CAFE'" finds the blank-padded name.
bool FixedWidthText(const Node& node) {
  // A text of unknown or non-positive size never counts as fixed.
  if (!IsTextType(node.data_type) || node.size <= 0) return false;
  if (node.kind == NodeKind::kField) return true;
  // A concatenation is fixed only when both of its operands are.
  if (node.kind == NodeKind::kOperator)
    return node.op == opAdd && FixedWidthText(*node.left) && FixedWidthText(*node.right);
  if (node.kind != NodeKind::kFunction) return false;
  switch (node.function) {
    case FunctionId::kUpper: case FunctionId::kLower: case FunctionId::kAnsiUpper:
    case FunctionId::kAnsiLower: case FunctionId::kDescend: case FunctionId::kTransform:
    case FunctionId::kReplicate:
      // These are fixed only when their first argument is; the next group counts as fixed whenever
      // the node has a positive size.
      return FixedWidthText(*node.args[0]);
    case FunctionId::kDtos: case FunctionId::kDttos: case FunctionId::kStr: case FunctionId::kStrZero:
    case FunctionId::kPadR: case FunctionId::kPadL: case FunctionId::kPadC: case FunctionId::kSpace:
    case FunctionId::kDtoc: case FunctionId::kChr:
      return true;
    default: return false;
  }
}

// Whether a text names a number: digits with an optional sign and point,
// blanks around them.
bool IsNumberText(const std::string& text) {
  // An empty or all-blank text names no number; only the span between the outer blanks goes to
  // ParseDecimalText.
  const size_t b = text.find_first_not_of(' ');
  if (b == std::string::npos) return false;
  const size_t e = text.find_last_not_of(' ');
  double value = 0;
  return qxdbf::ParseDecimalText(text.data() + b, e - b + 1, value);
}

// The constant takes the other side's type (and, for texts of a fixed size
// compared by "=", that size). A constant that cannot take it is a type
// mismatch: read as 0 or as an empty date it would match almost anything.
void Retype(Node& constant, const Node& other, qxdbf::TFilterOptions options, bool exact) {
  Value& v = constant.value;
  // A null constant keeps its value and its type, whatever the other side is.
  if (v.IsNull()) return;
  if (IsTextType(other.data_type)) {
    // A non-text constant compared with a text becomes its text form, written by ValueToText.
    if (!v.IsText()) {
      std::string text;
      ValueToText(v, 0, text);
      v.SetString(text);
    }
    constant.data_type = other.data_type;
    // A trailing "*" is a prefix pattern unless the options say otherwise:
    // padding would hide it.
    const bool pattern =
        !exact && !(options & qxdbf::foNoPartialCompare) && !v.text.empty() && v.text.back() == '*';
    constant.star_pattern = pattern;
    // With a field NOME of size 10, 'CAFE' becomes 'CAFE' followed by six blanks. Under "==", as a
    // prefix pattern, or when already at least that long, the constant stays as written.
    if (!exact && FixedWidthText(other) && !pattern && v.text.size() < static_cast<size_t>(other.size))
      v.text.append(static_cast<size_t>(other.size) - v.text.size(), ' ');
    constant.size = static_cast<int>(v.text.size());
  } else if (IsDateType(other.data_type)) {
    double day = 0;
    // A text must name a date in one of ParseDateText's forms, and a number is taken as the serial
    // day; anything else is a mismatch.
    if (v.IsText()) {
      if (!ParseDateText(v.text, day)) ThrowTypeMismatch(constant.position);
    } else if (v.IsNumeric()) {
      day = AsDouble(v);
    } else {
      ThrowTypeMismatch(constant.position);
    }
    // The kind follows the other side's type; a date type other than date or time gives a
    // date-time.
    const ValueType kind = other.data_type == qxdbf::ftDate ? ValueType::kDate
                           : other.data_type == qxdbf::ftTime ? ValueType::kTime : ValueType::kDateTime;
    v.SetDateKind(kind, day);
    constant.data_type = other.data_type;
  } else if (IsNumberType(other.data_type) && v.IsText()) {
    if (!IsNumberText(v.text)) ThrowTypeMismatch(constant.position);
    v.SetFloat(qxdbf::TextToNumber(v.text));
    constant.data_type = qxdbf::ftFloat;
  }
}

bool Known(TFieldType t) { return t != qxdbf::ftUnknown; }

}  // namespace

bool IsNumberType(TFieldType t) {
  switch (t) {
    case qxdbf::ftSmallint: case qxdbf::ftInteger: case qxdbf::ftWord: case qxdbf::ftFloat:
    case qxdbf::ftCurrency: case qxdbf::ftBCD: case qxdbf::ftAutoInc: case qxdbf::ftLargeint:
      return true;
    default: return false;
  }
}

bool IsDateType(TFieldType t) { return t == qxdbf::ftDate || t == qxdbf::ftTime || t == qxdbf::ftDateTime; }

bool IsTextType(TFieldType t) {
  return t == qxdbf::ftString || t == qxdbf::ftFixedChar || t == qxdbf::ftWideString;
}

bool IsLargeObjectType(TFieldType t) {
  switch (t) {
    case qxdbf::ftBytes: case qxdbf::ftBlob: case qxdbf::ftMemo: case qxdbf::ftGraphic:
    case qxdbf::ftParadoxOle: case qxdbf::ftDataSet:
      return true;
    default: return false;
  }
}

Scope CombineScopes(Scope a, Scope b, int position) {
  // An aggregate mixed with a record value raises. An aggregate with a constant stays aggregate,
  // and two constants stay constant; any other pair varies per record.
  if ((a == Scope::kAggregate && b == Scope::kRecord) || (a == Scope::kRecord && b == Scope::kAggregate))
    throw EQxExprError("Operation cannot mix aggregate value with record-varying value", position);
  if (a == Scope::kAggregate || b == Scope::kAggregate) return Scope::kAggregate;
  if (a == Scope::kConstant && b == Scope::kConstant) return Scope::kConstant;
  return Scope::kRecord;
}

void Parser::TypeComparison(Node& node) {
  Node& left = *node.left;
  std::vector<Node*> rights;
  // IN checks the left operand against each list item in turn, and each item is retyped on its
  // own.
  if (node.op == opIn) {
    for (auto& item : node.args) rights.push_back(item.get());
  } else {
    rights.push_back(node.right.get());
  }
  for (Node* right : rights) {
    // Containment ($) only checks that both sides, where their types are known, are texts.
    if (node.op == opContains) {
      // Text in text, as written: no padding, no pattern.
      for (const Node* side : {static_cast<const Node*>(&left), static_cast<const Node*>(right)})
        if (type_checks_ && side->data_type != qxdbf::ftUnknown && !IsTextType(side->data_type))
          ThrowTypeMismatch(node.position);
      continue;
    }
    if (node.op == opLike) {
      // LIKE matches any left value as text; a constant pattern is a text.
      if (type_checks_ && IsLargeObjectType(right->data_type)) ThrowTypeMismatch(node.position);
      // Only a constant, non-null pattern is turned into text; the left side is never retyped.
      if (right->kind == NodeKind::kConstant && !right->value.IsNull() && !right->value.IsText()) {
        std::string text;
        ValueToText(right->value, 0, text);
        right->value.SetString(text);
        right->data_type = qxdbf::ftString;
      }
      continue;
    }
    if (type_checks_ && (IsLargeObjectType(left.data_type) || IsLargeObjectType(right->data_type)))
      ThrowTypeMismatch(node.position);
    const bool exact = node.op == opExactEqual;
    // Only a constant facing a non-constant is retyped. Two constants, or two non-constants, keep
    // their types, and "==" turns off both the padding and prefix patterns.
    if (left.kind != NodeKind::kConstant && right->kind == NodeKind::kConstant) Retype(*right, left, options_, exact);
    else if (right->kind != NodeKind::kConstant && left.kind == NodeKind::kConstant) Retype(left, *right, options_, exact);
  }
}

void Parser::TypeArithmetic(Node& node) {
  const Node& a = *node.left;
  const Node& b = *node.right;
  const TFieldType ta = a.data_type, tb = b.data_type;
  TFieldType result = qxdbf::ftUnknown;
  const bool add = node.op == opAdd, sub = node.op == opSubtract;
  // The branches run in order, so two numbers give a float even for modulo. Modulo of any other
  // known pair raises, or leaves the type unknown without checks. Date minus date and text minus
  // date give a float day count. A text constant with a number gives a date-time. When only one
  // side is known, its type is taken.
  if (IsNumberType(ta) && IsNumberType(tb)) result = qxdbf::ftFloat;
  else if (node.op == opModulo && Known(ta) && Known(tb)) {
    if (type_checks_) ThrowTypeMismatch(node.position);
  }
  else if (add && IsTextType(ta) && IsTextType(tb)) result = qxdbf::ftString;
  else if (add && IsDateType(ta) && IsNumberType(tb)) result = qxdbf::ftDateTime;
  else if (add && IsNumberType(ta) && IsDateType(tb)) result = qxdbf::ftDateTime;
  else if (sub && IsDateType(ta) && IsNumberType(tb)) result = ta;
  else if (sub && IsDateType(ta) && IsDateType(tb)) result = qxdbf::ftFloat;
  else if (sub && IsTextType(ta) && IsDateType(tb)) result = qxdbf::ftFloat;
  else if ((add || sub) && ((IsTextType(ta) && a.kind == NodeKind::kConstant && IsNumberType(tb)) ||
                            (IsTextType(tb) && b.kind == NodeKind::kConstant && IsNumberType(ta))))
    result = qxdbf::ftDateTime;
  else if (!Known(ta) || !Known(tb)) result = Known(ta) ? ta : tb;
  else if (type_checks_) ThrowTypeMismatch(node.position);
  node.data_type = result;
  // A concatenation's size is the sum of its operands' sizes, capped at kMaxTextLength: sizes 10
  // and 20 give 30.
  if (IsTextType(result)) node.size = std::min(a.size + b.size, kMaxTextLength);
  if (node.op == opAdd) {
    // A sum may carry one digit more than its wider operand: widths 5 and 8 give 9, and this width
    // is not capped.
    node.width = std::max(a.width, b.width) + 1;
    node.decimals = std::max(a.decimals, b.decimals);
  } else {
    // Products add widths and decimals, while the other operators take the larger. Widths 8 and 8
    // with decimals 6 and 8 give 16, which is capped to 14, and 14 decimals, which leave no
    // integer digit and so drop to 11.
    node.width = node.op == opMultiply ? a.width + b.width : std::max(a.width, b.width);
    node.decimals = node.op == opMultiply ? a.decimals + b.decimals : std::max(a.decimals, b.decimals);
    if (node.width >= 15) node.width = 14;
    if (node.width < node.decimals + 1) node.decimals = std::max(0, node.width - 3);
  }
}

void Parser::TypeNegation(Node& node) {
  const Node& a = *node.left;
  // Unary minus lets an unknown operand pass; a known non-number raises only when type checks are
  // on.
  if (a.data_type != qxdbf::ftUnknown && !IsNumberType(a.data_type) && type_checks_) ThrowTypeMismatch(node.position);
  // Any operand that is not a number gives a float result, and the shape is copied from the
  // operand unchanged.
  node.data_type = IsNumberType(a.data_type) ? a.data_type : qxdbf::ftFloat;
  node.size = a.size;
  node.width = a.width;
  node.decimals = a.decimals;
}

}  // namespace qxexpr
