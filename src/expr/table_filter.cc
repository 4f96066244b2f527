/*
 * Makes the expression language the engine's filter compiler: the registered factory builds one
 * ExpressionFilter per filter text, its parser built with kModeFunctions, and Accepts asks that
 * parser about the record being reached.
 */
#include "expr/table_filter.h"

#include <memory>

#include "dbf/smart_dbf.h"
#include "expr/expr_parser.h"

namespace qxexpr {

namespace {

class ExpressionFilter : public qxdbf::TRecordFilter {
 public:
  ExpressionFilter(qxdbf::TQxSmartDBF& table, const std::string& text, qxdbf::TFilterOptions options)
      : parser_(table, options, std::string(), kModeFunctions, text) {}
  bool Accepts() override { return parser_.Accepts(); }

 private:
  TQxDBFExprParser parser_;
};

}  // namespace

void RegisterTableFilters() {
  qxdbf::RegisterFilterCompiler(
      [](qxdbf::TQxSmartDBF& table, const std::string& text, qxdbf::TFilterOptions options) {
        return std::make_unique<ExpressionFilter>(table, text, options);
      });
}

}  // namespace qxexpr
