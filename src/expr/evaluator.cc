// Evaluation of field references and operators against the table's active
// record.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "dbf/code_page.h"
#include "dbf/dataset.h"
#include "dbf/decimal_text.h"
#include "dbf/engine_util.h"
#include "dbf/field.h"
#include "dbf/field_codec.h"
#include "dbf/match_pattern.h"
#include "expr/expr_error.h"
#include "expr/functions.h"

namespace qxexpr {

namespace {

using qxdbf::TFieldType;

// Reads the active record's stored bytes for the field into `out`, decoding them by the field's
// data type.
void ReadStoredValue(Node& node, Value& out) {
  qxdbf::TField& field = *node.field;
  // The buffer has one byte more than the field's data size. It is allocated on the first read and
  // reused by this node on every later read.
  if (node.field_buffer.empty()) node.field_buffer.assign(static_cast<size_t>(field.DataSize()) + 1, 0);
  uint8_t* buf = node.field_buffer.data();
  // A field that gives no data reads as null.
  if (!field.GetData(buf)) return out.SetNull();
  switch (field.DataType()) {
    case qxdbf::ftString: case qxdbf::ftFixedChar: {
      // The text ends at the first NUL or at the field's data size, whichever comes first. The
      // spare byte beyond the data size is never counted.
      const size_t n = ::strnlen(reinterpret_cast<const char*>(buf), node.field_buffer.size() - 1);
      return out.SetString(reinterpret_cast<const char*>(buf), n);
    }
    case qxdbf::ftSmallint: { int16_t v; std::memcpy(&v, buf, sizeof v); return out.SetInteger(v); }
    case qxdbf::ftWord: { uint16_t v; std::memcpy(&v, buf, sizeof v); return out.SetInteger(v); }
    // A Boolean is held in two bytes, and any non-zero value counts as true.
    case qxdbf::ftBoolean: { int16_t v; std::memcpy(&v, buf, sizeof v); return out.SetBoolean(v != 0); }
    case qxdbf::ftInteger: case qxdbf::ftAutoInc: { int32_t v; std::memcpy(&v, buf, sizeof v); return out.SetInteger(v); }
    case qxdbf::ftLargeint: {
      int64_t v;
      std::memcpy(&v, buf, sizeof v);
      out.SetInteger(v);
      out.type = ValueType::kLargeInt;
      return;
    }
    case qxdbf::ftFloat: case qxdbf::ftCurrency: {
      double v;
      std::memcpy(&v, buf, sizeof v);
      out.SetFloat(v);
      if (field.DataType() == qxdbf::ftCurrency) out.type = ValueType::kCurrency;
      return;
    }
    // The stored day count is shifted by kDateDelta into the day numbering that the evaluator's
    // dates use.
    case qxdbf::ftDate: { int32_t v; std::memcpy(&v, buf, sizeof v); return out.SetDateKind(ValueType::kDate, v - qxdbf::kDateDelta); }
    case qxdbf::ftTime: { int32_t v; std::memcpy(&v, buf, sizeof v); return out.SetDateKind(ValueType::kTime, v / qxdbf::kMillisecondsPerDay); }
    case qxdbf::ftDateTime: {
      double v;
      std::memcpy(&v, buf, sizeof v);
      return out.SetDateKind(ValueType::kDateTime, v / qxdbf::kMillisecondsPerDay - qxdbf::kDateDelta);
    }
    // Any other type keeps its raw bytes as kBytes. Comparisons later reject that kind through
    // CheckComparable.
    default:
      out.type = ValueType::kBytes;
      out.text.assign(reinterpret_cast<const char*>(buf), static_cast<size_t>(field.DataSize()));
      return;
  }
}

// A number given for an integer field is rounded within these bounds: they
// lie inside the 64-bit range (about 9.22e18), so the rounding cannot
// overflow, and a double that large has no fraction left to round anyway.
constexpr double kIntegerRoundLimit = 9e18;

// Values mode: the value given for the field, converted to its type.
void ReadGivenValue(Node& node, const EvalContext& ctx, Value& out) {
  // The name is found by a linear search, so with duplicate names the first one wins. For example,
  // with names {"A","B"} and only one value, B reads as null.
  const auto& names = *ctx.value_fields;
  const auto it = std::find(names.begin(), names.end(), node.name);
  const size_t i = static_cast<size_t>(it - names.begin());
  if (it == names.end() || i >= ctx.values->size()) return out.SetNull();
  const Value& given = (*ctx.values)[i];
  // A given null stays null whatever the field's type.
  if (given.IsNull()) return out.SetNull();
  switch (node.data_type) {
    case qxdbf::ftString: case qxdbf::ftFixedChar: case qxdbf::ftWideString: {
      std::string text;
      ValueToText(given, 0, text);
      return out.SetString(text);
    }
    case qxdbf::ftBoolean:
      // A non-Boolean value is true when its number is non-zero.
      return out.SetBoolean(given.type == ValueType::kBoolean ? given.boolean : AsDouble(given) != 0);
    case qxdbf::ftLargeint: {
      if (given.type == ValueType::kInteger || given.type == ValueType::kLargeInt) {
        out.SetInteger(given.integer);
      } else {
        int64_t v = 0;
        std::string text;
        ValueToText(given, 0, text);
        // Text that does not parse as a 64-bit integer reads as null rather than 0.
        if (!qxdbf::ParseIntegerText(text.data(), text.size(), INT64_MIN, INT64_MAX, v)) return out.SetNull();
        out.SetInteger(v);
      }
      out.type = ValueType::kLargeInt;
      return;
    }
    case qxdbf::ftSmallint: case qxdbf::ftInteger: case qxdbf::ftWord: case qxdbf::ftAutoInc: {
      const double d = AsDouble(given);
      // NaN becomes 0. Other values are clamped and then rounded half away from zero, so 2.5 gives
      // 3 and -2.5 gives -3.
      return out.SetInteger(std::isnan(d) ? 0 : std::llround(std::clamp(d, -kIntegerRoundLimit, kIntegerRoundLimit)));
    }
    case qxdbf::ftDate: case qxdbf::ftTime: case qxdbf::ftDateTime: {
      double day = 0;
      // Text that is not a date reads as null. A non-text value is taken as a day number through
      // AsDouble.
      if (given.IsText() && !ParseDateText(given.text, day)) return out.SetNull();
      const ValueType kind = node.data_type == qxdbf::ftDate ? ValueType::kDate
                             : node.data_type == qxdbf::ftTime ? ValueType::kTime : ValueType::kDateTime;
      return out.SetDateKind(kind, given.IsText() ? day : AsDouble(given));
    }
    default: return out.SetFloat(AsDouble(given));
  }
}

// The value comes from the given values when ctx.values is set, and from the stored record
// otherwise. The width and decimals always come from the node. In key mode nulls and short texts
// are shaped so that every key has a fixed layout.
const Value& EvaluateField(Node& node, const EvalContext& ctx) {
  Value& out = node.value;
  if (ctx.values != nullptr) {
    ReadGivenValue(node, ctx, out);
  } else {
    ReadStoredValue(node, out);
    // Keys hold the stored bytes, as other programs' indexes do; filters
    // compare the text as the callers see it.
    if (node.oem_text && !ctx.key_mode && out.type == ValueType::kString)
      qxdbf::OemToAnsiBuffer(reinterpret_cast<uint8_t*>(out.text.data()), out.text.size());
  }
  out.width = node.width;
  out.decimals = node.decimals;
  // Outside key mode, nulls and short texts are answered as they are.
  if (!ctx.key_mode) return out;
  const bool text = node.data_type == qxdbf::ftString || node.data_type == qxdbf::ftFixedChar;
  if (out.IsNull()) {
    // A null text becomes its size in fill characters. For a partial key it becomes an empty text
    // instead, so that it does not narrow a prefix search. A null number becomes 0 only for full
    // keys of fields that have a def; any other null stays null.
    if (text) out.SetString(std::string(ctx.partial_key ? 0 : static_cast<size_t>(node.size), ctx.fill));
    else if (node.data_type == qxdbf::ftBoolean) out.SetBoolean(false);
    // A prefix key leaves a number out rather than searching for 0.
    else if (!ctx.partial_key && node.def != nullptr && (node.data_type == qxdbf::ftFloat || node.data_type == qxdbf::ftInteger ||
                                     node.data_type == qxdbf::ftSmallint || node.data_type == qxdbf::ftLargeint ||
                                     node.data_type == qxdbf::ftWord || node.data_type == qxdbf::ftCurrency))
      out.SetFloat(0);
  } else if (text && !ctx.partial_key && out.text.size() < static_cast<size_t>(node.size)) {
    // Short text is padded to the field size. For example, "AB" in a 6-wide field becomes "AB"
    // followed by four fill characters.
    out.text.append(static_cast<size_t>(node.size) - out.text.size(), ctx.fill);
  }
  return out;
}

// A Boolean gives its own value and null counts as false. Any other type raises a type mismatch at
// the node's position.
bool Truth(const Node& node, const Value& v) {
  if (v.type == ValueType::kBoolean) return v.boolean;
  if (v.IsNull()) return false;
  ThrowTypeMismatch(node.position);
}

// Upper case (by the code page) of a text operand when the options ask for
// it; the answer is the operand itself or its folded copy in `scratch`.
const std::string& Folded(const Value& v, bool fold, std::string& scratch) {
  // Without folding, the operand's own text is answered. With folding, the copy lives in the
  // node's scratch string, so it stays valid until that node is evaluated again.
  if (!fold) return v.text;
  scratch.assign(v.text);
  AnsiUpperInPlace(scratch);
  return scratch;
}

// Plain "=" for texts. A trailing "*" on either side turns the test into a prefix match over the
// shorter of the two lengths, not counting the star. For example, "ABC*" = "ABCDEF" is true, and
// so is "AB" = "ABC*".
bool TextsEqual(Node& node, const Value& a, const Value& b, const EvalContext& ctx) {
  // With foNoPartialCompare equality is plain: neither patterns nor case.
  const bool no_partial = ctx.options & qxdbf::foNoPartialCompare;
  const bool fold = (ctx.options & qxdbf::foCaseInsensitive) && !no_partial;
  const std::string& x = Folded(a, fold, node.scratch_a);
  const std::string& y = Folded(b, fold, node.scratch_b);
  if (no_partial) return x == y;
  const bool star_x = !x.empty() && x.back() == '*';
  const bool star_y = !y.empty() && y.back() == '*';
  // When the left text is empty the pattern test is skipped, so "" only equals "".
  if (!x.empty() && (star_x || star_y)) {
    const size_t lx = x.size() - (star_x ? 1 : 0), ly = y.size() - (star_y ? 1 : 0);
    const size_t n = std::min(lx, ly);
    return std::memcmp(x.data(), y.data(), n) == 0;
  }
  return x == y;
}

bool ValuesEqual(Node& node, const Value& a, const Value& b, const EvalContext& ctx) {
  if (a.IsText() && b.IsText()) return TextsEqual(node, a, b, ctx);
  // Non-texts are equal only when they compare as equal and are both null or both non-null.
  return CompareValues(a, b) == 0 && a.IsNull() == b.IsNull();
}

bool CheckComparable(const Node& node, const Value& v) {
  if (v.type == ValueType::kBytes) ThrowTypeMismatch(node.position);
  return true;
}

// The "*" pattern applies only to "=", "<>" and IN. The ordering operators compare whole texts,
// folded when the options ask for it and foNoPartialCompare is off.
bool Compare(Node& node, const EvalContext& ctx) {
  const Value& a = Evaluate(*node.left, ctx);
  const Value& b = Evaluate(*node.right, ctx);
  CheckComparable(node, a);
  CheckComparable(node, b);
  if (node.op == opEqual) return ValuesEqual(node, a, b, ctx);
  // Exact: texts byte for byte, blanks and case included, no "*" pattern.
  if (node.op == opExactEqual) return a.IsNull() == b.IsNull() && CompareValues(a, b) == 0;
  if (node.op == opNotEqual) return !ValuesEqual(node, a, b, ctx);
  int c;
  const bool fold = (ctx.options & qxdbf::foCaseInsensitive) && !(ctx.options & qxdbf::foNoPartialCompare);
  if (fold && a.IsText() && b.IsText()) {
    const std::string& x = Folded(a, true, node.scratch_a);
    const std::string& y = Folded(b, true, node.scratch_b);
    c = x < y ? -1 : (x > y ? 1 : 0);
  } else {
    c = CompareValues(a, b);
  }
  switch (node.op) {
    case opGreater: return c > 0;
    case opLess: return c < 0;
    case opGreaterEqual: return c >= 0;
    // The default case is opLessEqual.
    default: return c <= 0;
  }
}

// A SQL-style LIKE: '%' matches any run of characters and '_' matches exactly one. Both operands
// are converted to text first. Case folding follows foCaseInsensitive alone, even when
// foNoPartialCompare is set, unlike the other text operators.
bool Like(Node& node, const EvalContext& ctx) {
  const Value& a = Evaluate(*node.left, ctx);
  const Value& b = Evaluate(*node.right, ctx);
  // A null on either side is false, not null.
  if (a.IsNull() || b.IsNull()) return false;
  std::string& text = node.scratch_a;
  std::string& pattern = node.scratch_b;
  ValueToText(a, 0, text);
  ValueToText(b, 0, pattern);
  if (ctx.options & qxdbf::foCaseInsensitive) {
    AnsiUpperInPlace(text);
    AnsiUpperInPlace(pattern);
  }
  return qxdbf::MatchPattern(pattern, text.data(), static_cast<int>(text.size()), '%', '_');
}

// "$": whether the left text occurs in the right one; an empty left text
// occurs nowhere, as Clipper answers.
bool Contains(Node& node, const EvalContext& ctx) {
  const Value& a = Evaluate(*node.left, ctx);
  const Value& b = Evaluate(*node.right, ctx);
  if (a.IsNull() || b.IsNull()) return false;
  // Both sides must be texts; a number or a date raises a type mismatch. For example, "B" $ "ABC"
  // is true.
  if (!a.IsText() || !b.IsText()) ThrowTypeMismatch(node.position);
  const bool fold = (ctx.options & qxdbf::foCaseInsensitive) && !(ctx.options & qxdbf::foNoPartialCompare);
  const std::string& x = Folded(a, fold, node.scratch_a);
  const std::string& y = Folded(b, fold, node.scratch_b);
  return !x.empty() && y.find(x) != std::string::npos;
}

// The items are tested in order with the rules of "=", patterns and case included, and the test
// stops at the first match.
bool In(Node& node, const EvalContext& ctx) {
  const Value& a = Evaluate(*node.left, ctx);
  for (auto& item : node.args)
    if (ValuesEqual(node, a, Evaluate(*item, ctx), ctx)) return true;
  return false;
}

// The key shape of a difference, product or quotient: a width above
// kMaxArithmeticWidth is cut to it, and when the decimals no longer fit the
// width they shrink to the width less kDecimalsGiveWay. The key size of an
// index follows from this shape, so it is kept as the indexes already on
// disk were made with it.
constexpr int kMaxArithmeticWidth = 14;
constexpr int kDecimalsGiveWay = 3;

// Key shape of an arithmetic result from its operands'.
void ShapeArithmetic(Node& node, const Value& a, const Value& b, Value& out) {
  int width, decimals;
  // The width of a sum grows by one and is never capped. For example, 10,2 plus 8,3 gives 11,3.
  if (node.op == opAdd) {
    out.width = std::max(a.width, b.width) + 1;
    out.decimals = std::max(a.decimals, b.decimals);
    return;
  }
  if (node.op == opMultiply) {
    width = a.width + b.width;
    decimals = a.decimals + b.decimals;
  } else {
    width = std::max(a.width, b.width);
    decimals = std::max(a.decimals, b.decimals);
  }
  if (width > kMaxArithmeticWidth) width = kMaxArithmeticWidth;
  // For example, 10,8 times 10,8 gives width 20, which is cut to 14, and decimals 16. Since 14 is
  // less than 17, the decimals shrink to 14 - 3 = 11. By contrast, 10,2 times 8,3 gives 18 cut to
  // 14 with 5 decimals, which still fit.
  if (width < decimals + 1) decimals = std::max(0, width - kDecimalsGiveWay);
  out.width = width;
  out.decimals = decimals;
}

// The day number of one side of a date difference. A date or a number is used as it is, text is
// parsed as a date, and anything else is a type mismatch.
double DayOf(const Node& node, const Value& v) {
  if (v.IsDateKind()) return v.number;
  if (v.IsNumeric()) return AsDouble(v);
  double day = 0;
  if (v.IsText() && ParseDateText(v.text, day)) return day;
  ThrowTypeMismatch(node.position);
}

void AddTexts(Node& node, const Value& a, const Value& b, const EvalContext& ctx) {
  Value& out = node.value;
  // A null text beside a text is the fill of its size in keys.
  auto piece = [&](const Value& v, const Node& side) -> void {
    // A null is left out of the result, except in a full key, where it adds its size in fill
    // characters. For example, a null 4-wide left side followed by "XY" gives four fill characters
    // and then "XY".
    if (!v.IsNull()) out.text.append(v.text);
    else if (ctx.key_mode && !ctx.partial_key) out.text.append(static_cast<size_t>(side.size), ctx.fill);
  };
  out.type = ValueType::kString;
  out.text.clear();
  piece(a, *node.left);
  piece(b, *node.right);
  // The check runs after both pieces are joined, so the whole result must stay within
  // kMaxTextLength.
  if (out.text.size() > static_cast<size_t>(kMaxTextLength))
    throw qxdbf::EQxDBFError("TQxDBFExprParser.Execute: text result longer than 65535 characters.");
  out.width = out.decimals = 0;
}

const Value& Arithmetic(Node& node, const EvalContext& ctx) {
  const Value& a = Evaluate(*node.left, ctx);
  const Value& b = Evaluate(*node.right, ctx);
  Value& out = node.value;
  // Concatenation needs at least one text, with the other side a text or a null. Null plus null
  // does not qualify here; it falls through to the null case below.
  const bool texts = (a.IsText() || a.IsNull()) && (b.IsText() || b.IsNull()) && (a.IsText() || b.IsText());
  if (node.op == opAdd && texts) {
    AddTexts(node, a, b, ctx);
    return out;
  }
  if (a.IsNull() || b.IsNull()) {
    out.SetNull();
    return out;
  }
  if (a.IsNumeric() && b.IsNumeric()) {
    const double x = AsDouble(a), y = AsDouble(b);
    double r = 0;
    switch (node.op) {
      case opAdd: r = x + y; break;
      case opSubtract: r = x - y; break;
      case opMultiply: r = x * y; break;
      // Division by zero gives 0, the result xBase programs give it, rather
      // than an infinity or a trap in the middle of a table walk.
      case opModulo: r = y == 0 ? 0 : std::fmod(x, y); break;
      default: r = y == 0 ? 0 : x / y; break;
    }
    out.SetFloat(r);
  } else if (a.IsDateKind() && b.IsNumeric() && (node.op == opAdd || node.op == opSubtract)) {
    const double r = node.op == opAdd ? a.number + AsDouble(b) : a.number - AsDouble(b);
    // Date plus number always gives a date-time. Date minus number keeps the date's own kind.
    out.SetDateKind(node.op == opAdd ? ValueType::kDateTime : a.type, r);
  } else if (b.IsDateKind() && a.IsNumeric() && node.op == opAdd) {
    out.SetDateKind(ValueType::kDateTime, b.number + AsDouble(a));
  } else if (node.op == opSubtract && (a.IsDateKind() || b.IsDateKind()) && !a.IsNumeric()) {
    // Reached when either side is a date and the left side is not a number. The result is a count
    // of days, for example a date at day 100 minus a date at day 90 gives 10.
    out.SetFloat(DayOf(node, a) - DayOf(node, b));
  } else {
    ThrowTypeMismatch(node.position);
  }
  // The key shape is set for every result here, date results included.
  ShapeArithmetic(node, a, b, out);
  return out;
}

// Unary minus: a number negated, keeping its key shape; null stays null.
const Value& Negate(Node& node, const EvalContext& ctx) {
  const Value& a = Evaluate(*node.left, ctx);
  Value& out = node.value;
  if (a.IsNull()) {
    out.SetNull();
    return out;
  }
  if (!a.IsNumeric()) ThrowTypeMismatch(node.position);
  if (a.type == ValueType::kInteger || a.type == ValueType::kLargeInt) {
    // Negating INT64_MIN would overflow, so it gives INT64_MAX instead.
    out.SetInteger(a.integer == INT64_MIN ? INT64_MAX : -a.integer);
    out.type = a.type;
  } else {
    out.SetFloat(-AsDouble(a));
  }
  out.width = a.width;
  out.decimals = a.decimals;
  return out;
}

// Stores the right side into the left side's field, choosing the setter by the value's kind. A
// null clears the field.
void Assign(Node& node, const EvalContext& ctx) {
  const Value& v = Evaluate(*node.right, ctx);
  qxdbf::TField& field = *node.left->field;
  if (v.IsNull()) field.Clear();
  else if (v.type == ValueType::kBoolean) field.SetAsBoolean(v.boolean);
  else if (v.IsDateKind()) field.SetAsDateTime(v.number);
  else if (v.IsText()) field.SetAsString(v.text);
  else field.SetAsFloat(AsDouble(v));
  // The field is read back so that the node answers what the field now holds, which may be the
  // setter's conversion of `v` rather than `v` itself.
  Evaluate(*node.left, ctx);
  node.value = node.left->value;
}

}  // namespace

// Constants answer their stored value, fields and functions are evaluated by their own handlers,
// and operators are handled below. Results are kept in each node's own value.
const Value& Evaluate(Node& node, const EvalContext& ctx) {
  switch (node.kind) {
    case NodeKind::kConstant: return node.value;
    case NodeKind::kField: return EvaluateField(node, ctx);
    case NodeKind::kFunction: return EvaluateFunction(node, ctx);
    case NodeKind::kOperator: break;
  }
  Value& out = node.value;
  switch (node.op) {
    // && and || skip the right side once the left side decides the result. A type mismatch on the
    // right side then never arises.
    case opAnd: out.SetBoolean(Truth(*node.left, Evaluate(*node.left, ctx)) && Truth(*node.right, Evaluate(*node.right, ctx))); break;
    case opOr: out.SetBoolean(Truth(*node.left, Evaluate(*node.left, ctx)) || Truth(*node.right, Evaluate(*node.right, ctx))); break;
    case opNot: out.SetBoolean(!Truth(*node.left, Evaluate(*node.left, ctx))); break;
    case opEqual: case opExactEqual: case opNotEqual: case opGreater: case opLess: case opGreaterEqual:
    case opLessEqual:
      out.SetBoolean(Compare(node, ctx));
      break;
    case opContains: out.SetBoolean(Contains(node, ctx)); break;
    case opLike: out.SetBoolean(Like(node, ctx)); break;
    case opIn: out.SetBoolean(In(node, ctx)); break;
    case opIsNull: case opIsNotNull: {
      // In stored mode a field is asked directly whether it is null. Evaluating it in key mode
      // could replace its null with fill characters or 0.
      const bool null = node.left->kind == NodeKind::kField && ctx.values == nullptr
                            ? node.left->field->IsNull()
                            : Evaluate(*node.left, ctx).IsNull();
      out.SetBoolean(node.op == opIsNull ? null : !null);
      break;
    }
    case opAdd: case opSubtract: case opMultiply: case opDivide: case opModulo: return Arithmetic(node, ctx);
    case opNegate: return Negate(node, ctx);
    case opAssign: Assign(node, ctx); break;
    default: ThrowTypeMismatch(node.position);
  }
  // Boolean and assignment results carry no key width. Arithmetic and negation have already
  // returned with their own shape.
  out.width = out.decimals = 0;
  return out;
}

}  // namespace qxexpr
