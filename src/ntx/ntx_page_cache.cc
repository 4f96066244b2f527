/*
 * Keeps index pages in memory as blocks of consecutive pages. Each block is read in one call,
 * deciphered, and held in a vector sorted by file offset. GetNTXBuffer and NewPage both go through
 * FindOrLoad, which searches that vector; at the limit it writes back and reuses the unpinned
 * block with the lowest stamp. Each fetch pins its block and stamps it from NextStamp, the
 * returned PageRef unpins it on release, and MarkDirty records changes per page. WriteDirty
 * reserves the space the dirty pages reach before writing any block, and WriteBlock enciphers a
 * copy so cached pages stay plain.
 */
#include "ntx/ntx_page_cache.h"

#include <algorithm>

#include "dbf/errors.h"

namespace qxntx {

using qxdbf::EQxDBFCorruptFile;

// Drops this reference's own pin before taking over the other's block; clearing other.block_ stops
// the moved-from reference from unpinning the block a second time.
TQxNTXBuffers::PageRef& TQxNTXBuffers::PageRef::operator=(PageRef&& other) noexcept {
  // A self-move without this check would release the pin and then copy back the null block.
  if (this != &other) {
    Release();
    block_ = other.block_;
    page_ = other.page_;
    other.block_ = nullptr;
  }
  return *this;
}

uint32_t TQxNTXBuffers::PageRef::offset() const {
  // The block's file offset plus the page's distance into the block's data: a block at 8192 with
  // the page 2048 bytes in gives 10240.
  return block_->offset + static_cast<uint32_t>(page_ - block_->data.data());
}

void TQxNTXBuffers::PageRef::MarkDirty() {
  // The page's byte distance into the block, divided by the page size, selects its flag; any_dirty
  // lets WriteBlock and AnyDirty skip clean blocks without scanning flags.
  block_->dirty[static_cast<size_t>(page_ - block_->data.data()) / kNtxPageSize] = 1;
  block_->any_dirty = true;
}

void TQxNTXBuffers::PageRef::Release() {
  // The pins > 0 test keeps the count from going negative, and clearing block_ makes a second
  // Release or the destructor do nothing.
  if (block_ != nullptr && block_->pins > 0) --block_->pins;
  block_ = nullptr;
}

void TQxNTXBuffers::Configure(TQxLimitBuffersType type, int32_t limit, int32_t pages_per_buffer) {
  type_ = type;
  // A limit is at least 1 and a span at least one page, so the span used to round offsets is never
  // zero; Clear then drops blocks sized for the old setting.
  limit_ = std::max(limit, 1);
  pages_per_buffer_ = std::clamp(pages_per_buffer, 1, kMaxPagesPerBuffer);
  Clear();
}

int32_t TQxNTXBuffers::NextStamp() {
  // Wraps like the 32-bit counter other implementations keep, without
  // signed overflow.
  counter_ = static_cast<int32_t>(static_cast<uint32_t>(counter_) + 1u);
  // After the counter wraps through negative values, stamps -6..-2 map to 1..5 (for example -6 and
  // -3 become 1 and 4). Every older stamp becomes 0, and the fetch that reached -2 gets 6.
  if (counter_ == -2) {
    // Keeps the five most recent stamps in order; all others tie at 0.
    for (auto& b : blocks_) b->stamp = b->stamp <= -2 && b->stamp >= -6 ? b->stamp + 7 : 0;
    counter_ = 6;
  }
  return counter_;
}

TQxNTXBuffers::Block* TQxNTXBuffers::ChooseVictim() {
  Block* victim = nullptr;
  for (auto& b : blocks_)
    if (b->pins == 0 && (victim == nullptr || b->stamp <= victim->stamp)) victim = b.get();
  // Raised only when every cached block is pinned.
  if (victim == nullptr)
    throw qxdbf::EQxDBFError(
        "TQxNTXBuffers.GetNTXBuffer: There is no enough free NTX page buffers! Increase LimitPages property.");
  return victim;
}

void TQxNTXBuffers::Load(qxdbf::TProxyStream& stream, Block& block, uint32_t block_offset,
                         const std::string& file_name) {
  // Resets the block for a new offset. bytes records what the read actually returned: less than a
  // span at the end of the file, and zero past it.
  const int32_t size = pages_per_buffer_ * kNtxPageSize;
  block.offset = block_offset;
  block.data.resize(static_cast<size_t>(size));
  block.validated.assign(static_cast<size_t>(pages_per_buffer_), 0);
  block.dirty.assign(static_cast<size_t>(pages_per_buffer_), 0);
  block.any_dirty = false;
  block.bytes = 0;
  // Offsets above 0x7FFFFFFF cannot pass through the 32-bit seek, and a seek that lands elsewhere
  // means this block cannot be read.
  if (block_offset > 0x7FFFFFFFu || stream.Seek(static_cast<int32_t>(block_offset), 0) != static_cast<int32_t>(block_offset))
    throw EQxDBFCorruptFile("TQxNTXIndex: \"" + file_name + "\" can not be read at " + std::to_string(block_offset));
  const int32_t got = stream.Read(block.data.data(), size);
  // A negative read result counts as zero bytes, so every page of the block is then reported as
  // beyond the end; only the bytes obtained are deciphered.
  block.bytes = got > 0 ? got : 0;
  cipher_.Decipher(block_offset, block.data.data(), block.bytes);
}

TQxNTXBuffers::Block* TQxNTXBuffers::FindOrLoad(qxdbf::TProxyStream& stream, uint32_t block_offset,
                                                 const std::string& file_name) {
  // Binary search relies on blocks_ staying sorted by offset; a hit is returned unchanged.
  auto it = std::lower_bound(blocks_.begin(), blocks_.end(), block_offset,
                             [](const std::unique_ptr<Block>& b, uint32_t off) { return b->offset < off; });
  if (it != blocks_.end() && (*it)->offset == block_offset) return it->get();
  std::unique_ptr<Block> block;
  // The space for every dirty page is reserved before the victim's pages are written.
  if (type_ != lbtUnlimited && static_cast<int32_t>(blocks_.size()) >= limit_) {
    Block* victim = ChooseVictim();
    ReserveDirty(stream, file_name);
    WriteBlock(stream, *victim, file_name);
    auto pos = std::find_if(blocks_.begin(), blocks_.end(), [&](auto& b) { return b.get() == victim; });
    block = std::move(*pos);
    blocks_.erase(pos);
    // Erasing the victim shifted the vector and invalidated it, so the insertion point is searched
    // again.
    it = std::lower_bound(blocks_.begin(), blocks_.end(), block_offset,
                          [](const std::unique_ptr<Block>& b, uint32_t off) { return b->offset < off; });
  } else {
    block = std::make_unique<Block>();
  }
  Block* raw = block.get();
  // The block is inserted before loading to keep the order; if Load throws, it is erased again so
  // no half-filled block stays cached.
  blocks_.insert(it, std::move(block));
  try {
    Load(stream, *raw, block_offset, file_name);
  } catch (...) {
    blocks_.erase(std::find_if(blocks_.begin(), blocks_.end(), [&](auto& b) { return b.get() == raw; }));
    throw;
  }
  return raw;
}

TQxNTXBuffers::PageRef TQxNTXBuffers::GetNTXBuffer(qxdbf::TProxyStream& stream, uint32_t offset,
                                                   const NtxHeader& header, const std::string& file_name) {
  // Offset 0 holds the header page, never a tree page.
  if (offset == 0 || offset % kNtxPageSize != 0)
    throw EQxDBFCorruptFile("TQxNTXIndex: \"" + file_name + "\" links a page at " + std::to_string(offset) +
                            ", which is no page offset");
  const uint32_t span = static_cast<uint32_t>(pages_per_buffer_) * kNtxPageSize;
  // Rounds down to the block start: with 4 pages per buffer the span is 4096, so page 9216 sits in
  // block 8192, 1024 bytes in.
  Block* block = FindOrLoad(stream, offset / span * span, file_name);
  const uint32_t within = offset - block->offset;
  // The whole page must lie within the bytes read.
  if (within + kNtxPageSize > static_cast<uint32_t>(block->bytes))
    throw EQxDBFCorruptFile("TQxNTXIndex: \"" + file_name + "\" links a page at " + std::to_string(offset) +
                            ", beyond the end of the file");
  const uint8_t* page = block->data.data() + within;
  const size_t index = within / kNtxPageSize;
  // Each page is checked once per read of its block, since Load resets validated.
  if (!block->validated[index]) {
    ValidatePage(page, header, offset, file_name);
    block->validated[index] = 1;
  }
  // Pin and stamp come after every check that can throw, so a failed fetch leaves no pin.
  ++block->pins;
  block->stamp = NextStamp();
  return PageRef(block, page);
}

TQxNTXBuffers::PageRef TQxNTXBuffers::NewPage(qxdbf::TProxyStream& stream, uint32_t offset, const NtxHeader& header,
                                              const std::string& file_name) {
  // 0x7FFFFC00 plus one page ends exactly at 0x80000000, the end of the signed 32-bit offset
  // range.
  if (offset == 0 || offset % kNtxPageSize != 0 || offset > 0x7FFFFC00u)
    throw EQxDBFCorruptFile("TQxNTXIndex: \"" + file_name + "\" can not grow to a page at " + std::to_string(offset));
  const uint32_t span = static_cast<uint32_t>(pages_per_buffer_) * kNtxPageSize;
  Block* block = FindOrLoad(stream, offset / span * span, file_name);
  const uint32_t within = offset - block->offset;
  // Zeroes the gap before the new page, so a later fetch of a gap page reads zeros instead of what
  // the reused buffer held.
  if (static_cast<uint32_t>(block->bytes) < within)
    std::fill(block->data.begin() + block->bytes, block->data.begin() + within, 0);
  // Growing bytes lets GetNTXBuffer accept the page before it reaches the file.
  block->bytes = std::max<int32_t>(block->bytes, static_cast<int32_t>(within + kNtxPageSize));
  uint8_t* page = block->data.data() + within;
  InitEmptyPage(page, header);
  block->validated[within / kNtxPageSize] = 1;
  ++block->pins;
  block->stamp = NextStamp();
  PageRef ref(block, page);
  ref.MarkDirty();
  return ref;
}

void TQxNTXBuffers::WriteBlock(qxdbf::TProxyStream& stream, Block& block, const std::string& file_name) {
  if (!block.any_dirty) return;
  const int32_t pages = static_cast<int32_t>(block.dirty.size());
  // Writes each run of consecutive dirty pages with one seek and write: flags 0,1,1,0 write 2048
  // bytes at block offset + 1024.
  for (int32_t i = 0; i < pages;) {
    if (!block.dirty[static_cast<size_t>(i)]) {
      ++i;
      continue;
    }
    int32_t end = i;
    while (end < pages && block.dirty[static_cast<size_t>(end)]) ++end;
    const int32_t position = static_cast<int32_t>(block.offset) + i * kNtxPageSize;
    const int32_t length = (end - i) * kNtxPageSize;
    const uint8_t* bytes = block.data.data() + static_cast<size_t>(i) * kNtxPageSize;
    if (cipher_.Active()) {
      // The cache keeps the plain pages: the cipher works on a copy.
      write_copy_.assign(bytes, bytes + length);
      cipher_.Encipher(static_cast<uint32_t>(position), write_copy_.data(), length);
      bytes = write_copy_.data();
    }
    if (stream.Seek(position, 0) != position || stream.Write(bytes, length) != length)
      throw qxdbf::EQxDBFIoError("TQxNTXIndex: can not write \"" + file_name + "\": " + stream.LastErrorText());
    // Flags are cleared only after their run is written, so a throw leaves the unwritten runs
    // dirty.
    std::fill(block.dirty.begin() + i, block.dirty.begin() + end, 0);
    i = end;
  }
  block.any_dirty = false;
}

void TQxNTXBuffers::ReserveDirty(qxdbf::TProxyStream& stream, const std::string& file_name,
                                 int64_t known_size) const {
  int64_t end = 0;
  for (const auto& b : blocks_) {
    if (!b->any_dirty) continue;
    // Scans backwards to the last dirty page: a block at 8192 whose last dirty flag is index 2
    // needs 8192 + 3 * 1024 = 11264.
    for (size_t i = b->dirty.size(); i > 0; --i)
      if (b->dirty[i - 1]) {
        end = std::max<int64_t>(end, static_cast<int64_t>(b->offset) + static_cast<int64_t>(i) * kNtxPageSize);
        break;
      }
  }
  // With no dirty page, nothing is reserved.
  if (end > 0 && !stream.Reserve(end, 0, known_size))
    throw qxdbf::EQxDBFIoError("TQxNTXIndex: can not write \"" + file_name + "\": " + stream.LastErrorText());
}

void TQxNTXBuffers::WriteDirty(qxdbf::TProxyStream& stream, const std::string& file_name, int64_t known_size) {
  ReserveDirty(stream, file_name, known_size);
  // Clean blocks return at once inside WriteBlock.
  for (auto& b : blocks_) WriteBlock(stream, *b, file_name);
}

bool TQxNTXBuffers::AnyDirty() const {
  return std::any_of(blocks_.begin(), blocks_.end(), [](const auto& b) { return b->any_dirty; });
}

}  // namespace qxntx
