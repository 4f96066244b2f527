// Making a sorter of a given class: the one place that knows every member
// of the sorter family, so that the family's base (ntx_sorter.h) knows
// none of them.
#pragma once

#include <memory>

#include "ntx/ntx_sorter.h"

namespace qxntx {

// A sorter of `sorter_class`. Raises the class's message for settings it
// refuses (the quick sorter with the unique flag, a file-backed class
// without a temporary file).
std::unique_ptr<TQxSorterAbstract> MakeSorter(TQxSorterClass sorter_class, const TQxSorterSettings& settings);

}  // namespace qxntx
