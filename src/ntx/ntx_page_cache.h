// TQxNTXBuffers: the page cache of one NTX index.
//
// Pages are read in blocks of PagesPerBuffer consecutive pages, one read a
// block, and kept in a list sorted by block offset. A fetched page pins its
// block until its PageRef goes away, so a walk from the root to a leaf
// keeps every page of its path in memory; when the limit is reached the
// unpinned block used longest ago is re-targeted.
//
// Writers change pages in place and mark them dirty; dirty pages go back to
// the file at WriteDirty (the end of an update) or when their block is
// re-targeted, never dropped.
//
// Stamps: a counter rises on every fetch and is the fetched block's stamp.
// It is a signed 32-bit number; on reaching -2 it restarts at 6 and the
// stamps are renormalised so that the most recent blocks keep their order.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dbf/contract.h"
#include "dbf/proxy_stream.h"
#include "ntx/ntx_format.h"
#include "ntx/ntx_page_cipher.h"

namespace qxntx {

enum TQxLimitBuffersType : uint8_t { lbtAuto, lbtLimited, lbtUnlimited };

constexpr int32_t kDefaultPagesPerBuffer = 4;
constexpr int32_t kMaxPagesPerBuffer = 510;

class TQxNTXBuffers {
 public:
  struct Block {
    uint32_t offset = 0;              // file offset of its first page
    int32_t pins = 0;                 // fetched pages not yet released
    int32_t stamp = 0;                // counter value of its last fetch
    int32_t bytes = 0;                // bytes the read obtained
    std::vector<uint8_t> data;        // PagesPerBuffer pages
    std::vector<uint8_t> validated;   // per page: checked since the read
    std::vector<uint8_t> dirty;       // per page: changed since the read
    bool any_dirty = false;
  };

  // A pinned page; releases its block when destroyed.
  class PageRef {
   public:
    PageRef() = default;
    PageRef(Block* block, const uint8_t* page) : block_(block), page_(page) {}
    PageRef(PageRef&& other) noexcept : block_(other.block_), page_(other.page_) { other.block_ = nullptr; }
    PageRef& operator=(PageRef&& other) noexcept;
    ~PageRef() { Release(); }
    const uint8_t* data() const { return page_; }
    // The page for changing; the change must be followed by MarkDirty.
    uint8_t* mutable_data() const { return const_cast<uint8_t*>(page_); }
    uint32_t offset() const;
    void MarkDirty();
    bool valid() const { return block_ != nullptr; }
    void Release();

   private:
    Block* block_ = nullptr;
    const uint8_t* page_ = nullptr;
  };

  TQxNTXBuffers() = default;

  // The table cipher pages go through between this cache and the file.
  void SetCipher(const NtxPageCipher& cipher) { cipher_ = cipher; }

  // Settings; changing them empties the cache. `limit` 0 with lbtUnlimited.
  void Configure(TQxLimitBuffersType type, int32_t limit, int32_t pages_per_buffer);
  TQxLimitBuffersType LimitType() const { return type_; }
  int32_t Limit() const { return limit_; }
  int32_t PagesPerBuffer() const { return pages_per_buffer_; }
  int32_t BlockCount() const { return static_cast<int32_t>(blocks_.size()); }

  // Forgets every block, dirty pages included (WriteDirty first to keep
  // them). REQUIRES: no page is pinned.
  void Clear() {
    QX_REQUIRE(std::none_of(blocks_.begin(), blocks_.end(), [](const auto& b) { return b->pins > 0; }));
    blocks_.clear();
    ++generation_;
  }
  // Writes every dirty page to `stream`, runs of neighbouring pages in one
  // write. The space of pages past the end of the file is taken first
  // (ReserveDirty), so a full disk fails the write-back before any page is
  // written: a parent never reaches the file without the new page it links.
  // Raises EQxDBFIoError with the system's text when a write fails.
  // `known_size` as in PlatformFile::Reserve.
  void WriteDirty(qxdbf::TProxyStream& stream, const std::string& file_name, int64_t known_size = -1);
  bool AnyDirty() const;
  // Changes with every Clear and Configure: a remembered path of page
  // offsets is only trusted while it stays the same.
  uint64_t Generation() const { return generation_; }

  // The page at `offset` of `stream`, pinned and checked against `header`.
  // Raises EQxDBFCorruptFile (naming `file_name`) for an offset that is 0,
  // not a multiple of 1024 or past the end of the file, or a damaged page;
  // "TQxNTXBuffers.GetNTXBuffer: There is no enough free NTX page buffers!
  // Increase LimitPages property." when every block is pinned at the limit.
  PageRef GetNTXBuffer(qxdbf::TProxyStream& stream, uint32_t offset, const NtxHeader& header,
                       const std::string& file_name);
  // A page past the end of the file, made empty in the cache and marked
  // dirty: it reaches the file with the next write-back.
  PageRef NewPage(qxdbf::TProxyStream& stream, uint32_t offset, const NtxHeader& header,
                  const std::string& file_name);

  int32_t Counter() const { return counter_; }
  // For tests of the wrap-around: sets the counter.
  void SetCounter(int32_t value) { counter_ = value; }

 private:
  int32_t NextStamp();
  Block* FindOrLoad(qxdbf::TProxyStream& stream, uint32_t block_offset, const std::string& file_name);
  Block* ChooseVictim();
  void Load(qxdbf::TProxyStream& stream, Block& block, uint32_t block_offset, const std::string& file_name);
  // Takes the disk space every dirty page needs; raises EQxDBFIoError with
  // the system's text ("No space left on device") when it cannot.
  void ReserveDirty(qxdbf::TProxyStream& stream, const std::string& file_name, int64_t known_size = -1) const;
  void WriteBlock(qxdbf::TProxyStream& stream, Block& block, const std::string& file_name);

  TQxLimitBuffersType type_ = lbtUnlimited;
  int32_t limit_ = 0;
  int32_t pages_per_buffer_ = kDefaultPagesPerBuffer;
  int32_t counter_ = 0;
  uint64_t generation_ = 0;
  std::vector<std::unique_ptr<Block>> blocks_;  // sorted by offset
  NtxPageCipher cipher_;                        // pages are held plain here
  std::vector<uint8_t> write_copy_;             // a run of pages enciphered for a write
};

}  // namespace qxntx
