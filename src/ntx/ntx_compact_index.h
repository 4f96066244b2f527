// TQxNTXCompactIndex: writes an NTX tree bottom-up from entries that
// arrive in index order, each page written once, full, in one sequential
// pass.
//
// One page is being filled per level. An entry that finds its level's page
// full closes that page (the entry's child becomes the page's rightmost
// child), the written page becomes the entry's child, and the entry moves
// up a level as the separator. Finishing writes every level's open page
// from the bottom up, each taking the page written just before it as its
// rightmost child; the last one is the root. Only the right edge can then
// hold pages below half page: walking down the rightmost children, each
// such page takes entries from its left sibling (always full) through the
// parent's last separator.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dbf/platform_file.h"
#include "ntx/ntx_format.h"
#include "ntx/ntx_page_cipher.h"

namespace qxntx {

class TQxNTXCompactIndex {
 public:
  // Writes into `file` (open for reading and writing, named `name` in
  // messages); `pages_per_buffer` pages are gathered per write, each page
  // enciphered by `cipher` on its way.
  TQxNTXCompactIndex(qxdbf::PlatformFile& file, const std::string& name, const NtxHeader& header,
                     int32_t pages_per_buffer, NtxPageCipher cipher = NtxPageCipher());

  // Writes the header (root 1024, no free pages) and starts an empty leaf.
  void CreateEmptyIndex();
  // The next entry in index order; `key` is the stored key (key size bytes).
  void Add(uint32_t recno, const uint8_t* key);
  // Writes the open pages, the header with the root, and mends the right
  // edge. Raises EQxDBFIoError when a write fails.
  void Finish();

  int64_t Entries() const { return entries_; }
  const NtxHeader& Header() const { return header_; }

 private:
  uint8_t* Slot(uint8_t* page, int i) const;
  void AddAt(size_t level, uint32_t child, uint32_t recno, const uint8_t* key);
  // Queues `page` at the next offset; answers the offset.
  uint32_t WritePage(const uint8_t* page);
  void FlushPages();
  void ReadAt(uint32_t offset, uint8_t* page);
  void WriteAt(uint32_t offset, const uint8_t* page);
  void FixRightEdge();
  void WriteHeader();

  qxdbf::PlatformFile& file_;
  const std::string& name_;
  NtxHeader header_;
  int32_t pages_per_buffer_;
  NtxPageCipher cipher_;  // the table's cipher over every page but the header
  std::vector<std::vector<uint8_t>> levels_;  // the page being filled at each level
  std::vector<uint8_t> pending_;              // pages gathered for one write
  uint32_t pending_offset_ = 0;               // file offset of pending_'s first page
  uint32_t next_offset_ = 0;                  // where the next page goes
  int64_t entries_ = 0;
};

}  // namespace qxntx
