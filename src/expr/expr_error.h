// Errors of the expression language.
//
// Compile errors are database errors (EQxDBFError) whose text is the one
// callers and logs know ("Type mismatch in expression"); the position of
// the token where the compiler stopped travels beside it, so that a tool can
// point at it without changing the text.
#pragma once

#include <string>

#include "dbf/errors.h"

namespace qxexpr {

class EQxExprError : public qxdbf::EQxDBFError {
 public:
  EQxExprError(const std::string& message, int position)
      : qxdbf::EQxDBFError(message), position_(position) {}
  // Offset in the expression text (from 0) of the token at fault; -1 when
  // the error belongs to no single token.
  int Position() const { return position_; }

 private:
  int position_;
};

// The one error for a value of a type its operator, function or field
// cannot take, at the token `position`.
[[noreturn]] inline void ThrowTypeMismatch(int position) {
  throw EQxExprError("Type mismatch in expression", position);
}

}  // namespace qxexpr
