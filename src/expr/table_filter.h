// Tables filtered by expressions: connects the expression language to the
// engine's Filter, Filtered and FilterOptions.
#pragma once

namespace qxexpr {

// Registers the language as the engine's filter compiler, so that every
// table's non-empty Filter is compiled (with functions and arithmetic
// allowed) and evaluated for each record its navigation reaches. Call once
// at program start, before tables are opened with a filter.
void RegisterTableFilters();

}  // namespace qxexpr
