// Changes to the B-tree of an NTX file: page allocation and the free list,
// insertion with splits, and the two deletion styles.
//
// Pages are changed in the index's page cache and marked dirty; the index
// writes them back (and the header's root and free list) when its update
// ends. Entries ascend by key and, among equal keys, by record number.
//
// Insertion goes down to a leaf; a full page splits into two pages of
// half page entries each and its middle entry moves up, so the tree only
// ever grows at the root:
//
//        [ M ]                    a full root splits: a new root holds
//       /     \                   the middle entry M
//   [a b c]  [n o p]
//
// Deletion of an entry in an inner page takes its predecessor (the last
// entry of the rightmost leaf below it) in its place. The Clipper style
// then keeps every page but the root at half page entries or more, by
// borrowing through the parent from a sibling or merging with it; the
// other style only frees pages left empty.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "dbf/proxy_stream.h"
#include "ntx/ntx_format.h"
#include "ntx/ntx_key_compare.h"
#include "ntx/ntx_page_cache.h"
#include "ntx/ntx_page_edit.h"

namespace qxntx {

enum TDeleteKeyStyle : uint8_t { dksClipper, dksRuduruDevidor };

class NtxTreeEdit {
 public:
  // `file_length` is where the next new page goes; it grows with every
  // page added at the end.
  NtxTreeEdit(qxdbf::TProxyStream& stream, TQxNTXBuffers& cache, NtxHeader& header, const std::string& file_name,
              const NtxKeyCompare& compare, uint32_t& file_length)
      : stream_(stream), cache_(cache), header_(header), file_name_(file_name), compare_(compare),
        file_length_(file_length) {}

  // Whether an entry with a key equal to `key` (callers' code page, key
  // size) exists.
  bool Contains(std::string_view key);
  // Inserts the entry; `key` in the callers' code page for comparing,
  // `stored` the bytes written (both the key size).
  void Insert(std::string_view key, const uint8_t* stored, uint32_t recno);
  // Removes the entry; false when there is none.
  bool Remove(std::string_view key, uint32_t recno, TDeleteKeyStyle style);

  // A page for new entries: the head of the free list, else a new page at
  // the end of the file. Empty and dirty.
  TQxNTXBuffers::PageRef Allocate();
  void Free(TQxNTXBuffers::PageRef& page);

 private:
  struct Target {
    NtxKeyCompare::Prepared key;
    uint32_t recno;
  };
  TQxNTXBuffers::PageRef Fetch(uint32_t offset);
  // Entry i of `page` against the target: <0 target below, 0 same entry.
  int CompareEntry(const Target& t, const uint8_t* page, int i) const;
  // First entry of the page not below the target.
  int Position(const Target& t, const uint8_t* page) const;
  bool InsertInto(uint32_t offset, const Target& t, NtxItem& item, uint32_t& right, int depth);
  void Split(TQxNTXBuffers::PageRef& page, int p, NtxItem& item, uint32_t& right);

  bool RemoveFrom(uint32_t offset, const Target& t, bool ordered, int depth);
  void RemoveEntry(TQxNTXBuffers::PageRef& page, int i, int depth);
  NtxItem RemoveLast(uint32_t offset, int depth);
  // After child i of the page at `offset` lost an entry.
  void ChildShrank(uint32_t offset, int i);
  void Rebalance(uint32_t offset, int i);
  void MergeOrBorrow(TQxNTXBuffers::PageRef& parent, int sep, TQxNTXBuffers::PageRef& left,
                     TQxNTXBuffers::PageRef& right, bool fill_right);
  void CheckDepth(int depth) const;

  qxdbf::TProxyStream& stream_;
  TQxNTXBuffers& cache_;
  NtxHeader& header_;
  const std::string& file_name_;
  const NtxKeyCompare& compare_;
  uint32_t& file_length_;
  TDeleteKeyStyle style_ = dksClipper;
};

}  // namespace qxntx
