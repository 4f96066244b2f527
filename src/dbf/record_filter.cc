/*
 * Keeps the single process-wide filter compiler in a function-local static, which registration
 * replaces and readers get by reference.
 */
#include "dbf/record_filter.h"

namespace qxdbf {

namespace {

TFilterCompiler& Compiler() {
  static TFilterCompiler compiler;
  return compiler;
}

}  // namespace

void RegisterFilterCompiler(TFilterCompiler compiler) { Compiler() = std::move(compiler); }

const TFilterCompiler& RegisteredFilterCompiler() { return Compiler(); }

}  // namespace qxdbf
