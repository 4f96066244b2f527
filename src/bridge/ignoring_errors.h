// Clean-up after an error: closing a table or the database, cancelling an
// edit or releasing a lock may fail as well, and then the first error is the
// one worth reporting. IgnoringErrors runs such a step and drops its failure.
#pragma once

#include <exception>

namespace veltrix {

template <class Step>
void IgnoringErrors(Step&& step) {
  try {
    step();
  } catch (const std::exception&) {
    // The caller reports the error that made it clean up.
  }
}

}  // namespace veltrix
