// The functions Clipper programs write in index keys, FOR conditions and
// filters beyond the language's first table: their static types (the key
// widths Clipper gives them) and their evaluation.
//
//   function          result                                  key shape
//   EMPTY(x)          blank text, 0, empty date, .F. or null  Boolean
//   LEN(s)            characters of s (a field: its width)    integer, width 10
//   AT(a, s), RAT     first (last) position of a in s, 0      integer, width 10
//   DELETED()         the record's deletion mark              Boolean
//   RECNO()           the record number                       integer, width 10
//   ROUND(n, d)       n rounded half away from 0 to d places  width of n, d decimals
//   INT(n)            n without its fraction (towards 0)      width of n, 0 decimals
//   ABS(n)            |n|                                     shape of n
//   MIN(a, b), MAX    the smaller (larger) of two values      the wider of the two
//   CTOD(s)           the date s names (DD/MM/YYYY), or empty date
//   DTOC(d)           DD/MM/YYYY, blank parts for no date     10 characters
//   DATE()            today                                   date
//   REPLICATE(s, n)   s n times                               size of s times n
//   ISALPHA(s) ...    whether the first character is a letter (ISUPPER a to Z,
//                     ISLOWER a to z, ISDIGIT 0 to 9)         Boolean
//   CHR(n), ASC(s)    the character of code n mod 256; the code of the first
//                     character (0 for none)                  1; integer width 10
//   TRANSFORM(x, p)   x through the picture p (transform_picture.h)
//                                                             the template's length
#include <algorithm>
#include <cmath>
#include <ctime>

#include "dbf/dataset.h"
#include "dbf/decimal_text.h"
#include "dbf/engine_util.h"
#include "dbf/smart_dbf.h"
#include "expr/expr_error.h"
#include "expr/function_args.h"
#include "expr/functions.h"
#include "expr/parser.h"
#include "expr/transform_picture.h"

