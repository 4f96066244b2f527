// The function table of the expression language: names, argument counts,
// result types, and the evaluation of each call.
#pragma once

#include <cstdint>
#include <string>

#include "expr/node.h"

namespace qxexpr {

enum class FunctionId : uint8_t {
  kUpper, kLower, kAnsiUpper, kAnsiLower, kDtos, kDttos, kStr, kVal, kStrZero, kSpace,
  kLeft, kRight, kSubStr, kStuff, kStrTran, kPadR, kPadL, kPadC, kAllTrim, kTrimLeft,
  kTrimRight, kYear, kMonth, kDay, kHour, kMinute, kSecond, kGetDate, kDate, kTime, kIif,
  kDescend, kSum, kMin, kMax, kAvg, kCount,
};

struct FunctionInfo {
  const char* name;
  FunctionId id;
  int min_args;
  int max_args;
  bool aggregate;
};

// The function of that name (without case), or null.
const FunctionInfo* FindFunction(const std::string& name);

// Static type, size, width and decimals of a call whose arguments are
// typed; raises EQxExprError for a call with the wrong number of arguments.
void TypeFunctionCall(Node& call, const FunctionInfo& info);

// Evaluates a call (the arguments first).
const Value& EvaluateFunction(Node& call, const EvalContext& ctx);

// Longest text a function may build: beyond it a call is an error, not an
// allocation of whatever size a text asked for.
constexpr int kMaxTextLength = 65535;

}  // namespace qxexpr
