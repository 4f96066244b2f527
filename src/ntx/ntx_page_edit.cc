/*
 * Edits pages through the slot table, whose entry i holds the in-page offset of slot i. InsertSlot
 * and RemoveSlot only rotate table entries and write one slot. ReadItems and WriteItems take a
 * page apart into views and rebuild it in InitEmptyPage's slot order. InsertSlot falls back to
 * that rebuild when its spare slot points outside the slot area.
 */
#include "ntx/ntx_page_edit.h"

#include <cstring>

#include "dbf/coding.h"
#include "dbf/contract.h"

namespace qxntx {

using qxdbf::DecodeLE16;
using qxdbf::EncodeLE16;
using qxdbf::EncodeLE32;

namespace {

uint16_t TableEntry(const uint8_t* page, int i) { return DecodeLE16(page + kPageSlotTable + 2 * i); }
void SetTableEntry(uint8_t* page, int i, uint16_t value) { EncodeLE16(page + kPageSlotTable + 2 * i, value); }

bool SlotInPage(const NtxHeader& header, uint16_t offset) {
  // A usable slot starts after the table of max_items + 1 entries and ends inside the page.
  const int table_end = kPageSlotTable + 2 * (header.max_items + 1);
  return offset >= table_end && offset + header.item_size <= kNtxPageSize;
}

}  // namespace

NtxSlotViews ReadItems(const uint8_t* page, const NtxHeader& header) {
  (void)header;
  const int count = PageCount(page);
  // Returns count + 1 views; the last one carries only the rightmost child.
  NtxSlotViews items(static_cast<size_t>(count) + 1);
  for (int i = 0; i <= count; ++i) {
    const uint8_t* slot = PageSlot(page, i);
    items[static_cast<size_t>(i)].child = SlotChild(slot);
    if (i == count) break;
    items[static_cast<size_t>(i)].recno = SlotRecNo(slot);
    items[static_cast<size_t>(i)].key = SlotKey(slot);
  }
  return items;
}

void WriteItems(uint8_t* page, const NtxHeader& header, const NtxSlotViews& items) {
  QX_REQUIRE(!items.empty() && items.size() <= static_cast<size_t>(header.max_items) + 1);
  // InitEmptyPage restores the initial slot table, so table entry i gives the slot written for
  // item i.
  InitEmptyPage(page, header);
  const int count = static_cast<int>(items.size()) - 1;
  SetPageCount(page, count);
  for (int i = 0; i <= count; ++i) {
    const NtxSlotView& item = items[static_cast<size_t>(i)];
    uint8_t* slot = page + TableEntry(page, i);
    EncodeLE32(slot + kSlotChild, item.child);
    if (i == count) break;
    EncodeLE32(slot + kSlotRecNo, item.recno);
    std::memcpy(slot + kSlotKey, item.key, header.key_size);
  }
}

void SetPageCount(uint8_t* page, int count) { EncodeLE16(page + kPageCount, static_cast<uint16_t>(count)); }

void SetSlotChild(uint8_t* page, int i, uint32_t child) { EncodeLE32(page + TableEntry(page, i) + kSlotChild, child); }

void SetSlotEntry(uint8_t* page, const NtxHeader& header, int i, uint32_t recno, const uint8_t* key) {
  uint8_t* slot = page + TableEntry(page, i);
  EncodeLE32(slot + kSlotRecNo, recno);
  std::memcpy(slot + kSlotKey, key, header.key_size);
}

void InsertSlot(uint8_t* page, const NtxHeader& header, int p, const NtxItem& item) {
  const int count = PageCount(page);
  QX_REQUIRE(0 <= p && p <= count && count < header.max_items);
  // Table entry count + 1 names the spare slot past the rightmost child's, which takes the new
  // entry.
  const uint16_t free_slot = TableEntry(page, count + 1);
  if (!SlotInPage(header, free_slot)) {
    // A slot table damaged past the entries in use: rebuild the page
    // rather than write where the table points.
    uint8_t before[kNtxPageSize];
    std::memcpy(before, page, kNtxPageSize);
    // Reading from a copy keeps the views valid while WriteItems overwrites the page.
    NtxSlotViews items = ReadItems(before, header);
    items.insert(items.begin() + p, ViewOf(item));
    WriteItems(page, header, items);
    return;
  }
  // The rightmost child's entry moves too: with count 3 and p 1, entries 1..3 go to 2..4 and entry
  // 1 gets the spare slot.
  for (int i = count + 1; i > p; --i) SetTableEntry(page, i, TableEntry(page, i - 1));
  SetTableEntry(page, p, free_slot);
  uint8_t* slot = page + free_slot;
  EncodeLE32(slot + kSlotChild, item.child);
  EncodeLE32(slot + kSlotRecNo, item.recno);
  std::memcpy(slot + kSlotKey, item.key.data(), header.key_size);
  SetPageCount(page, count + 1);
}

void RemoveSlot(uint8_t* page, const NtxHeader& header, int i) {
  (void)header;
  const int count = PageCount(page);
  QX_REQUIRE(0 <= i && i < count);
  const uint16_t removed = TableEntry(page, i);
  for (int j = i; j < count; ++j) SetTableEntry(page, j, TableEntry(page, j + 1));
  // The freed slot becomes the spare after the new rightmost child, where the next insert takes it
  // from.
  SetTableEntry(page, count, removed);
  SetPageCount(page, count - 1);
}

}  // namespace qxntx