namespace qxexpr {

namespace {

// The width Clipper gives whole numbers that functions answer.
constexpr int kIntegerWidth = 10;

void Shape(Node& call, qxdbf::TFieldType type, int size, int width, int decimals) {
  call.data_type = type;
  call.size = std::clamp(size, 0, kMaxTextLength);
  call.width = width;
  call.decimals = decimals;
}

bool IsBlankText(const std::string& text) {
  for (char c : text)
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
  return true;
}

bool IsEmptyValue(const Value& v) {
  switch (v.type) {
    case ValueType::kNull: return true;
    case ValueType::kBoolean: return !v.boolean;
    case ValueType::kString: case ValueType::kBytes: return IsBlankText(v.text);
    case ValueType::kDate: case ValueType::kDateTime: return v.number == 0 || !std::isfinite(v.number);
    default: return AsDouble(v) == 0;
  }
}

Value& Integer(Node& call, int64_t n) {
  call.value.SetInteger(n);
  call.value.width = kIntegerWidth;
  call.value.decimals = 0;
  return call.value;
}

Value& Number(Node& call, double d, int width, int decimals) {
  call.value.SetFloat(d);
  call.value.width = width;
  call.value.decimals = decimals;
  return call.value;
}

int64_t Position(const std::string& needle, const std::string& hay, bool last) {
  if (needle.empty() || needle.size() > hay.size()) return 0;
  const size_t at = last ? hay.rfind(needle) : hay.find(needle);
  return at == std::string::npos ? 0 : static_cast<int64_t>(at) + 1;
}

// n rounded half away from zero to `places` decimals (tens, hundreds for
// negative places), by its decimal text so that 2.675 rounds as written.
double Rounded(double n, int places) {
  if (!std::isfinite(n)) return n;
  if (places < 0) {
    const double unit = std::pow(10.0, -places);
    return std::round(n / unit) * unit;
  }
  char buf[qxdbf::kFixedTextCapacity];
  const size_t len = qxdbf::FormatFixedText(n, std::min(places, 18), buf);
  double value = 0;
  return qxdbf::ParseDecimalText(buf, len, value) ? value : n;
}

double Today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  int32_t days = 0;
  qxdbf::TryEncodeDays(static_cast<uint16_t>(local.tm_year + 1900), static_cast<uint16_t>(local.tm_mon + 1),
                       static_cast<uint16_t>(local.tm_mday), days);
  return days;
}

// CTOD: the shop's DD/MM/YYYY (or DD/MM/YY, of the 1900s as Clipper reads
// it), or the forms ParseDateText knows.
bool TextDate(const std::string& text, double& day) {
  if (ParseDateText(text, day)) return true;
  if (text.size() == 8 && text[2] == '/' && text[5] == '/')
    return ParseDateText(text.substr(0, 6) + "19" + text.substr(6), day);
  return false;
}

std::string DateText(const Value& d) {
  if (!d.IsDateKind() || IsEmptyValue(d)) return "  /  /    ";
  const std::string ymd = qxdbf::DateToKeyText(d.number);
  return ymd.substr(6, 2) + "/" + ymd.substr(4, 2) + "/" + ymd.substr(0, 4);
}

bool FirstIs(const std::string& text, FunctionId id) {
  if (text.empty()) return false;
  const char c = text[0];
  const bool upper = c >= 'A' && c <= 'Z', lower = c >= 'a' && c <= 'z';
  switch (id) {
    case FunctionId::kIsAlpha: return upper || lower;
    case FunctionId::kIsUpper: return upper;
    case FunctionId::kIsLower: return lower;
    default: return c >= '0' && c <= '9';
  }
}

const Value& MinMax(Node& call, const EvalContext& ctx) {
  const Value& a = Arg(call, 0, ctx);
  const Value& b = Arg(call, 1, ctx);
  if (a.IsNull() || b.IsNull()) {
    call.value.SetNull();
    return call.value;
  }
  if (a.IsNumeric() != b.IsNumeric() || a.IsText() != b.IsText() || a.IsDateKind() != b.IsDateKind())
    ThrowTypeMismatch(call.position);
  const int c = CompareValues(a, b);
  const bool first = call.function == FunctionId::kMax2 ? c >= 0 : c <= 0;
  return first ? a : b;
}

const Value& Transform(Node& call, const EvalContext& ctx) {
  const Value& x = Arg(call, 0, ctx);
  const Picture picture = ParsePicture(Arg(call, 1, ctx).text);
  std::string& out = Text(call).text;
  if (x.IsNumeric()) {
    out = TransformNumber(AsDouble(x), x.width, x.decimals, picture);
  } else if (x.IsDateKind() || (x.IsNull() && IsDateType(call.args[0]->data_type))) {
    out = TransformText(DateText(x), picture);
  } else if (x.type == ValueType::kBoolean) {
    out = TransformText(x.boolean ? "T" : "F", picture);
  } else {
    std::string text = x.text;
    if (x.IsNull()) text.assign(static_cast<size_t>(ctx.partial_key ? 0 : call.args[0]->size), ctx.fill);
    out = TransformText(text, picture);
  }
  return call.value;
}

}  // namespace

void TypeClipperCall(Node& call) {
  const Node& a = call.args.empty() ? call : *call.args[0];
  const auto boolean = qxdbf::ftBoolean;
  switch (call.function) {
    case FunctionId::kEmpty: case FunctionId::kDeleted: case FunctionId::kIsAlpha: case FunctionId::kIsDigit:
    case FunctionId::kIsUpper: case FunctionId::kIsLower:
      return Shape(call, boolean, 1, 1, 0);
    case FunctionId::kLen: case FunctionId::kAt: case FunctionId::kRat: case FunctionId::kRecNo:
    case FunctionId::kAsc:
      return Shape(call, qxdbf::ftInteger, kIntegerWidth, kIntegerWidth, 0);
    case FunctionId::kRound: return Shape(call, qxdbf::ftFloat, a.width, a.width, std::max(0, ConstantInt(call, 1, 0)));
    case FunctionId::kInt: return Shape(call, qxdbf::ftFloat, a.width, a.width, 0);
    case FunctionId::kAbs: return Shape(call, a.data_type, a.size, a.width, a.decimals);
    case FunctionId::kMin2: case FunctionId::kMax2: {
      const Node& b = *call.args[1];
      return Shape(call, a.data_type, std::max(a.size, b.size), std::max(a.width, b.width),
                   std::max(a.decimals, b.decimals));
    }
    case FunctionId::kCtod: case FunctionId::kToday: return Shape(call, qxdbf::ftDate, 8, 0, 0);
    case FunctionId::kDtoc: return Shape(call, qxdbf::ftString, 10, 0, 0);
    case FunctionId::kReplicate: {
      const int64_t size = static_cast<int64_t>(a.size) * std::max(0, ConstantInt(call, 1, 0));
      return Shape(call, qxdbf::ftString, static_cast<int>(std::min<int64_t>(size, kMaxTextLength)), 0, 0);
    }
    case FunctionId::kChr: return Shape(call, qxdbf::ftString, 1, 0, 0);
    case FunctionId::kTransform: {
      int size = IsTextType(a.data_type) ? a.size : a.width;
      const Node& p = *call.args[1];
      if (p.kind == NodeKind::kConstant && p.value.IsText()) {
        const Picture picture = ParsePicture(p.value.text);  // a bad picture fails the compile
        if (!picture.layout.empty()) size = static_cast<int>(picture.layout.size());
      }
      if (IsDateType(a.data_type)) size = 10;
      return Shape(call, qxdbf::ftString, size, 0, 0);
    }
    default: return;
  }
}

