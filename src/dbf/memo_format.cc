/*
 * Pure helpers for memo files: choosing the layout for a memo version, deriving the memo file's
 * name beside a table, decoding and encoding the 512-byte header, and bounding block sizes. None
 * of them touches a file; MemoFile and MemoCheck rely on them to find, open and check memo files.
 */
#include "dbf/memo_format.h"

#include <cctype>
#include <cstring>

#include "dbf/ascii.h"
#include "dbf/coding.h"

namespace qxdbf {

MemoFormat MemoFormatOf(xBaseVersion lob_version) {
  switch (lob_version) {
    case xClipper:
    case xBaseIII: return MemoFormat::kDBase3;
    case xBaseIV:
    case xBaseV:
    case xBaseVII: return MemoFormat::kDBase4;
    case xFoxPro:
    case xVisualFoxPro: return MemoFormat::kFox;
    default: return MemoFormat::kNone;
  }
}

const char* MemoFormatName(MemoFormat format) {
  switch (format) {
    case MemoFormat::kDBase3: return "dBase III";
    case MemoFormat::kDBase4: return "dBase IV";
    case MemoFormat::kFox: return "FoxPro";
    default: return "none";
  }
}

std::string MemoFileName(const std::string& table_name, uint8_t version_byte, xBaseVersion lob_version) {
  // These two version bytes have no memo file beside the table, so no name is given even when the
  // memo version has a format.
  if (version_byte == 0x7B || version_byte == 0x8E) return {};
  const MemoFormat format = MemoFormatOf(lob_version);
  if (format == MemoFormat::kNone) return {};
  const size_t slash = table_name.find_last_of('/');
  const size_t dot = table_name.find_last_of('.');
  const bool has_ext = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  const std::string base = has_ext ? table_name.substr(0, dot) : table_name;
  bool upper = false;
  if (has_ext) {
    // Any upper-case letter in the table's extension makes the memo extension upper case: "a.Dbf"
    // with a dBase memo version gives "a.DBT".
    for (size_t i = dot + 1; i < table_name.size(); ++i)
      if (std::isupper(static_cast<unsigned char>(table_name[i]))) upper = true;
  }
  const char* ext = format == MemoFormat::kFox ? (upper ? ".FPT" : ".fpt") : (upper ? ".DBT" : ".dbt");
  return base + ext;
}

std::string MemoFileNameOtherCase(const std::string& memo_name) {
  std::string other = memo_name;
  const size_t dot = other.find_last_of('.');
  if (dot == std::string::npos) return other;
  for (size_t i = dot + 1; i < other.size(); ++i) {
    const char c = other[i];
    // Each letter of the extension is flipped to the other case, so ".Dbt" becomes ".dBT".
    other[i] = AsciiUpper(c) == c ? AsciiLower(c) : AsciiUpper(c);
  }
  return other;
}

MemoHeader DecodeMemoHeader(MemoFormat format, const uint8_t* header) {
  MemoHeader h;
  switch (format) {
    case MemoFormat::kDBase3:
      h.next_free = DecodeLE32(header);
      h.block_size = kDBase3BlockSize;
      break;
    case MemoFormat::kDBase4:
      h.next_free = DecodeLE32(header);
      h.block_size = DecodeLE16(header + kDBase4BlockSizeOffset);
      break;
    case MemoFormat::kFox:
      h.next_free = DecodeBE32(header);
      // Older writers keep only bytes 6-7; the low 16 bits serve both.
      h.block_size = static_cast<int32_t>(DecodeBE32(header + kFoxBlockSizeOffset) & 0xFFFF);
      break;
    case MemoFormat::kNone: break;
  }
  return h;
}

void EncodeNextFree(MemoFormat format, uint32_t next_free, uint8_t* header) {
  if (format == MemoFormat::kFox)
    EncodeBE32(header, next_free);
  else
    EncodeLE32(header, next_free);
}

void EncodeNewMemoHeader(MemoFormat format, int32_t block_size, uint8_t* header) {
  std::memset(header, 0, kMemoHeaderSize);
  // A new file's next free block is the first block past the header: 1 for dBase III, 8 for FoxPro
  // with 64-byte blocks.
  EncodeNextFree(format, FirstDataBlock(format == MemoFormat::kDBase3 ? kDBase3BlockSize : block_size),
                 header);
  switch (format) {
    case MemoFormat::kDBase3:
      header[16] = 0x03;
      break;
    case MemoFormat::kDBase4:
      EncodeLE16(header + kDBase4BlockSizeOffset, static_cast<uint16_t>(block_size));
      break;
    case MemoFormat::kFox:
      EncodeBE32(header + kFoxBlockSizeOffset, static_cast<uint32_t>(block_size));
      break;
    case MemoFormat::kNone: break;
  }
}

uint32_t FirstDataBlock(int32_t block_size) {
  if (block_size <= 0) return 1;
  // The 512-byte header is rounded up to whole blocks: 512-byte blocks give 1, 64 give 8 and 1000
  // give 1. A non-positive size gives 1 instead of dividing by zero.
  return static_cast<uint32_t>((kMemoHeaderSize + block_size - 1) / block_size);
}

bool UsableBlockSize(MemoFormat format, int32_t block_size) {
  // dBase IV needs room for the 8-byte block header; 65535 is the largest value the 16-bit block
  // sizes read by DecodeMemoHeader can give.
  const int32_t least = format == MemoFormat::kDBase4 ? kMemoBlockHeaderSize : 1;
  return block_size >= least && block_size <= 65535;
}

}  // namespace qxdbf
