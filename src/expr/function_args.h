// Helpers the function evaluators share: arguments read as whole numbers
// and lengths, result slots set as texts, numbers written as STR writes them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "expr/node.h"

namespace qxexpr {

// Raises the error of a text result longer than kMaxTextLength.
[[noreturn]] void TooLong();

// A whole-number argument, limited so that no length or position runs
// past what a text may hold.
int64_t IntOf(const Value& v);
// A length: negative counts as 0; beyond kMaxTextLength raises.
int LengthOf(const Value& v);

// The value of argument `i`, evaluated.
const Value& Arg(Node& call, size_t i, const EvalContext& ctx);
// The call's result slot, made a text (its capacity kept).
Value& Text(Node& call);
void FillText(Node& call, int count, char fill);

// x right-aligned in `len` characters with `dec` decimals; "*" all over
// when it does not fit.
void FormatStr(double x, int len, int dec, std::string& out);

// The value of a constant integer argument, or `fallback` when the
// argument is absent or varies by record.
int ConstantInt(const Node& call, size_t index, int fallback);

}  // namespace qxexpr
