// The byte layout of an NTX index file, and pure functions on its bytes.
//
// A file is a 1024-byte header followed by 1024-byte pages; a page is named
// by its file offset, 0 meaning none. All integers are little-endian.
//
// Header:
//   OFFSET  SIZE  DESCRIPTION
//   0       2     signature: 6 (written for the 5.0 runtimes) or 7 (5.2 and later);
//                 0 while a rebuild in place copies a new tree into the file
//   2       2     version: change counter other programs raise after each update
//   4       4     root page offset
//   8       4     first free page, 0 when none
//   12      2     item size = key size + 8
//   14      2     key size
//   16      2     key decimals
//   18      2     max items per page
//   20      2     half page: fewest items of a non-root page
//   22      256   key expression, zero-terminated
//   278     1     unique flag
//   279     1     reserved
//   280     1     descending flag
//   281     1     reserved
//   282     256   FOR expression, zero-terminated; empty when none
//   538     8     order name, zero-terminated when shorter than 8
//   546     478   reserved, zero
//
// Page:
//   OFFSET          SIZE                    DESCRIPTION
//   0               2                       count of entries
//   2               2 x (max items + 1)     slot table: offset in the page of each slot, in key order
//   2*max items+4   item size x (max + 1)   slots
//
// Slot: child page (4; 0 in a leaf), record number (4), key bytes (key size).
// Slot-table entry `count` is the rightmost child. A free page has count 0
// and links the next free page in the child of its entry 0.
#pragma once

#include <cstdint>
#include <string>

namespace qxntx {

constexpr int32_t kNtxPageSize = 1024;
constexpr int kHeaderSignature = 0;
constexpr int kHeaderVersion = 2;
constexpr int kHeaderRoot = 4;
constexpr int kHeaderFreeList = 8;
constexpr int kHeaderItemSize = 12;
constexpr int kHeaderKeySize = 14;
constexpr int kHeaderKeyDecimals = 16;
constexpr int kHeaderMaxItems = 18;
constexpr int kHeaderHalfPage = 20;
constexpr int kHeaderKeyExpr = 22;
constexpr int kHeaderUnique = 278;
constexpr int kHeaderDescend = 280;
constexpr int kHeaderForExpr = 282;
constexpr int kHeaderOrderName = 538;
constexpr int kExprFieldSize = 256;
constexpr int kOrderNameSize = 8;
// Bytes 0..11 are all an ordinary update rewrites, and all a reader
// re-reads before each walk to see other programs' changes.
constexpr int kHeaderVolatileSize = 12;

constexpr uint16_t kSignatureClipper50 = 6;
constexpr uint16_t kSignatureClipper52 = 7;
// The signature of a header being rebuilt in place: every other field is
// the new index's, so its expressions stay readable if the rebuild stops
// half-way, but no program takes the file for an index until the copy is
// complete and the real signature is written last.
constexpr uint16_t kSignatureRebuilding = 0;
// The longest key or FOR expression a header holds: its field less the
// terminating zero.
constexpr int kMaxExprLength = kExprFieldSize - 1;
// A writer that has raised the counter to this restarts it at 0.
constexpr uint16_t kVersionWrap = 0xFFFB;

constexpr int kSlotChild = 0;
constexpr int kSlotRecNo = 4;
constexpr int kSlotKey = 8;
constexpr int kPageCount = 0;
constexpr int kPageSlotTable = 2;
// Bytes of one slot-table entry (a 16-bit offset in the page).
constexpr int kSlotTableEntrySize = 2;
// The fewest items a page may hold: a split of a full page must leave a
// key on each side of the one it moves up.
constexpr int kMinItemsPerPage = 2;

// Trees deeper than this cannot be built from 2^32 keys with two keys a
// page; a deeper descent means the file links pages in a cycle.
constexpr int kMaxTreeDepth = 40;

enum TCLIPPER_VERSION : uint8_t { v500, v501, v520, v530 };

struct DerivedSizes {
  uint16_t item_size;
  uint16_t max_items;
  uint16_t half_page;
};
// Page geometry of a key size, as every writer computes it.
DerivedSizes ComputeDerivedSizes(uint16_t key_size);

uint16_t SignatureOf(TCLIPPER_VERSION version);

struct NtxHeader {
  uint16_t signature = kSignatureClipper50;
  uint16_t version = 1;
  uint32_t root = kNtxPageSize;
  uint32_t free_list = 0;
  uint16_t item_size = 0;
  uint16_t key_size = 0;
  uint16_t key_decimals = 0;
  uint16_t max_items = 0;
  uint16_t half_page = 0;
  std::string key_expr;
  bool unique = false;
  bool descend = false;
  std::string for_expr;
  std::string order_name;
};

// Decodes a 1024-byte header. Raises EQxDBFCorruptFile naming `file_name`
// when the geometry cannot describe a page (key size 0, item size not key
// size + 8, fewer than 2 or too many items for a page, half page above
// max items). The signature is not checked here (the caller's message).
NtxHeader DecodeHeader(const uint8_t* bytes, const std::string& file_name);
// Only the bytes 0..11 a reader refreshes.
void DecodeVolatileHeader(const uint8_t* bytes, NtxHeader& header);
// A whole 1024-byte header; reserved bytes are zero.
void EncodeHeader(const NtxHeader& header, uint8_t* bytes);
// The next version a writer stores after an update.
uint16_t NextVersion(uint16_t version);
// A text field of the header: up to `size` bytes, cut at the first zero; a
// text holding a control character reads as empty.
std::string HeaderText(const uint8_t* bytes, int size);

// Whether a 1024-byte header is one a rebuild in place marked and did not
// finish (signature kSignatureRebuilding, a whole header and a key
// expression): the file is no index, but its expressions say how to build
// it again.
bool IsHalfRebuilt(const uint8_t* bytes);

// Raises EQxDBFBadArgument, "<operation>: the <what> expression is N
// characters long; an NTX header holds at most 255" (or "... holds a
// control character, which an NTX header can not hold"), when `expr` would
// not read back from a header as it is: a cut expression makes an index
// that nothing can use.
void CheckHeaderExpression(const std::string& operation, const std::string& what, const std::string& expr);

// A file length rounded up to whole pages (0 for a failed size): where a
// page added at the end goes.
uint32_t PageAlignedLength(int32_t size);

// An empty page: count 0, slot table in its initial order, children 0.
void InitEmptyPage(uint8_t* page, const NtxHeader& header);

// Checks one page read from `offset`: count within max items and every
// slot of the slot table inside the page. Raises EQxDBFCorruptFile naming
// the file and the page.
void ValidatePage(const uint8_t* page, const NtxHeader& header, uint32_t offset, const std::string& file_name);

// Accessors of a validated page.
inline uint16_t PageCount(const uint8_t* page) { return static_cast<uint16_t>(page[0] | (page[1] << 8)); }
const uint8_t* PageSlot(const uint8_t* page, int i);
uint32_t SlotChild(const uint8_t* slot);
uint32_t SlotRecNo(const uint8_t* slot);
inline const uint8_t* SlotKey(const uint8_t* slot) { return slot + kSlotKey; }

}  // namespace qxntx
