// The three memo file layouts beside a table (.dbt, .fpt): pure functions on
// the header bytes, no I/O. Memo content itself is read and written by
// MemoFile (memo_file.h).
//
// dBase III (.dbt, table version byte 0x83), blocks of 512 bytes:
//   OFFSET SIZE DESCRIPTION
//        0    4 next free block, little-endian (other programs append there)
//       16    1 0x03
//   Block k starts at k * 512. A text memo is its bytes then 0x1A 0x1A
//   (readers stop at the first); a memo of
//   an extended (E) field is a 32-bit little-endian length then the bytes.
//
// dBase IV (.dbt, 0x8B and 0x8C):
//   OFFSET SIZE DESCRIPTION
//        0    4 head of the free list: a block number, little-endian
//        4    4 kept as read (zero at creation)
//       20    2 block size in bytes, little-endian
//   A memo occupies consecutive blocks: FF FF 08 00, a 32-bit length that
//   counts these 8 bytes, the content (then 0x1F when the last block has
//   room, see kDBase4EndMark). A free run starts with the block of
//   the next run and its own length in blocks; the list ends at a block at or
//   past the end of the file, where the file grows.
//
// FoxPro (.fpt, 0xF5, and Visual FoxPro 0x30/0x31 with the memo flag):
//   OFFSET SIZE DESCRIPTION
//        0    4 next free block, big-endian
//        4    4 block size, big-endian (older writers fill bytes 6-7 only)
//   A memo: its type (1 text, 0 anything else) and its content length, both
//   32-bit big-endian, then the content.
//
// Every header is 512 bytes; block numbers are counted from the file start,
// so the header takes the first block(s).
#pragma once

#include <cstdint>
#include <string>

#include "dbf/xbase_version.h"

namespace qxdbf {

enum class MemoFormat : uint8_t { kNone, kDBase3, kDBase4, kFox };

constexpr int32_t kMemoHeaderSize = 512;
constexpr int32_t kDBase3BlockSize = 512;
constexpr uint8_t kDBase3EndMark = 0x1A;
constexpr int32_t kDBase4BlockSizeOffset = 20;
constexpr int32_t kFoxBlockSizeOffset = 4;
constexpr int32_t kMemoBlockHeaderSize = 8;  // dBase IV and FoxPro block header
// Written after a dBase IV memo when its last block has room (slack the
// length does not count), for readers that look for it.
constexpr uint8_t kDBase4EndMark = 0x1F;
constexpr uint32_t kFoxTextBlock = 1;
constexpr uint32_t kFoxBinaryBlock = 0;
// The largest memo the engine reads or writes: well past any real memo, and
// far enough below 2 GiB that offsets and lengths never overflow.
constexpr uint32_t kMaxMemoSize = 256u * 1024u * 1024u;

// The memo format of a memo file version (LobVersion); kNone for xUnknown.
MemoFormat MemoFormatOf(xBaseVersion lob_version);
const char* MemoFormatName(MemoFormat format);

// The memo file of table `table_name` opened with `version_byte`: the name
// with its extension replaced by ".dbt" or ".fpt" (upper case when the
// table's extension is upper case), or "" when the version has no memo file
// (0x7B and 0x8E keep their memos elsewhere).
std::string MemoFileName(const std::string& table_name, uint8_t version_byte, xBaseVersion lob_version);
// The same name with the other case of extension, for files copied from
// systems whose file names ignore case.
std::string MemoFileNameOtherCase(const std::string& memo_name);

struct MemoHeader {
  uint32_t next_free = 0;   // dBase III/FoxPro next free block; dBase IV head of the free list
  int32_t block_size = 0;   // bytes per block as the header gives it
};

// Reads a 512-byte header. The block size is not checked here (see
// UsableBlockSize).
MemoHeader DecodeMemoHeader(MemoFormat format, const uint8_t* header);
// The first block past the 512-byte header: 1 for blocks of 512 bytes, 8
// for FoxPro's usual 64. No memo is ever placed below it.
uint32_t FirstDataBlock(int32_t block_size);
// The header of a new, empty memo file of `block_size` (ignored for dBase
// III): next free block FirstDataBlock, the rest zero.
void EncodeNewMemoHeader(MemoFormat format, int32_t block_size, uint8_t* header);
// Writes `next_free` into bytes 0-3 in the format's byte order.
void EncodeNextFree(MemoFormat format, uint32_t next_free, uint8_t* header);
// Whether a block size read from a file can be used: 1 to 65535 bytes (a
// block must at least hold the 8-byte block header for dBase IV).
bool UsableBlockSize(MemoFormat format, int32_t block_size);

}  // namespace qxdbf
