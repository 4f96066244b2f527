#include "expr/function_args.h"

#include <algorithm>
#include <cmath>

#include "dbf/decimal_text.h"
#include "dbf/errors.h"

namespace qxexpr {

[[noreturn]] void TooLong() {
  throw qxdbf::EQxDBFError("TQxDBFExprParser.Execute: text result longer than " +
                           std::to_string(kMaxTextLength) + " characters.");
}

// A whole-number argument, limited so that no length or position runs
// past what a text may hold.
int64_t IntOf(const Value& v) {
  const double d = AsDouble(v);
  if (std::isnan(d)) return 0;
  return static_cast<int64_t>(std::llround(std::clamp(d, -1e9, 1e9)));
}

int LengthOf(const Value& v) {
  const int64_t n = IntOf(v);
  if (n > kMaxTextLength) TooLong();
  return n < 0 ? 0 : static_cast<int>(n);
}

const Value& Arg(Node& call, size_t i, const EvalContext& ctx) { return Evaluate(*call.args[i], ctx); }

Value& Text(Node& call) {
  call.value.type = ValueType::kString;
  call.value.width = call.value.decimals = 0;
  return call.value;
}

void FillText(Node& call, int count, char fill) { Text(call).text.assign(static_cast<size_t>(count), fill); }

// x right-aligned in `len` characters with `dec` decimals; "*" all over
// when it does not fit.
void FormatStr(double x, int len, int dec, std::string& out) {
  if (!std::isfinite(x) || std::fabs(x) >= 1e300) {
    out.assign(static_cast<size_t>(len), '*');
    return;
  }
  char buf[qxdbf::kFixedTextCapacity];
  const size_t n = qxdbf::FormatFixedText(x, std::clamp(dec, 0, 18), buf);
  if (n > static_cast<size_t>(len)) {
    out.assign(static_cast<size_t>(len), '*');
    return;
  }
  out.assign(static_cast<size_t>(len) - n, ' ');
  out.append(buf, n);
}


// The value of a constant integer argument, or `fallback` when the
// argument is absent or varies by record.
int ConstantInt(const Node& call, size_t index, int fallback) {
  if (index >= call.args.size() || call.args[index]->kind != NodeKind::kConstant) return fallback;
  const double d = AsDouble(call.args[index]->value);
  if (!(d > -1e6 && d < 1e6)) return fallback;
  return static_cast<int>(d);
}

}  // namespace qxexpr
