// Where a bad expression went wrong, shown as compilers show it: under the
// error's message, the expression as it was typed and a caret under the
// character the expression language stopped at.
//
//   qxdbf: Expression expected but nothing found
//     X =
//        ^
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "dbf/errors.h"
#include "expr/expr_error.h"

namespace qxdbf_cli {

// An expression error with the lines that point at its spot. A database
// error like the one it replaces, so that callers catching those see no
// difference.
class CliExpressionError : public qxdbf::EQxDBFError {
 public:
  CliExpressionError(const std::string& message, std::string pointer)
      : qxdbf::EQxDBFError(message), pointer_(std::move(pointer)) {}
  // "  EXPR\n  ^\n", both lines indented by two spaces.
  const std::string& Pointer() const { return pointer_; }

 private:
  std::string pointer_;
};

// The bytes one typed character becomes in the text the expression language
// reads (the table's code page); empty: the typed bytes themselves.
using TableTextOf = std::function<std::string(const std::string&)>;

// The pointer lines of `typed` for the error at byte `position` of the text
// the expression language read: the caret goes under the typed character
// that byte came from, or just after the expression when it is the end.
std::string PointerLines(const std::string& typed, int position, const TableTextOf& table_text);

// Runs `compile`, which compiles or evaluates `typed`; an expression error
// it raises at a known spot comes out as CliExpressionError.
template <typename Compile>
void PointingAtErrors(const std::string& typed, const TableTextOf& table_text, Compile&& compile) {
  try {
    compile();
  } catch (const qxexpr::EQxExprError& e) {
    if (e.Position() < 0) throw;
    throw CliExpressionError(e.what(), PointerLines(typed, e.Position(), table_text));
  }
}

}  // namespace qxdbf_cli
