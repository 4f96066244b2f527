/*
 * Writes an NTX tree bottom-up from entries already in index order, keeping one open page per
 * level in levels_ and sending the entry that overflows a full page up a level as the separator
 * after that page. Closed pages are queued in pending_ at consecutive offsets counted by
 * next_offset_ and written in batches of pages_per_buffer_ pages, each batch enciphered unless it
 * starts at offset 0. CreateEmptyIndex must come first, then Add once per entry, then Finish.
 * Finish writes the open pages bottom-up, records the root, mends underfull right-edge pages by
 * reading them back, rewrites the header and truncates the file.
 */
#include "ntx/ntx_compact_index.h"

#include <algorithm>
#include <cstring>

#include "dbf/coding.h"
#include "dbf/errors.h"

namespace qxntx {

using qxdbf::DecodeLE32;
using qxdbf::EncodeLE16;
using qxdbf::EncodeLE32;

namespace {
// Levels a tree of 2^32 entries can need with two entries a page.
constexpr size_t kMaxLevels = 31;
}  // namespace

// The batch size is clamped to 1..510 pages, so 0 becomes 1 and 1000 becomes 510.
TQxNTXCompactIndex::TQxNTXCompactIndex(qxdbf::PlatformFile& file, const std::string& name, const NtxHeader& header,
                                       int32_t pages_per_buffer, NtxPageCipher cipher)
    : file_(file),
      name_(name),
      header_(header),
      pages_per_buffer_(std::clamp(pages_per_buffer, 1, 510)),
      cipher_(cipher) {}

// The item is found by arithmetic, not through the slot table: with max_items 10 and item_size 20,
// item 3 starts at 20 + 4 + 60 = 84 bytes. Slot max_items is where a page's rightmost child goes.
uint8_t* TQxNTXCompactIndex::Slot(uint8_t* page, int i) const {
  // Pages written here keep their slot table in its first order.
  return page + 2 * header_.max_items + 4 + i * header_.item_size;
}

void TQxNTXCompactIndex::CreateEmptyIndex() {
  header_.version = 0;
  header_.root = kNtxPageSize;
  header_.free_list = 0;
  WriteHeader();
  levels_.assign(1, std::vector<uint8_t>(kNtxPageSize));
  InitEmptyPage(levels_[0].data(), header_);
  // Offset 0 holds the header, so the first queued page goes right after it, and pending_ starts
  // empty at that offset.
  next_offset_ = pending_offset_ = kNtxPageSize;
  pending_.clear();
  entries_ = 0;
}

void TQxNTXCompactIndex::Add(uint32_t recno, const uint8_t* key) {
  // Every entry enters at the leaf level with child 0, because leaves have no children.
  AddAt(0, 0, recno, key);
  ++entries_;
}

void TQxNTXCompactIndex::AddAt(size_t level, uint32_t child, uint32_t recno, const uint8_t* key) {
  for (;;) {
    // A new level is opened only when an entry climbs above the current top; kMaxLevels caps this.
    if (level == levels_.size()) {
      if (level == kMaxLevels)
        throw qxdbf::EQxDBFBadArgument("TQxNTXCompactIndex: \"" + name_ + "\" would need more than 31 levels");
      levels_.emplace_back(kNtxPageSize);
      InitEmptyPage(levels_.back().data(), header_);
    }
    uint8_t* page = levels_[level].data();
    const int count = PageCount(page);
    // A full page takes the climbing child as its rightmost child and is queued. The same entry
    // then goes up a level carrying that page's offset as its child, so it separates the closed
    // page from the next page at its level.
    if (count == header_.max_items) {
      EncodeLE32(Slot(page, count), child);
      child = WritePage(page);
      InitEmptyPage(page, header_);
      ++level;
      continue;
    }
    uint8_t* slot = Slot(page, count);
    EncodeLE32(slot + kSlotChild, child);
    EncodeLE32(slot + kSlotRecNo, recno);
    std::memcpy(slot + kSlotKey, key, header_.key_size);
    EncodeLE16(page + kPageCount, static_cast<uint16_t>(count + 1));
    return;
  }
}

uint32_t TQxNTXCompactIndex::WritePage(const uint8_t* page) {
  // Seeks take int32 offsets, so no page may start more than INT32_MAX minus one page into the
  // file.
  if (next_offset_ > static_cast<uint32_t>(INT32_MAX) - kNtxPageSize)
    throw qxdbf::EQxDBFIoError("TQxNTXCompactIndex: \"" + name_ + "\" would grow past 2 GiB");
  const uint32_t offset = next_offset_;
  pending_.insert(pending_.end(), page, page + kNtxPageSize);
  next_offset_ += kNtxPageSize;
  // With 4 pages per buffer, the fourth queued page triggers one write of four consecutive pages.
  if (pending_.size() >= static_cast<size_t>(pages_per_buffer_) * kNtxPageSize) FlushPages();
  return offset;
}

void TQxNTXCompactIndex::FlushPages() {
  if (!pending_.empty()) WriteAt(pending_offset_, nullptr);
  // The offset moves even when nothing was pending, so it always equals the offset of the next
  // page to be queued.
  pending_offset_ = next_offset_;
  pending_.clear();
}

void TQxNTXCompactIndex::WriteAt(uint32_t offset, const uint8_t* page) {
  const uint8_t* bytes = page != nullptr ? page : pending_.data();
  const int32_t n = page != nullptr ? kNtxPageSize : static_cast<int32_t>(pending_.size());
  std::vector<uint8_t> enciphered;
  // Offset 0 is the header, which is never enciphered. A pending batch is enciphered as one run
  // starting at its first page's offset.
  if (cipher_.Active() && offset != 0) {
    enciphered.assign(bytes, bytes + n);
    cipher_.Encipher(offset, enciphered.data(), n);
    bytes = enciphered.data();
  }
  if (file_.Seek(static_cast<int32_t>(offset), qxdbf::kSeekFromBeginning) < 0 || file_.Write(bytes, n) != n)
    throw qxdbf::EQxDBFIoError("TQxNTXCompactIndex: can not write \"" + name_ + "\": " + file_.LastErrorText());
}

void TQxNTXCompactIndex::ReadAt(uint32_t offset, uint8_t* page) {
  if (file_.Seek(static_cast<int32_t>(offset), qxdbf::kSeekFromBeginning) < 0 ||
      file_.Read(page, kNtxPageSize) != kNtxPageSize)
    throw qxdbf::EQxDBFIoError("TQxNTXCompactIndex: can not read back \"" + name_ + "\": " + file_.LastErrorText());
  cipher_.Decipher(offset, page, kNtxPageSize);
}

void TQxNTXCompactIndex::WriteHeader() {
  uint8_t bytes[kNtxPageSize];
  EncodeHeader(header_, bytes);
  WriteAt(0, bytes);
}

void TQxNTXCompactIndex::Finish() {
  // below carries each written page's offset up as the rightmost child of the next level's open
  // page. The leaf level gets 0, and the last page written, the top level's, becomes the root.
  uint32_t below = 0;
  for (auto& page : levels_) {
    EncodeLE32(Slot(page.data(), PageCount(page.data())), below);
    below = WritePage(page.data());
  }
  // FixRightEdge reads pages back from the file, so every queued page must be written first.
  FlushPages();
  header_.root = below;
  FixRightEdge();
  WriteHeader();
  // Truncating at next_offset_ removes anything a longer earlier file left past the tree.
  if (file_.Seek(static_cast<int32_t>(next_offset_), qxdbf::kSeekFromBeginning) < 0 || !file_.Truncate())
    throw qxdbf::EQxDBFIoError("TQxNTXCompactIndex: can not write \"" + name_ + "\": " + file_.LastErrorText());
}

void TQxNTXCompactIndex::FixRightEdge() {
  const int half = header_.half_page;
  const size_t item = header_.item_size;
  std::vector<uint8_t> parent(kNtxPageSize), left(kNtxPageSize), right(kNtxPageSize);
  uint32_t parent_at = header_.root;
  ReadAt(parent_at, parent.data());
  for (;;) {
    const int pc = PageCount(parent.data());
    const uint32_t right_at = DecodeLE32(Slot(parent.data(), pc));
    // The walk stops at a leaf, whose rightmost child is 0, or at a page with no separator to
    // borrow through.
    if (right_at == 0 || pc == 0) return;
    ReadAt(right_at, right.data());
    const int m = PageCount(right.data());
    if (m < half) {
      uint8_t* sep = Slot(parent.data(), pc - 1);
      const uint32_t left_at = DecodeLE32(sep + kSlotChild);
      ReadAt(left_at, left.data());
      const int n = PageCount(left.data());
      // With half_page 5, a full left page of n = 10 and a right page of m = 2, t = 5. The right
      // page ends with 7 entries and the left page keeps 5.
      const int t = std::min(half, n - half);  // the left page stays at half page or more
      if (t > 0) {
        // The right page's entries and rightmost child move up by t slots.
        std::memmove(Slot(right.data(), t), Slot(right.data(), 0), static_cast<size_t>(m + 1) * item);
        // The left page's last t - 1 entries come first ...
        std::memcpy(Slot(right.data(), 0), Slot(left.data(), n - t + 1), static_cast<size_t>(t - 1) * item);
        // ... then the separator, over the left page's old rightmost child.
        uint8_t* down = Slot(right.data(), t - 1);
        // Only the record number and key are copied from the separator, so this slot's child can
        // be set next.
        std::memcpy(down + kSlotRecNo, sep + kSlotRecNo, item - kSlotRecNo);
        // The separator comes down with the left page's old rightmost child, which now lies left
        // of it in the right page.
        EncodeLE32(down + kSlotChild, DecodeLE32(Slot(left.data(), n) + kSlotChild));
        EncodeLE16(right.data() + kPageCount, static_cast<uint16_t>(m + t));
        // The left page's entry n - t goes up; its child stays as the
        // left page's rightmost child.
        std::memcpy(sep + kSlotRecNo, Slot(left.data(), n - t) + kSlotRecNo, item - kSlotRecNo);
        EncodeLE16(left.data() + kPageCount, static_cast<uint16_t>(n - t));
        WriteAt(left_at, left.data());
        WriteAt(right_at, right.data());
        WriteAt(parent_at, parent.data());
      }
    }
    // The right page, already in memory with its new entries, becomes the parent for the next
    // level down.
    parent.swap(right);
    parent_at = right_at;
  }
}

}  // namespace qxntx
