// MemoFile: attaching, the header, and reading content.
#include "dbf/memo_file.h"

#include <algorithm>

#include "dbf/coding.h"
#include "dbf/errors.h"

namespace qxdbf {

namespace {

// These are the four bytes each dBase IV memo block begins with (see memo_format.h); ReadStored
// rejects any block without them.
constexpr uint8_t kDBase4Marker[4] = {0xFF, 0xFF, 0x08, 0x00};

}  // namespace

void MemoFile::Attach(MemoFormat format, const std::string& name) {
  name_ = name;
  format_ = format;
  // dBase III blocks are a fixed 512 bytes and the header holds no size, so these files are
  // attached without reading it.
  block_size_ = kDBase3BlockSize;
  if (format == MemoFormat::kDBase3) return;
  const MemoHeader header = ReadHeader();
  if (!UsableBlockSize(format, header.block_size)) {
    format_ = MemoFormat::kNone;
    throw EQxDBFCorruptFile("TQxSmartDBF: memo file \"" + name + "\" has an unusable block size of " +
                            std::to_string(header.block_size) + " bytes");
  }
  block_size_ = header.block_size;
}

void MemoFile::Corrupt(const std::string& what) const {
  throw EQxDBFCorruptFile("TQxSmartDBF: memo file \"" + name_ + "\" is damaged: " + what);
}

int64_t MemoFile::FileSize() {
  const int32_t size = proxy_.GetSize();
  if (size < 0) throw EQxDBFIoError("TQxSmartDBF: memo file \"" + name_ + "\": " + proxy_.LastErrorText());
  return size;
}

void MemoFile::ReadAt(int64_t offset, void* buffer, int32_t count) {
  // Every read is checked against the current file size first, and a read past it is reported as
  // damage (EQxDBFCorruptFile) rather than as an I/O error.
  if (offset < 0 || offset + count > FileSize()) Corrupt("a read at " + std::to_string(offset) + " passes its end");
  if (proxy_.Seek(static_cast<int32_t>(offset), 0) < 0 || proxy_.Read(buffer, count) != count)
    throw EQxDBFIoError("TQxSmartDBF: memo file \"" + name_ + "\": " + proxy_.LastErrorText());
}

MemoHeader MemoFile::ReadHeader() {
  uint8_t header[kMemoHeaderSize] = {};
  // dBase III files of some writers hold only a few header bytes.
  const int32_t want = format_ == MemoFormat::kDBase3 ? 4 : 24;
  const int64_t size = FileSize();
  if (size < want) Corrupt("its header is " + std::to_string(size) + " bytes long");
  ReadAt(0, header, static_cast<int32_t>(std::min<int64_t>(size, kMemoHeaderSize)));
  return DecodeMemoHeader(format_, header);
}

uint32_t MemoFile::EndBlock() {
  const int64_t size = FileSize();
  // This rounds up to whole blocks and never answers less than the first data block. Example: with
  // 64-byte blocks, a 1000-byte file gives 16 and an empty file gives 8.
  const int64_t blocks = (size + block_size_ - 1) / block_size_;
  return static_cast<uint32_t>(std::max<int64_t>(blocks, FirstDataBlock(block_size_)));
}

uint32_t MemoFile::NextFreeBlock() {
  const uint32_t end = EndBlock();
  if (format_ == MemoFormat::kDBase3) return end;
  const uint32_t next = ReadHeader().next_free;
  // A header pointing past the end is taken as the end (see Place).
  return next < FirstDataBlock(block_size_) || next > end ? end : next;
}

std::vector<uint8_t> MemoFile::ReadContent(int64_t offset, uint32_t length, uint32_t where) {
  // The length is checked against kMaxMemoSize and against what follows the offset before anything
  // is allocated, so a damaged length cannot size the vector beyond the file.
  if (length > kMaxMemoSize || offset + length > FileSize())
    Corrupt("the memo at " + std::to_string(where) + " claims " + std::to_string(length) +
            " bytes, more than the file holds");
  std::vector<uint8_t> content(length);
  if (length > 0) ReadAt(offset, content.data(), static_cast<int32_t>(length));
  return content;
}

int64_t MemoFile::MemoOffset(uint32_t where, const MemoKind& kind) const {
  // Only dBase III byte-offset (_NB) fields take the pointer as a byte offset; every other pointer
  // is a block number times the block size.
  return format_ == MemoFormat::kDBase3 && kind.byte_offset ? where : static_cast<int64_t>(where) * block_size_;
}

std::vector<uint8_t> MemoFile::Read(uint32_t where, const MemoKind& kind) {
  std::vector<uint8_t> content = ReadStored(where, kind);
  // The memo's file offset is the cipher's context, the same one its content was enciphered under;
  // an empty memo is left untouched.
  if (Enciphers() && !content.empty())
    crypt_->Decrypt(static_cast<uint32_t>(MemoOffset(where, kind)), content.data(), static_cast<int32_t>(content.size()));
  return content;
}

std::vector<uint8_t> MemoFile::ReadStored(uint32_t where, const MemoKind& kind) {
  if (format_ == MemoFormat::kDBase3) return ReadDBase3(where, kind);
  const int64_t offset = static_cast<int64_t>(where) * block_size_;
  // No dBase IV or FoxPro memo may start inside the header blocks, and at least its 8-byte block
  // header must fit in the file.
  if (where < FirstDataBlock(block_size_) || offset + kMemoBlockHeaderSize > FileSize())
    Corrupt("memo block " + std::to_string(where) + " lies outside the file");
  uint8_t head[kMemoBlockHeaderSize];
  ReadAt(offset, head, kMemoBlockHeaderSize);
  if (format_ == MemoFormat::kDBase4) {
    if (!std::equal(head, head + 4, kDBase4Marker))
      throw EQxDBFCorruptFile("TQxSmartDBF: Lob stream read block error!");
    const uint32_t stored = DecodeLE32(head + 4);
    // The dBase IV length counts the 8 header bytes, so a value below 8 cannot be real; a stored
    // 108 means 100 bytes of content.
    if (stored < kMemoBlockHeaderSize) Corrupt("memo block " + std::to_string(where) + " has a length below 8");
    return ReadContent(offset + kMemoBlockHeaderSize, stored - kMemoBlockHeaderSize, where);
  }
  // FoxPro block headers are big-endian: a type (1 for text, 0 for anything else), then a content
  // length that does not count the header.
  const uint32_t type = DecodeBE32(head);
  if (type != kFoxTextBlock && type != kFoxBinaryBlock)
    throw EQxDBFCorruptFile("TQxSmartDBF: Lob stream read block error!");
  return ReadContent(offset + kMemoBlockHeaderSize, DecodeBE32(head + 4), where);
}

std::vector<uint8_t> MemoFile::ReadDBase3(uint32_t where, const MemoKind& kind) {
  const int64_t size = FileSize();
  const int64_t offset = kind.byte_offset ? where : static_cast<int64_t>(where) * kDBase3BlockSize;
  // Pointer 0 would be the header itself, so it is rejected in both the block form and the
  // byte-offset form.
  if (where == 0 || offset >= size) Corrupt("memo block " + std::to_string(where) + " lies outside the file");
  if (kind.extended) {
    uint8_t length[4];
    ReadAt(offset, length, 4);
    return ReadContent(offset + 4, DecodeLE32(length), where);
  }
  // The text ends at the first 0x1A, or at the end of the file when the
  // writer left none.
  std::vector<uint8_t> content;
  uint8_t piece[kDBase3BlockSize];
  // Block-sized pieces are read until the 0x1A end mark appears; a memo that grows past
  // kMaxMemoSize without one is reported as having no end.
  for (int64_t at = offset; at < size;) {
    const int32_t count = static_cast<int32_t>(std::min<int64_t>(kDBase3BlockSize, size - at));
    ReadAt(at, piece, count);
    uint8_t* end = std::find(piece, piece + count, kDBase3EndMark);
    content.insert(content.end(), piece, end);
    if (end != piece + count) break;
    if (content.size() > kMaxMemoSize) Corrupt("the memo at " + std::to_string(where) + " has no end");
    at += count;
  }
  return content;
}

int64_t MemoFile::StoredSize(uint32_t where, const MemoKind& kind) {
  try {
    // Only damage counts as no readable memo (-1); an I/O error still propagates.
    return static_cast<int64_t>(Read(where, kind).size());
  } catch (const EQxDBFCorruptFile&) {
    return -1;
  }
}

}  // namespace qxdbf
