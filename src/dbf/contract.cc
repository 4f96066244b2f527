/*
 * Reports a broken contract on stderr and flushes it, so the message is written before the abort.
 */
#include "dbf/contract.h"

#include <cstdio>
#include <cstdlib>

namespace qxdbf {

void ContractBroken(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: contract broken: %s\n", file, line, condition);
  std::fflush(stderr);
  std::abort();
}

}  // namespace qxdbf
