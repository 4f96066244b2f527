// Contracts: the REQUIRES written on a declaration, checked where the
// function starts.
//
// A broken contract is a programmer's error, never bad input or a bad
// file (those raise the engine's exceptions): the program stops at once
// with the file, the line and the condition, before the error can spread
// into a table or an index. The checks are compiled in debug builds (no
// NDEBUG) and wherever QX_CONTRACTS is defined (the sanitizer and fuzzing
// builds); elsewhere the condition is not evaluated, so it may cost what
// it likes but must change nothing.
#pragma once

namespace qxdbf {

// Prints "<file>:<line>: contract broken: <condition>" and aborts.
[[noreturn]] void ContractBroken(const char* condition, const char* file, int line);

}  // namespace qxdbf

#if !defined(NDEBUG) || defined(QX_CONTRACTS)
#define QX_REQUIRE(condition) \
  ((condition) ? static_cast<void>(0) : ::qxdbf::ContractBroken(#condition, __FILE__, __LINE__))
#else
// Unevaluated, but its names still count as used.
#define QX_REQUIRE(condition) static_cast<void>(sizeof((condition) ? 1 : 0))
#endif
