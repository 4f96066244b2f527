// Evaluation of function calls. Each call writes its result into its own
// node's value (reusing the text's capacity), except IIF, which hands on
// the branch taken.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "dbf/ascii.h"
#include "dbf/decimal_text.h"
#include "dbf/engine_util.h"
#include "dbf/errors.h"
#include "dbf/text_functions.h"
#include "expr/function_args.h"
#include "expr/functions.h"

namespace qxexpr {

namespace {

// Days between 30 December 1899 and the origin DESCEND counts dates back
// from, so that later dates give smaller numbers.
constexpr int64_t kDescendDateBase = 2816789;
// The value DESCEND gives a null date, reported as an integer of width 10 like DESCEND of any
// date.
constexpr int64_t kDescendNullDate = 5231808;

// A null gives fill characters of the argument's static size, so keys keep their width. UPPER and
// LOWER change ASCII letters only; the ANSI pair go through AnsiUpperInPlace and AnsiLowerInPlace.
void CaseCall(Node& call, const EvalContext& ctx) {
  const Value& s = Arg(call, 0, ctx);
  if (s.IsNull()) return FillText(call, call.args[0]->size, ctx.fill);
  Value& out = Text(call);
  out.text.assign(s.text);
  switch (call.function) {
    case FunctionId::kUpper: qxdbf::AsciiUpperInPlace(out.text); break;
    case FunctionId::kLower: qxdbf::AsciiLowerInPlace(out.text); break;
    case FunctionId::kAnsiUpper: AnsiUpperInPlace(out.text); break;
    default: AnsiLowerInPlace(out.text); break;
  }
}

// Any non-date argument, null included, gives 8 fill characters for DTOS and 14 for DTTOS, the
// same sizes TypeFunctionCall gives these calls.
void DateTextCall(Node& call, const EvalContext& ctx) {
  const Value& d = Arg(call, 0, ctx);
  const bool full = call.function == FunctionId::kDttos;
  if (!d.IsDateKind()) return FillText(call, full ? 14 : 8, ctx.fill);
  Text(call).text = full ? qxdbf::DateTimeToKeyText(d.number) : qxdbf::DateToKeyText(d.number);
}

// Length and decimals default to the number's own width (10 when it has none) and its own
// decimals, as the typing does. A null number gives `len` fill characters, or an empty text in
// partial-key mode.
void StrCall(Node& call, const EvalContext& ctx) {
  const Value& n = Arg(call, 0, ctx);
  const int len = call.args.size() > 1 ? LengthOf(Arg(call, 1, ctx)) : (n.width > 0 ? n.width : 10);
  const int dec = call.args.size() > 2 ? static_cast<int>(IntOf(Arg(call, 2, ctx))) : n.decimals;
  if (n.IsNull()) return FillText(call, ctx.partial_key ? 0 : len, ctx.fill);
  FormatStr(AsDouble(n), len, dec, Text(call).text);
}

// The test `!(|x| < 9e18)` also catches NaN and infinities and keeps llround within the int64
// range; those cases give `len` stars.
void StrZeroCall(Node& call, const EvalContext& ctx) {
  const double x = AsDouble(Arg(call, 0, ctx));
  const int len = call.args.size() > 1 ? LengthOf(Arg(call, 1, ctx)) : 10;
  if (!(std::fabs(x) < 9e18)) return FillText(call, len, '*');
  Text(call).text = qxdbf::IntToZeroPadded(std::llround(x), len);
}

// The count is clipped to the text: RIGHT("ABCDE", 2) takes 2 characters from offset 3, giving
// "DE", and LEFT("AB", 5) gives "AB".
void LeftRightCall(Node& call, const EvalContext& ctx) {
  const Value& s = Arg(call, 0, ctx);
  const size_t n = static_cast<size_t>(LengthOf(Arg(call, 1, ctx)));
  const std::string& t = s.text;
  const size_t take = std::min(n, t.size());
  if (call.function == FunctionId::kLeft) Text(call).text.assign(t, 0, take);
  else Text(call).text.assign(t, t.size() - take, take);
}

// The value is first rendered at its static size, and numbers then lose their leading blanks. A
// body at least n long is cut to its first n characters. Otherwise PADL puts all padding on the
// left, PADR all on the right, and PADC floor(room/2) on the left; e.g. PADC("AB", 5) is " AB  ".
void PadCall(Node& call, const EvalContext& ctx) {
  const Value& x = Arg(call, 0, ctx);
  const size_t n = static_cast<size_t>(LengthOf(Arg(call, 1, ctx)));
  char pad = ' ';
  if (call.args.size() > 2) {
    const Value& c = Arg(call, 2, ctx);
    // An empty pad argument keeps the blank; only the first character counts.
    if (!c.text.empty()) pad = c.text[0];
  }
  // scratch_a is per-node storage, reused across records so the rendered text keeps its capacity.
  std::string& body = call.scratch_a;
  ValueToText(x, call.args[0]->size, body);
  if (x.IsNumeric()) {
    const size_t b = body.find_first_not_of(' ');
    body.erase(0, b == std::string::npos ? body.size() : b);
  }
  std::string& out = Text(call).text;
  if (body.size() >= n) {
    out.assign(body, 0, n);
    return;
  }
  const size_t room = n - body.size();
  const size_t left = call.function == FunctionId::kPadL ? room : (call.function == FunctionId::kPadC ? room / 2 : 0);
  out.assign(left, pad);
  out += body;
  out.append(room - left, pad);
}

// Every byte up to 32, control characters included, counts as blank.
void TrimCall(Node& call, const EvalContext& ctx) {
  const std::string& t = Arg(call, 0, ctx).text;
  size_t b = 0, e = t.size();
  if (call.function != FunctionId::kTrimRight)
    while (b < e && static_cast<unsigned char>(t[b]) <= 32) ++b;
  if (call.function != FunctionId::kTrimLeft)
    while (e > b && static_cast<unsigned char>(t[e - 1]) <= 32) --e;
  Text(call).text.assign(t, b, e - b);
}

// Reads the part from the YYYYMMDDhhmmss stamp; a non-date gives 0.
void DatePartCall(Node& call, const EvalContext& ctx) {
  const Value& d = Arg(call, 0, ctx);
  int64_t part = 0;
  if (d.IsDateKind()) {
    const std::string stamp = qxdbf::DateTimeToKeyText(d.number);  // YYYYMMDDhhmmss
    static constexpr int kAt[] = {0, 4, 6, 8, 10, 12};
    // The index relies on kYear, kMonth, kDay, kHour, kMinute and kSecond being consecutive in
    // that order; e.g. HOUR is index 3, so it reads two digits at offset 8.
    const int i = static_cast<int>(call.function) - static_cast<int>(FunctionId::kYear);
    part = std::atoi(stamp.substr(static_cast<size_t>(kAt[i]), i == 0 ? 4 : 2).c_str());
  }
  call.value.SetInteger(part);
  // The width comes from the call's typing: 4 for YEAR, 2 for the rest.
  call.value.width = call.width;
  call.value.decimals = 0;
}

// Reverses the order each kind of value sorts in. A null is replaced by a fixed value chosen by
// the argument's static type, and unsupported types raise.
void DescendCall(Node& call, const EvalContext& ctx) {
  const Value& x = Arg(call, 0, ctx);
  Value& out = call.value;
  out.decimals = 0;
  if (x.IsNull()) {
    switch (call.args[0]->data_type) {
      case qxdbf::ftDate: case qxdbf::ftTime: case qxdbf::ftDateTime:
        out.SetInteger(kDescendNullDate);
        out.width = 10;
        return;
      case qxdbf::ftString: case qxdbf::ftFixedChar: case qxdbf::ftWideString:
        return FillText(call, call.args[0]->size, ctx.fill);
      case qxdbf::ftSmallint: case qxdbf::ftInteger: case qxdbf::ftWord: case qxdbf::ftFloat:
      case qxdbf::ftCurrency: case qxdbf::ftBCD: case qxdbf::ftAutoInc: case qxdbf::ftLargeint:
        out.SetFloat(0);
        out.width = 13;
        out.decimals = 2;
        return;
      case qxdbf::ftBoolean: out.SetBoolean(false); return;
      default: throw qxdbf::EQxDBFError("Field type for DESCEND() not avaliable!");
    }
  }
  if (x.type == ValueType::kString) {
    std::string& t = Text(call).text;
    t.assign(x.text);
    // Each nonzero byte c becomes 256 - c, e.g. 'A' (65) becomes 191 and 'B' (66) becomes 190;
    // zero bytes stay zero.
    for (char& c : t)
      if (c != 0) c = static_cast<char>(256 - static_cast<unsigned char>(c));
  } else if (x.IsNumeric()) {
    // Numbers are negated and reported as width 13 with 2 decimals, whatever their own format.
    out.SetFloat(-AsDouble(x));
    out.width = 13;
    out.decimals = 2;
  } else if (x.IsDateKind()) {
    // Only the whole day counts, clamped to ±1e7 days, with 0 for non-finite values; subtracting
    // it from the base makes later dates smaller.
    const double day = std::isfinite(x.number) ? std::floor(std::clamp(x.number, -1e7, 1e7)) : 0;
    out.SetInteger(kDescendDateBase - static_cast<int64_t>(day));
    out.width = 10;
  } else if (x.type == ValueType::kBoolean) {
    out.SetBoolean(!x.boolean);
  } else {
    throw qxdbf::EQxDBFError("Non supported argument type in DESCEND() function!");
  }
}

// SUBSTR, STUFF, STRTRAN, SPACE, VAL, GETDATE, DATE, TIME.
void TextRoutineCall(Node& call, const EvalContext& ctx) {
  const size_t count = call.args.size();
  switch (call.function) {
    case FunctionId::kSubStr: {
      const std::string& s = Arg(call, 0, ctx).text;
      const int64_t start = IntOf(Arg(call, 1, ctx));
      // SUBSTR passes a length of 0 when none is given.
      const int64_t len = count > 2 ? IntOf(Arg(call, 2, ctx)) : 0;
      Text(call).text = qxdbf::SubStr(s, start, len);
      return;
    }
    case FunctionId::kStuff: {
      const std::string& s = Arg(call, 0, ctx).text;
      const int64_t start = IntOf(Arg(call, 1, ctx));
      const int64_t del = IntOf(Arg(call, 2, ctx));
      // Without a fourth argument, the node's scratch_b text is inserted.
      const std::string& ins = count > 3 ? Arg(call, 3, ctx).text : call.scratch_b;
      // Checked before the call: the sum of both lengths bounds the result.
      if (s.size() + ins.size() > static_cast<size_t>(kMaxTextLength)) TooLong();
      Text(call).text = qxdbf::Stuff(s, start, del, ins);
      return;
    }
    case FunctionId::kStrTran: {
      const std::string& s = Arg(call, 0, ctx).text;
      const std::string& search = Arg(call, 1, ctx).text;
      const std::string& replace = count > 2 ? Arg(call, 2, ctx).text : call.scratch_b;
      // The start defaults to 1 and the count to 0 when absent.
      const int64_t start = count > 3 ? IntOf(Arg(call, 3, ctx)) : 1;
      const int64_t times = count > 4 ? IntOf(Arg(call, 4, ctx)) : 0;
      // Bounds the result only when replacing grows the text, allowing at most
      // size/search.size()+1 replacements. E.g. a 10-character text, 1-character search and
      // 3-character replacement give (10+1)*3+10 = 43, checked against the limit.
      if (!search.empty() && replace.size() > search.size() &&
          (s.size() / search.size() + 1) * replace.size() + s.size() > static_cast<size_t>(kMaxTextLength))
        TooLong();
      Text(call).text = qxdbf::StrTran(s, search, replace, start, times);
      return;
    }
    case FunctionId::kSpace: return FillText(call, LengthOf(Arg(call, 0, ctx)), ctx.fill);
    case FunctionId::kVal:
      call.value.SetFloat(qxdbf::TextToNumber(Arg(call, 0, ctx).text));
      call.value.width = call.width;
      call.value.decimals = 0;
      return;
    case FunctionId::kGetDate: {
      double day = 0;
      // A text that does not parse gives null instead of raising.
      if (ParseDateText(Arg(call, 0, ctx).text, day)) call.value.SetDateKind(ValueType::kDateTime, day);
      else call.value.SetNull();
      return;
    }
    case FunctionId::kDate: case FunctionId::kTime: {
      const Value& d = Arg(call, 0, ctx);
      if (!d.IsDateKind()) return call.value.SetNull();
      // DATE keeps the whole days, TIME the fraction of a day.
      const double whole = std::floor(d.number);
      if (call.function == FunctionId::kDate) call.value.SetDateKind(ValueType::kDate, whole);
      else call.value.SetDateKind(ValueType::kTime, d.number - whole);
      return;
    }
    default: return;
  }
}

}  // namespace

// Most calls write into call.value and return it. IIF instead returns the chosen argument's own
// value, so its result lives in that argument's node.
const Value& EvaluateFunction(Node& call, const EvalContext& ctx) {
  switch (call.function) {
    case FunctionId::kUpper: case FunctionId::kLower: case FunctionId::kAnsiUpper:
    case FunctionId::kAnsiLower:
      CaseCall(call, ctx);
      break;
    case FunctionId::kDtos: case FunctionId::kDttos: DateTextCall(call, ctx); break;
    case FunctionId::kStr: StrCall(call, ctx); break;
    case FunctionId::kStrZero: StrZeroCall(call, ctx); break;
    case FunctionId::kLeft: case FunctionId::kRight: LeftRightCall(call, ctx); break;
    case FunctionId::kPadR: case FunctionId::kPadL: case FunctionId::kPadC: PadCall(call, ctx); break;
    case FunctionId::kAllTrim: case FunctionId::kTrimLeft: case FunctionId::kTrimRight: TrimCall(call, ctx); break;
    case FunctionId::kYear: case FunctionId::kMonth: case FunctionId::kDay: case FunctionId::kHour:
    case FunctionId::kMinute: case FunctionId::kSecond:
      DatePartCall(call, ctx);
      break;
    case FunctionId::kIif: {
      const Value& c = Arg(call, 0, ctx);
      // A non-Boolean condition is true when it is not null and its numeric value is nonzero; only
      // the branch taken is evaluated.
      const bool yes = c.type == ValueType::kBoolean ? c.boolean : (!c.IsNull() && AsDouble(c) != 0);
      return Arg(call, yes ? 1 : 2, ctx);
    }
    case FunctionId::kDescend: DescendCall(call, ctx); break;
    case FunctionId::kSum: case FunctionId::kMin: case FunctionId::kMax: case FunctionId::kAvg:
    case FunctionId::kCount:
      call.value.SetNull();  // aggregates are recognised, never computed here
      break;
    case FunctionId::kSubStr: case FunctionId::kStuff: case FunctionId::kStrTran: case FunctionId::kSpace:
    case FunctionId::kVal: case FunctionId::kGetDate: case FunctionId::kDate: case FunctionId::kTime:
      TextRoutineCall(call, ctx);
      break;
    // Functions not listed here go to EvaluateClipperFunction, whose returned result is passed on.
    default: return EvaluateClipperFunction(call, ctx);
  }
  return call.value;
}

}  // namespace qxexpr
