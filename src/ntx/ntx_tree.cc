/*
 * Walks the pages of an NTX B-tree through a path of frames, from the root down to the current
 * entry. Each frame holds a page read through the cache, its offset, its entry count and a slot
 * index. First, Last, Next, Prior and LowerBound move the path and answer one of the step codes.
 * Save reduces a path to (offset, index) pairs, and Restore re-reads those pages.
 */
#include "ntx/ntx_tree.h"

#include "dbf/contract.h"
#include "dbf/errors.h"

namespace qxntx {

void NtxTree::Push(Path& path, uint32_t offset, int index) {
  // A page linking back to an ancestor would push frames without end. Past kMaxTreeDepth levels,
  // the file is reported corrupt instead.
  if (static_cast<int>(path.size()) >= kMaxTreeDepth)
    throw qxdbf::EQxDBFCorruptFile("TQxNTXIndex: \"" + file_name_ + "\" links its pages in a cycle (deeper than " +
                                   std::to_string(kMaxTreeDepth) + " levels)");
  Frame frame;
  frame.page = cache_.GetNTXBuffer(stream_, offset, header_, file_name_);
  frame.offset = offset;
  frame.count = PageCount(frame.page.data());
  // An index of -1 means the slot past the last entry; that slot's child is the rightmost subtree.
  frame.index = index < 0 ? frame.count : index;
  path.push_back(std::move(frame));
}

uint32_t NtxTree::ChildOf(const Frame& frame, int i) const { return SlotChild(PageSlot(frame.page.data(), i)); }

const uint8_t* NtxTree::Current(const Path& path) {
  QX_REQUIRE(!path.empty() && 0 <= path.back().index && path.back().index < path.back().count);
  const Frame& f = path.back();
  return PageSlot(f.page.data(), f.index);
}

NtxTree::Trail NtxTree::Save(const Path& path) {
  Trail trail;
  for (const Frame& f : path) trail.emplace_back(f.offset, f.index);
  return trail;
}

bool NtxTree::Restore(Path& path, const Trail& trail) {
  path.clear();
  for (const auto& [offset, index] : trail) {
    Push(path, offset, index);
    // An index above the re-read page's count means the page no longer fits the trail, so
    // restoring fails.
    if (index > path.back().count) return false;
  }
  return !path.empty() && path.back().index < path.back().count;
}

int NtxTree::DescendLeft(Path& path, uint32_t child) {
  while (child != 0) {
    Push(path, child, 0);
    child = ChildOf(path.back(), 0);
  }
  return path.back().count == 0 ? kEmptyPage : kOnEntry;
}

int NtxTree::DescendRight(Path& path, uint32_t child) {
  while (child != 0) {
    Push(path, child, -1);
    child = ChildOf(path.back(), path.back().count);
  }
  if (path.back().count == 0) return kEmptyPage;
  path.back().index = path.back().count - 1;
  return kOnEntry;
}

int NtxTree::First(Path& path) {
  path.clear();
  Push(path, header_.root, 0);
  if (path.back().count == 0) return kNothingAfter;
  return DescendLeft(path, ChildOf(path.back(), 0));
}

int NtxTree::Last(Path& path) {
  path.clear();
  Push(path, header_.root, -1);
  if (path.back().count == 0) return kNothingBefore;
  const int code = DescendRight(path, ChildOf(path.back(), path.back().count));
  if (path.size() == 1) path.back().index = path.back().count - 1;
  return code;
}

int NtxTree::Next(Path& path) {
  Frame& top = path.back();
  // The subtree after entry i hangs from slot i+1. The index is raised before descending, so
  // popping back up later lands on the entry that follows that subtree.
  const uint32_t right = ChildOf(top, top.index + 1);
  ++top.index;
  if (right != 0) return DescendLeft(path, right);
  if (top.index < top.count) return kOnEntry;
  // Up to the first ancestor whose child we came from has an entry after it.
  while (path.size() > 1) {
    path.pop_back();
    if (path.back().index < path.back().count) return kOnEntry;
  }
  // When the root is reached with nothing left, it sits at its end slot. A Prior from there
  // descends the rightmost subtree and finds the last entry.
  path.back().index = path.back().count;
  return kNothingAfter;
}

int NtxTree::Prior(Path& path) {
  Frame& top = path.back();
  // The subtree before entry i hangs from slot i. Its index stays at i, so after that subtree is
  // exhausted the parent steps back to entry i-1.
  const uint32_t left = ChildOf(top, top.index);
  if (left != 0) return DescendRight(path, left);
  if (top.index > 0) {
    --top.index;
    return kOnEntry;
  }
  while (path.size() > 1) {
    path.pop_back();
    if (path.back().index > 0) {
      --path.back().index;
      return kOnEntry;
    }
  }
  return kNothingBefore;
}

int NtxTree::LowerBound(Path& path, const AtOrAfter& at_or_after) {
  path.clear();
  uint32_t offset = header_.root;
  for (;;) {
    Push(path, offset, 0);
    Frame& f = path.back();
    // Entries ascend within a page: binary search for the first that holds.
    int lo = 0, hi = f.count;
    while (lo < hi) {
      const int mid = (lo + hi) / 2;
      if (at_or_after(PageSlot(f.page.data(), mid))) hi = mid;
      else lo = mid + 1;
    }
    f.index = lo;
    // Keys that hold may also lie in the subtree before the found slot, so the search descends
    // there.
    offset = ChildOf(f, lo);
    if (offset == 0) break;
  }
  // In a leaf: the entry found, or else the separator above it.
  while (path.back().index >= path.back().count) {
    if (path.size() == 1) return kNothingAfter;
    path.pop_back();
  }
  return kOnEntry;
}

}  // namespace qxntx
