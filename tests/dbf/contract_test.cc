// A broken contract stops the program with the file, the line and the
// condition; a kept one does nothing. Checked in a child process, with the
// checks switched on whatever the build type.
#ifndef QX_CONTRACTS
#define QX_CONTRACTS
#endif
#include "dbf/contract.h"

#include <gtest/gtest.h>

namespace {

TEST(Contract, ABrokenOneAbortsNamingFileLineAndCondition) {
  int calls = 0;
  QX_REQUIRE(++calls == 1);
  EXPECT_EQ(calls, 1);
  const int count = 3;
  EXPECT_DEATH(QX_REQUIRE(count < 2), "contract_test\\.cc:[0-9]+: contract broken: count < 2");
}

}  // namespace
