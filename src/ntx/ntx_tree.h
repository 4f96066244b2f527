// Walking the B-tree of an NTX file: a path of pinned pages from the root
// to one entry, and the steps between entries in key order.
//
// A path is a stack of frames, the root first. In the last frame `index`
// is the current entry; in every frame above it `index` is the child the
// walk went down (child i lies left of entry i; child `count` is the
// rightmost). Every descent is bounded by kMaxTreeDepth, so pages linked
// in a cycle give an exception instead of an endless walk.
//
// Step results: 0 on an entry; 1 nothing before; 2 nothing after; 3 an
// empty page below the root.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "dbf/proxy_stream.h"
#include "ntx/ntx_format.h"
#include "ntx/ntx_page_cache.h"

namespace qxntx {

constexpr int kOnEntry = 0;
constexpr int kNothingBefore = 1;
constexpr int kNothingAfter = 2;
constexpr int kEmptyPage = 3;

class NtxTree {
 public:
  struct Frame {
    TQxNTXBuffers::PageRef page;
    uint32_t offset = 0;
    int index = 0;
    int count = 0;
  };
  using Path = std::vector<Frame>;
  // Whether a slot's entry is at or after the sought position.
  using AtOrAfter = std::function<bool(const uint8_t* slot)>;

  NtxTree(qxdbf::TProxyStream& stream, TQxNTXBuffers& cache, const NtxHeader& header, const std::string& file_name)
      : stream_(stream), cache_(cache), header_(header), file_name_(file_name) {}

  int First(Path& path);
  int Last(Path& path);
  int Next(Path& path);
  int Prior(Path& path);
  // The first entry for which `at_or_after` holds (it must hold for every
  // entry after one it holds for); kNothingAfter when there is none.
  int LowerBound(Path& path, const AtOrAfter& at_or_after);

  // The current entry's slot. REQUIRES: the last step answered kOnEntry.
  static const uint8_t* Current(const Path& path);

  // A path as page offsets and indexes, to take up again later while the
  // tree is known not to have changed.
  using Trail = std::vector<std::pair<uint32_t, int>>;
  static Trail Save(const Path& path);
  // Rebuilds a saved path; false when a page no longer fits it.
  bool Restore(Path& path, const Trail& trail);

 private:
  void Push(Path& path, uint32_t offset, int index);
  uint32_t ChildOf(const Frame& frame, int i) const;
  // Down the leftmost (rightmost) children from the child `i` of the last frame.
  int DescendLeft(Path& path, uint32_t child);
  int DescendRight(Path& path, uint32_t child);

  qxdbf::TProxyStream& stream_;
  TQxNTXBuffers& cache_;
  const NtxHeader& header_;
  const std::string& file_name_;
};

}  // namespace qxntx
