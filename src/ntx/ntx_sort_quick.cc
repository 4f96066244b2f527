// TQxQuickSorter: items in arrival order, then a quicksort of the order
// array (pivot in the middle, cursors from both ends, recursion on the
// left part and a loop on the right, so the stack stays shallow on the
// right-hand side).
#include "dbf/errors.h"
#include "ntx/ntx_sorters.h"

namespace qxntx {

TQxQuickSorter::TQxQuickSorter(const TQxSorterSettings& settings) : TQxInnerSorter(settings) {
  if (settings_.unique)
    throw qxdbf::EQxDBFBadArgument("TQxQuickSorter.Create: TQxQuickSorter not support Unique feature!");
}

bool TQxQuickSorter::Add(uint32_t sort_number, uint32_t recno, const uint8_t* key) {
  order_.push_back(static_cast<int32_t>(Store(sort_number, recno, key)));
  ++count_;
  return true;
}

void TQxQuickSorter::Sort() {
  if (count_ > 1) QuickSort(0, count_ - 1);
}

void TQxQuickSorter::Clear() {
  TQxInnerSorter::Clear();
  order_.clear();
  pos_ = 0;
}

void TQxQuickSorter::QuickSort(int64_t low, int64_t high) {
  while (low < high) {
    const int32_t pivot = order_[static_cast<size_t>((low + high) / 2)];
    int64_t i = low, j = high;
    while (i <= j) {
      while (CompareItems(order_[static_cast<size_t>(i)], pivot) < 0) ++i;
      while (CompareItems(order_[static_cast<size_t>(j)], pivot) > 0) --j;
      if (i <= j) {
        std::swap(order_[static_cast<size_t>(i)], order_[static_cast<size_t>(j)]);
        ++i;
        --j;
      }
    }
    // The smaller part by recursion keeps the depth logarithmic.
    if (j - low < high - i) {
      if (low < j) QuickSort(low, j);
      low = i;
    } else {
      if (i < high) QuickSort(i, high);
      high = j;
    }
  }
}

bool TQxQuickSorter::FirstSortItem() {
  pos_ = 0;
  return count_ == 0;
}

bool TQxQuickSorter::NextSortItem() {
  ++pos_;
  return pos_ >= count_;
}

}  // namespace qxntx
