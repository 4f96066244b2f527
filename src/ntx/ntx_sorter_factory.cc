/*
 * Makes a sorter of the class asked for: the three merge classes are built here, and every other
 * class goes to the in-memory factory.
 */
#include "ntx/ntx_sorter_factory.h"

#include "ntx/ntx_sort_merge.h"
#include "ntx/ntx_sorters.h"

namespace qxntx {

std::unique_ptr<TQxSorterAbstract> MakeSorter(TQxSorterClass sorter_class, const TQxSorterSettings& settings) {
  switch (sorter_class) {
    case TQxSorterClass::Merge: return std::make_unique<TQxMergeSorter>(settings);
    case TQxSorterClass::Merge4Path: return std::make_unique<TQx4PathMergeSorter>(settings);
    case TQxSorterClass::Merge8Path: return std::make_unique<TQx8PathMergeSorter>(settings);
    // Only in-memory classes reach this point, which meets MakeInnerSorter's requirement.
    default: return MakeInnerSorter(sorter_class, settings);
  }
}

}  // namespace qxntx
