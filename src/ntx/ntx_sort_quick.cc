// TQxQuickSorter: items in arrival order, then a quicksort of the order
// array (pivot in the middle, cursors from both ends, recursion on the
// left part and a loop on the right, so the stack stays shallow on the
// right-hand side), or a radix sort of the first eight key bytes.
#include <array>
#include <bit>

#include "dbf/errors.h"
#include "ntx/ntx_sorters.h"

namespace qxntx {

namespace {
// Below this many items the quicksort is as quick and needs no second array.
constexpr int64_t kRadixThreshold = 256;
// Bits sorted in each radix pass: the counts of a pass stay in the cache.
constexpr int kRadixBits = 11;
constexpr size_t kRadixBuckets = size_t{1} << kRadixBits;
}  // namespace

TQxQuickSorter::TQxQuickSorter(const TQxSorterSettings& settings) : TQxInnerSorter(settings) {
  if (settings_.unique)
    throw qxdbf::EQxDBFBadArgument("TQxQuickSorter.Create: TQxQuickSorter not support Unique feature!");
  order_.reserve(static_cast<size_t>(ReservedItems(settings_.capacity, sizeof(Entry))));
}

bool TQxQuickSorter::Add(uint32_t sort_number, uint32_t recno, const uint8_t* key) {
  const int32_t item = static_cast<int32_t>(Store(sort_number, recno, key));
  if (!order_.empty() && recno <= order_.back().recno) in_recno_order_ = false;
  order_.push_back({settings_.order.Prefix(key), recno, item});
  ++count_;
  return true;
}

int TQxQuickSorter::Compare(const Entry& a, const Entry& b, bool last) const {
  if (a.prefix != b.prefix) return a.prefix < b.prefix ? -1 : 1;
  if (!last) return 0;
  if (settings_.order.HasCustom()) {
    const int c = settings_.order.CompareKeys(KeyOf(Item(a.item)), KeyOf(Item(b.item)));
    if (c != 0) return c;
  }
  return a.recno < b.recno ? -1 : (a.recno > b.recno ? 1 : 0);
}

void TQxQuickSorter::SortLevel(int64_t low, int64_t high, int depth) {
  const bool last = settings_.order.HasCustom() || depth + 8 >= settings_.key_size;
  // The radix sort is stable: it leaves equal numbers in record order only
  // when the whole array came in that order.
  if (depth == 0 && low == 0 && high == count_ - 1 && in_recno_order_ && !settings_.order.HasCustom() &&
      count_ >= kRadixThreshold)
    RadixSort();
  else
    QuickSort(low, high, last);
  if (last) return;
  for (int64_t a = low; a < high;) {
    int64_t b = a;
    while (b < high && order_[static_cast<size_t>(b + 1)].prefix == order_[static_cast<size_t>(a)].prefix) ++b;
    if (b > a) {
      for (int64_t k = a; k <= b; ++k) {
        Entry& e = order_[static_cast<size_t>(k)];
        e.prefix = settings_.order.Prefix(KeyOf(Item(e.item)), depth + 8);
      }
      SortLevel(a, b, depth + 8);
    }
    a = b + 1;
  }
}

void TQxQuickSorter::Sort() {
  if (count_ > 1) SortLevel(0, count_ - 1, 0);
}

void TQxQuickSorter::Clear() {
  TQxInnerSorter::Clear();
  order_.clear();
  in_recno_order_ = true;
  pos_ = 0;
}

void TQxQuickSorter::RadixSort() {
  // Only the bits that differ somewhere need passes: the blank tail of
  // short keys and the bits digits share cost nothing.
  const uint64_t first = order_.front().prefix;
  uint64_t varying = 0;
  for (const Entry& e : order_) varying |= e.prefix ^ first;
  if (varying == 0) return;  // one number: record order is index order
  const int low = std::countr_zero(varying);
  const int passes = (63 - std::countl_zero(varying) - low) / kRadixBits + 1;
  std::vector<std::array<int64_t, kRadixBuckets>> counts(static_cast<size_t>(passes));
  const auto digit = [&](uint64_t prefix, int pass) {
    return static_cast<size_t>((prefix >> (low + pass * kRadixBits)) & (kRadixBuckets - 1));
  };
  for (const Entry& e : order_)
    for (int p = 0; p < passes; ++p) ++counts[static_cast<size_t>(p)][digit(e.prefix, p)];
  std::vector<Entry> other(order_.size());
  for (int p = 0; p < passes; ++p) {
    std::array<int64_t, kRadixBuckets>& count = counts[static_cast<size_t>(p)];
    if (count[digit(first, p)] == count_) continue;
    int64_t at = 0;
    for (int64_t& c : count) {
      const int64_t n = c;
      c = at;
      at += n;
    }
    for (const Entry& e : order_) other[static_cast<size_t>(count[digit(e.prefix, p)]++)] = e;
    order_.swap(other);
  }
}

void TQxQuickSorter::QuickSort(int64_t low, int64_t high, bool last) {
  while (low < high) {
    const Entry pivot = order_[static_cast<size_t>((low + high) / 2)];
    int64_t i = low, j = high;
    while (i <= j) {
      while (Compare(order_[static_cast<size_t>(i)], pivot, last) < 0) ++i;
      while (Compare(order_[static_cast<size_t>(j)], pivot, last) > 0) --j;
      if (i <= j) {
        std::swap(order_[static_cast<size_t>(i)], order_[static_cast<size_t>(j)]);
        ++i;
        --j;
      }
    }
    // The smaller part by recursion keeps the depth logarithmic.
    if (j - low < high - i) {
      if (low < j) QuickSort(low, j, last);
      low = i;
    } else {
      if (i < high) QuickSort(i, high, last);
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
