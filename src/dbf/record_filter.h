// The table's filter expression, seen from the engine.
//
// The engine evaluates a compiled filter for every record a navigation
// reaches, but knows nothing of the expression language: a compiler that
// the language registers turns the table's Filter text into a TRecordFilter.
// This keeps the dependency one way (the language uses the engine, never
// the reverse) and lets a table without any registered compiler still use
// OnFilterRecord.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace qxdbf {

class TQxSmartDBF;

// Options of the filter's comparisons (a set of flags).
enum TFilterOption : uint8_t {
  foCaseInsensitive = 1,   // texts compare and match without case
  foNoPartialCompare = 2,  // "=" is plain equality: a trailing "*" is no wildcard
};
using TFilterOptions = uint8_t;

// A compiled filter bound to one table.
class TRecordFilter {
 public:
  virtual ~TRecordFilter() = default;
  // Whether the table's active record passes. REQUIRES: the table is open
  // and its active record buffer is the record to test.
  virtual bool Accepts() = 0;
};

// Compiles `text` for `table`; raises the language's error for a bad text.
using TFilterCompiler = std::function<std::unique_ptr<TRecordFilter>(
    TQxSmartDBF& table, const std::string& text, TFilterOptions options)>;

// The process-wide compiler of filter texts. Registered once at start (by
// the expression language's RegisterTableFilters) before tables are opened
// with a filter; not guarded by a mutex, so not to be changed while other
// threads open tables.
void RegisterFilterCompiler(TFilterCompiler compiler);
const TFilterCompiler& RegisteredFilterCompiler();

}  // namespace qxdbf
