// The function table and the static typing of calls.
#include "expr/functions.h"

#include <algorithm>
#include <iterator>

#include "dbf/contract.h"
#include "expr/expr_error.h"
#include "expr/function_args.h"
#include "expr/lexer.h"

namespace qxexpr {

namespace {

using qxdbf::TFieldType;

// The columns are name, id, least and most arguments, and a flag set only on the aggregates. A
// name may appear more than once with different counts (MIN, MAX, DATE), and FindFunction(name,
// count) picks among them. Several names share one id, such as IF and IIF.
constexpr FunctionInfo kFunctions[] = {
    {"UPPER", FunctionId::kUpper, 1, 1, false},
    {"LOWER", FunctionId::kLower, 1, 1, false},
    {"ANSIUPPER", FunctionId::kAnsiUpper, 1, 1, false},
    {"ANSILOWER", FunctionId::kAnsiLower, 1, 1, false},
    {"DTOS", FunctionId::kDtos, 1, 1, false},
    {"DTTOS", FunctionId::kDttos, 1, 1, false},
    {"STR", FunctionId::kStr, 1, 3, false},
    {"VAL", FunctionId::kVal, 1, 1, false},
    {"STRZERO", FunctionId::kStrZero, 1, 2, false},
    {"SPACE", FunctionId::kSpace, 1, 1, false},
    {"LEFT", FunctionId::kLeft, 2, 2, false},
    {"RIGHT", FunctionId::kRight, 2, 2, false},
    {"SUBSTR", FunctionId::kSubStr, 2, 3, false},
    {"SUBSTRING", FunctionId::kSubStr, 2, 3, false},
    {"STUFF", FunctionId::kStuff, 3, 4, false},
    {"STRTRAN", FunctionId::kStrTran, 2, 5, false},
    {"PADR", FunctionId::kPadR, 2, 3, false},
    {"PADL", FunctionId::kPadL, 2, 3, false},
    {"PADC", FunctionId::kPadC, 2, 3, false},
    {"ALLTRIM", FunctionId::kAllTrim, 1, 1, false},
    {"TRIMLEFT", FunctionId::kTrimLeft, 1, 1, false},
    {"LTRIM", FunctionId::kTrimLeft, 1, 1, false},
    {"TRIMRIGHT", FunctionId::kTrimRight, 1, 1, false},
    {"RTRIM", FunctionId::kTrimRight, 1, 1, false},
    {"TRIM", FunctionId::kTrimRight, 1, 1, false},
    {"YEAR", FunctionId::kYear, 1, 1, false},
    {"MONTH", FunctionId::kMonth, 1, 1, false},
    {"DAY", FunctionId::kDay, 1, 1, false},
    {"HOUR", FunctionId::kHour, 1, 1, false},
    {"MINUTE", FunctionId::kMinute, 1, 1, false},
    {"SECOND", FunctionId::kSecond, 1, 1, false},
    {"GETDATE", FunctionId::kGetDate, 1, 1, false},
    {"DATE", FunctionId::kDate, 1, 1, false},
    {"TIME", FunctionId::kTime, 1, 1, false},
    {"IF", FunctionId::kIif, 3, 3, false},
    {"IIF", FunctionId::kIif, 3, 3, false},
    {"DESCEND", FunctionId::kDescend, 1, 1, false},
    {"SUM", FunctionId::kSum, 1, 1, true},
    {"MIN", FunctionId::kMin, 1, 1, true},
    {"MAX", FunctionId::kMax, 1, 1, true},
    {"AVG", FunctionId::kAvg, 1, 1, true},
    {"COUNT", FunctionId::kCount, 0, 1, true},
    {"EMPTY", FunctionId::kEmpty, 1, 1, false},
    {"LEN", FunctionId::kLen, 1, 1, false},
    {"AT", FunctionId::kAt, 2, 2, false},
    {"RAT", FunctionId::kRat, 2, 2, false},
    {"DELETED", FunctionId::kDeleted, 0, 0, false},
    {"RECNO", FunctionId::kRecNo, 0, 0, false},
    {"ROUND", FunctionId::kRound, 2, 2, false},
    {"INT", FunctionId::kInt, 1, 1, false},
    {"ABS", FunctionId::kAbs, 1, 1, false},
    {"MIN", FunctionId::kMin2, 2, 2, false},
    {"MAX", FunctionId::kMax2, 2, 2, false},
    {"CTOD", FunctionId::kCtod, 1, 1, false},
    {"DTOC", FunctionId::kDtoc, 1, 1, false},
    {"DATE", FunctionId::kToday, 0, 0, false},
    {"REPLICATE", FunctionId::kReplicate, 2, 2, false},
    {"ISALPHA", FunctionId::kIsAlpha, 1, 1, false},
    {"ISDIGIT", FunctionId::kIsDigit, 1, 1, false},
    {"ISUPPER", FunctionId::kIsUpper, 1, 1, false},
    {"ISLOWER", FunctionId::kIsLower, 1, 1, false},
    {"CHR", FunctionId::kChr, 1, 1, false},
    {"ASC", FunctionId::kAsc, 1, 1, false},
    {"TRANSFORM", FunctionId::kTransform, 2, 2, false},
};

// Static text sizes are held to 0..kMaxTextLength, so a negative constant length types as 0.
int Clamped(int n) { return std::clamp(n, 0, kMaxTextLength); }

void TypeAsText(Node& call, int size) {
  call.data_type = qxdbf::ftString;
  call.size = Clamped(size);
}

void TypeAsNumber(Node& call, TFieldType type, int width, int decimals) {
  call.data_type = type;
  call.width = width;
  call.decimals = decimals;
}

// Reached only for a count outside the entry's range.
void RaiseArgumentCount(const Node& call) {
  // The texts of these three are the ones other programs' callers know.
  const std::string& n = call.name;
  if (n == "SUBSTR" || n == "SUBSTRING")
    throw EQxExprError("TQxDBFExprParser.Execute: Incorrect number of arguments in SUBSTR call.", call.position);
  if (n == "STUFF")
    throw EQxExprError("TQxDBFExprParser.Execute: Incorrect number of arguments in STUFF call.", call.position);
  if (n == "STRTRAN")
    throw EQxExprError("TQxDBFExprParser.Execute: Incorrect number of arguments in STRTRAN call.", call.position);
  if (n == "GETDATE")
    throw EQxExprError("GETDATE() needs the text of a date as its argument", call.position);
  // Any other call with no arguments raises the plain type mismatch instead of a count message.
  if (call.args.empty()) ThrowTypeMismatch(call.position);
  throw EQxExprError("TQxDBFExprParser.Execute: Incorrect number of arguments in " + n + " call.",
                     call.position);
}

}  // namespace

// Returns the first entry whose name matches as SameWord decides. For MIN, MAX and DATE that is
// the earlier entry: the aggregate or the one-argument form.
const FunctionInfo* FindFunction(const std::string& name) {
  for (const FunctionInfo& f : kFunctions)
    if (SameWord(name, f.name)) return &f;
  return nullptr;
}

// Requires a known name. The first entry whose range holds arg_count wins: MIN with 2 arguments
// skips kMin (1..1) and gets kMin2, and DATE with none gets kToday. When no range fits, it returns
// the first entry by name, whose count check in TypeFunctionCall then raises.
const FunctionInfo* FindFunction(const std::string& name, int arg_count) {
  QX_REQUIRE(FindFunction(name) != nullptr);
  for (const FunctionInfo& f : kFunctions)
    if (SameWord(name, f.name) && arg_count >= f.min_args && arg_count <= f.max_args) return &f;
  return FindFunction(name);
}

// Raises on a bad count, then sets the call's static type, size, width and decimals from its
// arguments and constant arguments; ids not listed are typed by TypeClipperCall.
void TypeFunctionCall(Node& call, const FunctionInfo& info) {
  const int count = static_cast<int>(call.args.size());
  if (count < info.min_args || count > info.max_args) RaiseArgumentCount(call);
  // Dereferenced only in cases whose entries require at least one argument, which the count check
  // has already ensured.
  const Node* a = count > 0 ? call.args[0].get() : nullptr;
  switch (info.id) {
    case FunctionId::kUpper: case FunctionId::kLower: case FunctionId::kAnsiUpper:
    case FunctionId::kAnsiLower: case FunctionId::kAllTrim: case FunctionId::kTrimLeft:
    case FunctionId::kTrimRight:
      TypeAsText(call, a->size);
      break;
    case FunctionId::kDtos: TypeAsText(call, 8); break;
    case FunctionId::kDttos: TypeAsText(call, 14); break;
    // Uses the same default as StrCall: the second argument when it is a constant, else the
    // number's width, else 10.
    case FunctionId::kStr: TypeAsText(call, ConstantInt(call, 1, a->width > 0 ? a->width : 10)); break;
    // VAL is typed as a float with width min(10, the text's size).
    case FunctionId::kVal: TypeAsNumber(call, qxdbf::ftFloat, std::min(10, a->size), 0); break;
    case FunctionId::kStrZero: TypeAsText(call, ConstantInt(call, 1, 10)); break;
    case FunctionId::kSpace: case FunctionId::kPadR: case FunctionId::kPadL: case FunctionId::kPadC:
      // A length that varies by record types as size 0, as do LEFT, RIGHT and SUBSTR below.
      TypeAsText(call, ConstantInt(call, info.id == FunctionId::kSpace ? 0 : 1, 0));
      break;
    case FunctionId::kLeft: case FunctionId::kRight: TypeAsText(call, ConstantInt(call, 1, 0)); break;
    case FunctionId::kSubStr: TypeAsText(call, ConstantInt(call, 2, 0)); break;
    // STUFF and STRTRAN take the first argument's size.
    case FunctionId::kStuff: case FunctionId::kStrTran: TypeAsText(call, a->size); break;
    case FunctionId::kYear: TypeAsNumber(call, qxdbf::ftInteger, 4, 0); break;
    case FunctionId::kMonth: case FunctionId::kDay: case FunctionId::kHour: case FunctionId::kMinute:
    case FunctionId::kSecond:
      TypeAsNumber(call, qxdbf::ftInteger, 2, 0);
      break;
    case FunctionId::kGetDate: call.data_type = qxdbf::ftDateTime; break;
    case FunctionId::kDate: call.data_type = qxdbf::ftDate; call.size = 8; break;
    case FunctionId::kTime: call.data_type = qxdbf::ftTime; call.size = 6; break;
    // The type comes from the true branch; size, width and decimals are the larger of the two
    // branches, so either result fits.
    case FunctionId::kIif: {
      const Node& b = *call.args[1];
      const Node& c = *call.args[2];
      call.data_type = b.data_type;
      call.size = std::max(b.size, c.size);
      call.width = std::max(b.width, c.width);
      call.decimals = std::max(b.decimals, c.decimals);
      break;
    }
    // DESCEND keeps the argument's static type, size, width and decimals.
    case FunctionId::kDescend:
      call.data_type = a->data_type;
      call.size = a->size;
      call.width = a->width;
      call.decimals = a->decimals;
      break;
    // Aggregates get a type for checking only; evaluation yields null.
    case FunctionId::kSum: case FunctionId::kAvg: call.data_type = qxdbf::ftFloat; break;
    case FunctionId::kMin: case FunctionId::kMax: call.data_type = a->data_type; break;
    case FunctionId::kCount: call.data_type = qxdbf::ftInteger; break;
    default: TypeClipperCall(call); break;
  }
}

}  // namespace qxexpr
