// MemoFile: memo content read from and written to the memo file of a table
// (layouts in memo_format.h), through the table's memo proxy.
//
// Every read is bounded by the file: a block beyond the end, a length larger
// than what follows it or larger than kMaxMemoSize, a broken block header, a
// dBase IV free list that loops or leaves the file raise EQxDBFCorruptFile
// naming the file; a dBase III text memo without its 0x1A ends at the end of
// the file. Nothing read from the file decides an allocation beyond the
// file's own size.
//
// Writes put the content in place first and only then move the file's next
// free block (or free list), so a kill at any instant leaves at worst blocks
// nobody points at. The caller holds the memo lock (LockLob) around each
// Write, AllocateRun and FreeRun so that two programs never take the same
// blocks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dbf/dbf_crypt.h"
#include "dbf/memo_format.h"
#include "dbf/proxy_stream.h"

namespace qxdbf {

// How one field keeps its memo.
struct MemoKind {
  bool text = true;       // converted as text; FoxPro block type 1
  bool extended = false;  // an E field: in dBase III files a 32-bit length, then the bytes
  bool byte_offset = false;  // the _NB types: in dBase III files the pointer is a byte offset
};

class MemoFile {
 public:
  explicit MemoFile(TProxyStream& proxy) : proxy_(proxy) {}

  // Takes the open proxy as a memo file of `format` named `name`, reading
  // its header: the block size is the file's own (dBase III: 512). Raises
  // EQxDBFCorruptFile when the header is short or its block size unusable.
  void Attach(MemoFormat format, const std::string& name);
  void Detach() { format_ = MemoFormat::kNone; }
  bool Attached() const { return format_ != MemoFormat::kNone; }
  MemoFormat Format() const { return format_; }
  int32_t BlockSize() const { return block_size_; }
  const std::string& Name() const { return name_; }

  // The table cipher the memo content goes through while it is active (the
  // block headers, length prefixes and end marks stay plain, so the file
  // keeps its layout): enciphered under the memo's byte offset in the file.
  // Not owned; null for none.
  void SetCipher(TQxDBFCrypt* crypt) { crypt_ = crypt; }

  // The header as the file holds it now.
  MemoHeader ReadHeader();
  // Where the next memo would start, as a block number.
  uint32_t NextFreeBlock();

  // The content at `where` (a block number, or a byte offset for kind's
  // byte_offset in dBase III files).
  std::vector<uint8_t> Read(uint32_t where, const MemoKind& kind);
  // Writes `content` at newly taken blocks (at `in_place`'s block when it
  // is given and the old content there is at least as long) and answers
  // the pointer value for the record. REQUIRES: the memo lock; non-empty
  // content no longer than kMaxMemoSize. Raises EQxDBFBadArgument for a
  // dBase III text memo whose enciphered form holds the end mark 0x1A: it
  // would read back cut short there.
  uint32_t Write(const std::vector<uint8_t>& content, const MemoKind& kind, const uint32_t* in_place);

  // Writes `content` (the plain content of the memo at `where`, of the
  // length stored there) back over that memo's content, enciphered by this
  // file's cipher: for re-enciphering a copy of a memo file. Raises
  // EQxDBFBadArgument for a dBase III text memo whose enciphered form holds
  // the end mark.
  void RewriteContent(uint32_t where, const MemoKind& kind, std::vector<uint8_t> content);

  // dBase IV free list. AllocateRun takes `count` consecutive blocks and
  // answers the first; FreeRun gives back the run of the memo at `block`
  // (nothing when no memo starts there, so a run is never freed twice).
  uint32_t AllocateRun(uint32_t count);
  void FreeRun(uint32_t block);

 private:
  int64_t FileSize();
  void ReadAt(int64_t offset, void* buffer, int32_t count);
  void WriteAt(int64_t offset, const void* buffer, int32_t count);
  [[noreturn]] void Corrupt(const std::string& what) const;
  // The content at `where` as the file holds it.
  std::vector<uint8_t> ReadStored(uint32_t where, const MemoKind& kind);
  std::vector<uint8_t> ReadDBase3(uint32_t where, const MemoKind& kind);
  // The content of `length` bytes at `offset`, checked against the file.
  std::vector<uint8_t> ReadContent(int64_t offset, uint32_t length, uint32_t where);
  // The end of the file rounded up to whole blocks, never below the first
  // data block.
  uint32_t EndBlock();
  // The size of the memo stored at `where`, or -1 when none can be read.
  int64_t StoredSize(uint32_t where, const MemoKind& kind);
  uint32_t Place(uint32_t bytes, const MemoKind& kind);
  std::vector<uint8_t> Framed(const std::vector<uint8_t>& content, const MemoKind& kind) const;
  // Where the content starts in a framed memo.
  size_t ContentStart(const MemoKind& kind) const;
  bool Enciphers() const { return crypt_ != nullptr && crypt_->Active(); }
  // The memo's offset in the file, the cipher's context.
  int64_t MemoOffset(uint32_t where, const MemoKind& kind) const;

  TProxyStream& proxy_;
  MemoFormat format_ = MemoFormat::kNone;
  int32_t block_size_ = kDBase3BlockSize;
  std::string name_;
  TQxDBFCrypt* crypt_ = nullptr;
};

}  // namespace qxdbf
