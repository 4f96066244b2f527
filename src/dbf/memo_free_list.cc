// MemoFile: the free list of dBase IV memo files.
//
// The header's first four bytes hold the first free run; each run starts
// with (next run, length of this run in blocks). The list ends at a block at
// or past the end of the file: there the file grows. A run is taken whole
// when it fits exactly, split when it is longer, passed over when shorter.
//
// A damaged list must not make the engine write far outside the file or
// walk forever: a run outside the data blocks, or more steps than the file
// has blocks, raise EQxDBFCorruptFile; an end mark past the end of the file
// is taken as the end itself.
#include <algorithm>

#include "dbf/coding.h"
#include "dbf/errors.h"
#include "dbf/memo_file.h"

namespace qxdbf {

namespace {

constexpr uint8_t kDBase4Marker[4] = {0xFF, 0xFF, 0x08, 0x00};

}  // namespace

uint32_t MemoFile::AllocateRun(uint32_t count) {
  if (count == 0) count = 1;
  const int64_t size = FileSize();
  const uint32_t end = EndBlock();
  const uint32_t first = FirstDataBlock(block_size_);
  int64_t predecessor = 0;  // byte offset of the 8 bytes that point at the candidate
  uint8_t link[8];
  ReadAt(0, link, 8);
  uint32_t candidate = DecodeLE32(link);
  for (uint32_t steps = 0; static_cast<int64_t>(candidate) * block_size_ < size; ++steps) {
    if (candidate < first || steps > end) Corrupt("its free list is broken at block " + std::to_string(candidate));
    uint8_t run[8];
    ReadAt(static_cast<int64_t>(candidate) * block_size_, run, 8);
    const uint32_t next = DecodeLE32(run);
    const uint32_t length = DecodeLE32(run + 4);
    if (length > count) {
      uint8_t rest[8];
      EncodeLE32(rest, next);
      EncodeLE32(rest + 4, length - count);
      WriteAt(static_cast<int64_t>(candidate + count) * block_size_, rest, 8);
      EncodeLE32(link, candidate + count);
      WriteAt(predecessor, link, 8);
      return candidate;
    }
    if (length == count) {
      EncodeLE32(link, next);
      WriteAt(predecessor, link, 8);
      return candidate;
    }
    predecessor = static_cast<int64_t>(candidate) * block_size_;
    std::copy(run, run + 8, link);
    candidate = next;
  }
  // The end of the list: the blocks are taken where the file ends.
  candidate = std::max(end, first);
  EncodeLE32(link, candidate + count);
  WriteAt(predecessor, link, 8);
  return candidate;
}

void MemoFile::FreeRun(uint32_t block) {
  const int64_t offset = static_cast<int64_t>(block) * block_size_;
  if (block < FirstDataBlock(block_size_) || offset + 8 > FileSize()) return;
  uint8_t head[8];
  ReadAt(offset, head, 8);
  if (!std::equal(head, head + 4, kDBase4Marker)) return;
  const uint32_t stored = DecodeLE32(head + 4);
  const uint32_t blocks = std::max<uint32_t>(1, (stored + static_cast<uint32_t>(block_size_) - 1) /
                                                     static_cast<uint32_t>(block_size_));
  uint8_t list[4];
  ReadAt(0, list, 4);
  uint8_t run[8];
  std::copy(list, list + 4, run);
  EncodeLE32(run + 4, blocks);
  WriteAt(offset, run, 8);
  EncodeLE32(list, block);
  WriteAt(0, list, 4);
}

}  // namespace qxdbf
