#include "ntx/ntx_sorter.h"

#include <algorithm>
#include <cstring>

#include "dbf/coding.h"
#include "dbf/errors.h"

namespace qxntx {

bool IsFileBacked(TQxSorterClass sorter_class) {
  return sorter_class == TQxSorterClass::Merge || sorter_class == TQxSorterClass::Merge4Path ||
         sorter_class == TQxSorterClass::Merge8Path;
}

TQxSorterAbstract::TQxSorterAbstract(const TQxSorterSettings& settings) : settings_(settings) {
  if (settings_.key_size <= 0 || settings_.capacity < 0)
    throw qxdbf::EQxDBFBadArgument("TQxSorterAbstract.Create: a sorter needs a key size and a capacity");
}

TQxSorterAbstract::~TQxSorterAbstract() = default;

// ---- TQxInnerSorter -------------------------------------------------------------

int64_t ReservedItems(int64_t capacity, int64_t item_size) {
  return std::min(capacity, std::max<int64_t>(1, kInnerReserveBytes / item_size));
}

TQxInnerSorter::TQxInnerSorter(const TQxSorterSettings& settings) : TQxSorterAbstract(settings) {
  // The array grows as items come: a capacity taken from the record count
  // may be far above what a FOR condition lets through. Address space for
  // the capacity (up to a bound) is reserved up front, so that growing
  // copies nothing; pages the items never reach stay unused.
  items_.reserve(static_cast<size_t>(ReservedItems(settings_.capacity, ItemSize()) * ItemSize()));
  items_.resize(static_cast<size_t>(std::min<int64_t>(settings_.capacity, 4096) * ItemSize()));
}


int64_t TQxInnerSorter::Store(uint32_t sort_number, uint32_t recno, const uint8_t* key) {
  const size_t end = static_cast<size_t>((count_ + 1) * ItemSize());
  if (end > items_.size()) {
    const size_t cap = static_cast<size_t>(settings_.capacity * ItemSize());
    items_.resize(std::min(std::max(end, items_.size() * 2), std::max(cap, end)));
  }
  uint8_t* item = Item(count_);
  qxdbf::EncodeLE32(item + kSortItemSortNumber, sort_number);
  qxdbf::EncodeLE32(item + kSortItemRecNo, recno);
  std::memcpy(item + kSortItemKey, key, static_cast<size_t>(settings_.key_size));
  return count_;
}

}  // namespace qxntx