const Value& EvaluateClipperFunction(Node& call, const EvalContext& ctx) {
  Value& out = call.value;
  switch (call.function) {
    case FunctionId::kEmpty: out.SetBoolean(IsEmptyValue(Arg(call, 0, ctx))); break;
    case FunctionId::kLen: {
      const Node& s = *call.args[0];
      const Value& v = Arg(call, 0, ctx);
      // A text field holds its whole width, blanks included.
      const bool whole = s.kind == NodeKind::kField && IsTextType(s.data_type);
      return Integer(call, whole ? s.size : (v.IsText() ? static_cast<int64_t>(v.text.size()) : 0));
    }
    case FunctionId::kAt: case FunctionId::kRat: {
      const std::string& needle = Arg(call, 0, ctx).text;
      return Integer(call, Position(needle, Arg(call, 1, ctx).text, call.function == FunctionId::kRat));
    }
    case FunctionId::kDeleted: {
      auto* smart = dynamic_cast<qxdbf::TQxSmartDBF*>(call.table);
      out.SetBoolean(smart != nullptr && smart->Deleted());
      break;
    }
    case FunctionId::kRecNo: return Integer(call, call.table->RecNo());
    case FunctionId::kRound: {
      const Value& n = Arg(call, 0, ctx);
      const int places = static_cast<int>(IntOf(Arg(call, 1, ctx)));
      return Number(call, Rounded(AsDouble(n), std::clamp(places, -18, 18)), n.width, std::max(0, places));
    }
    case FunctionId::kInt: {
      const Value& n = Arg(call, 0, ctx);
      return Number(call, std::trunc(AsDouble(n)), n.width, 0);
    }
    case FunctionId::kAbs: {
      const Value& n = Arg(call, 0, ctx);
      if (n.IsNull()) return n;
      return Number(call, std::fabs(AsDouble(n)), n.width, n.decimals);
    }
    case FunctionId::kMin2: case FunctionId::kMax2: return MinMax(call, ctx);
    case FunctionId::kCtod: {
      double day = 0;
      if (TextDate(Arg(call, 0, ctx).text, day)) out.SetDateKind(ValueType::kDate, day);
      else out.SetNull();
      break;
    }
    case FunctionId::kDtoc: Text(call).text = DateText(Arg(call, 0, ctx)); break;
    case FunctionId::kToday: out.SetDateKind(ValueType::kDate, Today()); break;
    case FunctionId::kReplicate: {
      const std::string& s = Arg(call, 0, ctx).text;
      const int64_t times = std::max<int64_t>(0, IntOf(Arg(call, 1, ctx)));
      if (!s.empty() && times > static_cast<int64_t>(kMaxTextLength / s.size())) TooLong();
      std::string& t = Text(call).text;
      t.clear();
      for (int64_t i = 0; i < times; ++i) t += s;
      break;
    }
    case FunctionId::kIsAlpha: case FunctionId::kIsDigit: case FunctionId::kIsUpper: case FunctionId::kIsLower:
      out.SetBoolean(FirstIs(Arg(call, 0, ctx).text, call.function));
      break;
    case FunctionId::kChr: {
      const int64_t code = IntOf(Arg(call, 0, ctx));
      Text(call).text.assign(1, static_cast<char>(static_cast<uint8_t>(((code % 256) + 256) % 256)));
      break;
    }
    case FunctionId::kAsc: {
      const std::string& s = Arg(call, 0, ctx).text;
      return Integer(call, s.empty() ? 0 : static_cast<unsigned char>(s[0]));
    }
    case FunctionId::kTransform: return Transform(call, ctx);
    default: out.SetNull(); break;
  }
  out.width = call.width;
  out.decimals = call.decimals;
  return out;
}

}  // namespace qxexpr
