#include "ntx/ntx_format.h"

#include <algorithm>
#include <cstring>

#include "dbf/coding.h"
#include "dbf/errors.h"

namespace qxntx {

using qxdbf::DecodeLE16;
using qxdbf::DecodeLE32;
using qxdbf::EncodeLE16;
using qxdbf::EncodeLE32;
using qxdbf::EQxDBFCorruptFile;

namespace {

// Where the slots start in a page of `max_items`: after the count and the
// slot table's max items + 1 entries.
long FirstSlotOffset(int max_items) { return kPageSlotTable + kSlotTableEntrySize * (max_items + 1L); }

// The header's texts and the expressions it takes hold no byte below the
// space: other programs read such a byte as the end of the text.
bool IsControlByte(uint8_t byte) { return byte < 0x20; }

}  // namespace

DerivedSizes ComputeDerivedSizes(uint16_t key_size) {
  const int item = key_size + kSlotKey;
  // max items + 1 slots, each with its slot-table entry, fill the page
  // after the count; max items is then made even, so that half page is
  // exactly half of it.
  const int per_slot = item + kSlotTableEntrySize;
  const int m = std::max(0, (kNtxPageSize - kPageSlotTable) / per_slot - 1);
  return {static_cast<uint16_t>(item), static_cast<uint16_t>(m / 2 * 2), static_cast<uint16_t>(m / 2)};
}

uint16_t SignatureOf(TCLIPPER_VERSION version) {
  return version == v520 || version == v530 ? kSignatureClipper52 : kSignatureClipper50;
}

std::string HeaderText(const uint8_t* bytes, int size) {
  std::string text;
  for (int i = 0; i < size && bytes[i] != 0; ++i) {
    if (IsControlByte(bytes[i])) return {};
    text += static_cast<char>(bytes[i]);
  }
  return text;
}

bool IsHalfRebuilt(const uint8_t* bytes) {
  if (DecodeLE16(bytes + kHeaderSignature) != kSignatureRebuilding) return false;
  try {
    return !DecodeHeader(bytes, std::string()).key_expr.empty();
  } catch (const qxdbf::EQxDBFError&) {
    return false;
  }
}

void CheckHeaderExpression(const std::string& operation, const std::string& what, const std::string& expr) {
  if (expr.size() > static_cast<size_t>(kMaxExprLength))
    throw qxdbf::EQxDBFBadArgument(operation + ": the " + what + " expression is " + std::to_string(expr.size()) +
                                   " characters long; an NTX header holds at most " +
                                   std::to_string(kMaxExprLength));
  for (char c : expr)
    if (IsControlByte(static_cast<uint8_t>(c)))
      throw qxdbf::EQxDBFBadArgument(operation + ": the " + what +
                                     " expression holds a control character, which an NTX header can not hold");
}

void DecodeVolatileHeader(const uint8_t* bytes, NtxHeader& header) {
  header.signature = DecodeLE16(bytes + kHeaderSignature);
  header.version = DecodeLE16(bytes + kHeaderVersion);
  header.root = DecodeLE32(bytes + kHeaderRoot);
  header.free_list = DecodeLE32(bytes + kHeaderFreeList);
}

NtxHeader DecodeHeader(const uint8_t* bytes, const std::string& file_name) {
  NtxHeader h;
  DecodeVolatileHeader(bytes, h);
  h.item_size = DecodeLE16(bytes + kHeaderItemSize);
  h.key_size = DecodeLE16(bytes + kHeaderKeySize);
  h.key_decimals = DecodeLE16(bytes + kHeaderKeyDecimals);
  h.max_items = DecodeLE16(bytes + kHeaderMaxItems);
  h.half_page = DecodeLE16(bytes + kHeaderHalfPage);
  h.key_expr = HeaderText(bytes + kHeaderKeyExpr, kExprFieldSize);
  h.unique = bytes[kHeaderUnique] != 0;
  h.descend = bytes[kHeaderDescend] != 0;
  h.for_expr = HeaderText(bytes + kHeaderForExpr, kExprFieldSize);
  h.order_name = HeaderText(bytes + kHeaderOrderName, kOrderNameSize);
  // The slot table and max items + 1 slots must fit one page, or the pages
  // cannot be read without running past them. Max items is twice half page
  // in every file a writer makes; more than that would let a merge of two
  // pages at half page overfill the page it goes to.
  const long slots_end = FirstSlotOffset(h.max_items) + static_cast<long>(h.max_items + 1) * h.item_size;
  if (h.key_size == 0 || h.item_size != h.key_size + kSlotKey || h.max_items < kMinItemsPerPage ||
      slots_end > kNtxPageSize ||
      2 * h.half_page > h.max_items)
    throw EQxDBFCorruptFile("TQxNTXIndex: \"" + file_name + "\" has a damaged header (key size " +
                            std::to_string(h.key_size) + ", max items " + std::to_string(h.max_items) + ")");
  return h;
}

void EncodeHeader(const NtxHeader& h, uint8_t* bytes) {
  std::memset(bytes, 0, kNtxPageSize);
  EncodeLE16(bytes + kHeaderSignature, h.signature);
  EncodeLE16(bytes + kHeaderVersion, h.version);
  EncodeLE32(bytes + kHeaderRoot, h.root);
  EncodeLE32(bytes + kHeaderFreeList, h.free_list);
  EncodeLE16(bytes + kHeaderItemSize, h.item_size);
  EncodeLE16(bytes + kHeaderKeySize, h.key_size);
  EncodeLE16(bytes + kHeaderKeyDecimals, h.key_decimals);
  EncodeLE16(bytes + kHeaderMaxItems, h.max_items);
  EncodeLE16(bytes + kHeaderHalfPage, h.half_page);
  std::memcpy(bytes + kHeaderKeyExpr, h.key_expr.data(), std::min<size_t>(h.key_expr.size(), kExprFieldSize - 1));
  bytes[kHeaderUnique] = h.unique ? 1 : 0;
  bytes[kHeaderDescend] = h.descend ? 1 : 0;
  std::memcpy(bytes + kHeaderForExpr, h.for_expr.data(), std::min<size_t>(h.for_expr.size(), kExprFieldSize - 1));
  // Eight characters fill the field: no terminator then.
  std::memcpy(bytes + kHeaderOrderName, h.order_name.data(), std::min<size_t>(h.order_name.size(), kOrderNameSize));
}

uint16_t NextVersion(uint16_t version) { return version >= kVersionWrap ? 0 : static_cast<uint16_t>(version + 1); }

uint32_t PageAlignedLength(int32_t size) {
  const uint32_t length = static_cast<uint32_t>(std::max(size, 0));
  return (length + kNtxPageSize - 1) / kNtxPageSize * kNtxPageSize;
}

void InitEmptyPage(uint8_t* page, const NtxHeader& h) {
  std::memset(page, 0, kNtxPageSize);
  for (int i = 0; i <= h.max_items; ++i)
    EncodeLE16(page + kPageSlotTable + kSlotTableEntrySize * i,
               static_cast<uint16_t>(FirstSlotOffset(h.max_items) + i * h.item_size));
}

void ValidatePage(const uint8_t* page, const NtxHeader& h, uint32_t offset, const std::string& file_name) {
  const int count = PageCount(page);
  const auto fail = [&](const std::string& what) {
    throw EQxDBFCorruptFile("TQxNTXIndex: \"" + file_name + "\" page " + std::to_string(offset) + " is damaged (" +
                            what + ")");
  };
  if (count > h.max_items) fail("count " + std::to_string(count) + " above max items");
  const long table_end = FirstSlotOffset(h.max_items);
  for (int i = 0; i <= count; ++i) {
    const int slot = DecodeLE16(page + kPageSlotTable + kSlotTableEntrySize * i);
    if (slot < table_end || slot + h.item_size > kNtxPageSize) fail("slot offset " + std::to_string(slot));
  }
}

const uint8_t* PageSlot(const uint8_t* page, int i) {
  return page + DecodeLE16(page + kPageSlotTable + kSlotTableEntrySize * i);
}
uint32_t SlotChild(const uint8_t* slot) { return DecodeLE32(slot + kSlotChild); }
uint32_t SlotRecNo(const uint8_t* slot) { return DecodeLE32(slot + kSlotRecNo); }

}  // namespace qxntx
