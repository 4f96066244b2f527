// Changing the entries of one NTX page in place.
//
// A page's slot table lists its slots in key order; the slot after the
// last entry carries the rightmost child. Inserting or removing an entry
// rotates the slot table so that no slot bytes move, the way other
// writers of the format change pages. Splits, borrowing and merging
// instead take the page apart into a list of entries (views of the key
// bytes, not copies) and write it back in the initial slot order, which
// every reader follows just as well.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "ntx/ntx_format.h"

namespace qxntx {

// The longest key a page holds two entries of (max items >= 2), as every
// header read or made is checked to have.
constexpr int kMaxNtxKeySize = 330;

// One slot: the child left of the entry, its record number and key bytes
// (the first key size bytes, as stored). The last item of a page list has
// only a child: the rightmost one. The key is held in place: an entry
// being inserted or moved up costs no allocation.
struct NtxItem {
  uint32_t child = 0;
  uint32_t recno = 0;
  std::array<uint8_t, kMaxNtxKeySize> key;
};

// A slot as a page lists it, its key bytes left where they are (in a page
// or an item that outlives the view); the last view of a page list has
// only a child.
struct NtxSlotView {
  uint32_t child = 0;
  uint32_t recno = 0;
  const uint8_t* key = nullptr;
};
using NtxSlotViews = std::vector<NtxSlotView>;

inline NtxSlotView ViewOf(const NtxItem& item) { return {item.child, item.recno, item.key.data()}; }

// Entries 0..count-1 and the rightmost child as count + 1 views into
// `page`.
NtxSlotViews ReadItems(const uint8_t* page, const NtxHeader& header);
// Rewrites the page from `items` (count := items.size() - 1). REQUIRES:
// 1 <= items.size() <= max items + 1; no view points into `page` itself
// (a page rewritten from its own entries is read from a copy of it).
void WriteItems(uint8_t* page, const NtxHeader& header, const NtxSlotViews& items);

void SetPageCount(uint8_t* page, int count);
void SetSlotChild(uint8_t* page, int i, uint32_t child);
// Overwrites the record number and key of entry i with another slot's
// (raw stored bytes).
void SetSlotEntry(uint8_t* page, const NtxHeader& header, int i, uint32_t recno, const uint8_t* key);

// Inserts `item` as entry p of a page that is not full; entry p and those
// after it move one place right. REQUIRES: p <= count < max items.
void InsertSlot(uint8_t* page, const NtxHeader& header, int p, const NtxItem& item);
// Removes entry i; the slots after it move one place left, so the child
// right of the entry stays where it was. REQUIRES: i < count.
void RemoveSlot(uint8_t* page, const NtxHeader& header, int i);

}  // namespace qxntx
