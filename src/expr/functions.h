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
  // The functions Clipper programs write in keys, FOR conditions and filters.
  kEmpty, kLen, kAt, kRat, kDeleted, kRecNo, kRound, kInt, kAbs, kMin2, kMax2, kCtod, kDtoc,
  kToday, kReplicate, kIsAlpha, kIsDigit, kIsUpper, kIsLower, kChr, kAsc, kTransform,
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
// The function of that name that takes `arg_count` arguments (MIN and MAX
// of one value are aggregates, of two values scalars; DATE() is today);
// when none does, the first of that name. REQUIRES: the name is known.
const FunctionInfo* FindFunction(const std::string& name, int arg_count);

// Static type, size, width and decimals of a call whose arguments are
// typed; raises EQxExprError for a call with the wrong number of arguments.
void TypeFunctionCall(Node& call, const FunctionInfo& info);

// Evaluates a call (the arguments first).
const Value& EvaluateFunction(Node& call, const EvalContext& ctx);
// The Clipper functions (kEmpty and after); called by EvaluateFunction.
const Value& EvaluateClipperFunction(Node& call, const EvalContext& ctx);
// Static typing of the Clipper functions; called by TypeFunctionCall.
void TypeClipperCall(Node& call);

}  // namespace qxexpr
