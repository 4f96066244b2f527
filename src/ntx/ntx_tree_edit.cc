/*
 * Edits the NTX B-tree in place through the page cache, changing the shared header's root and free
 * list as pages are added or freed. Insertion recurses from the root to a leaf and, on the way
 * back up, places either the new entry or a promoted middle entry plus its new right page into
 * each page, splitting full pages. Removal first follows key-and-record-number order, then falls
 * back to scanning equal keys. After any child loses an entry, ChildShrank either rebalances it
 * (Clipper style) or frees it once empty. Recursion passes page offsets rather than PageRefs: a
 * page is released before descending and fetched again afterwards.
 */
#include "ntx/ntx_tree_edit.h"

#include <array>
#include <cstring>
#include <utility>

#include "dbf/errors.h"

namespace qxntx {

using PageRef = TQxNTXBuffers::PageRef;

namespace {

// Slot i's child; slot `count` is the terminal slot that carries only the rightmost child.
uint32_t ChildAt(const uint8_t* page, int i) { return SlotChild(PageSlot(page, i)); }

// A page's bytes as they were, for views of its entries while it is
// rewritten.
using PageBytes = std::array<uint8_t, kNtxPageSize>;
PageBytes CopyOf(const PageRef& page) {
  PageBytes bytes;
  std::memcpy(bytes.data(), page.data(), kNtxPageSize);
  return bytes;
}

}  // namespace

PageRef NtxTreeEdit::Fetch(uint32_t offset) { return cache_.GetNTXBuffer(stream_, offset, header_, file_name_); }

// Depth counts pages from the root, so a cycle of linked pages throws here instead of recursing
// without end.
void NtxTreeEdit::CheckDepth(int depth) const {
  if (depth > kMaxTreeDepth)
    throw qxdbf::EQxDBFCorruptFile("TQxNTXIndex: \"" + file_name_ + "\" links its pages in a cycle");
}

// ---- allocation ------------------------------------------------------------------

PageRef NtxTreeEdit::Allocate() {
  // The free list is threaded through the child field of each free page's slot 0, as Free writes
  // it. This check catches only a page that links to itself; longer cycles are not detected here.
  if (header_.free_list != 0) {
    PageRef page = Fetch(header_.free_list);
    const uint32_t next = ChildAt(page.data(), 0);
    if (next == header_.free_list)
      throw qxdbf::EQxDBFCorruptFile("TQxNTXIndex: \"" + file_name_ + "\" has a free list linking a page to itself");
    header_.free_list = next;
    // The slot table of a free page is not looked at by anyone: start it
    // afresh rather than trust it.
    InitEmptyPage(page.mutable_data(), header_);
    page.MarkDirty();
    return page;
  }
  // `file_length_` refers to the caller's length, so the growth of one page stays visible after
  // this editor is gone.
  const uint32_t offset = file_length_;
  PageRef page = cache_.NewPage(stream_, offset, header_, file_name_);
  file_length_ += kNtxPageSize;
  return page;
}

// The freed page becomes the new head of the list (last in, first out), and the old head is kept
// in its slot 0 child.
void NtxTreeEdit::Free(PageRef& page) {
  uint8_t* bytes = page.mutable_data();
  SetPageCount(bytes, 0);
  SetSlotChild(bytes, 0, header_.free_list);
  header_.free_list = page.offset();
  page.MarkDirty();
}

// ---- comparing ---------------------------------------------------------------------

int NtxTreeEdit::CompareEntry(const Target& t, const uint8_t* page, int i) const {
  // Keys decide first and record numbers break ties. For equal keys, a target with recno 7 against
  // a slot with recno 9 gives -1.
  const uint8_t* slot = PageSlot(page, i);
  const int c = compare_.Compare(t.key, SlotKey(slot), 0);
  if (c != 0) return c;
  const uint32_t recno = SlotRecNo(slot);
  return t.recno < recno ? -1 : t.recno > recno ? 1 : 0;
}

// Lower bound: count means "above every entry", which leads to the rightmost child. For entries
// 10, 20, 30, 40 and target 25: 10 < 25, then low=1, high=4; mid=2 (30) gives high=2; mid=1 (20)
// gives low=2; the result is 2.
int NtxTreeEdit::Position(const Target& t, const uint8_t* page) const {
  const int count = PageCount(page);
  if (count == 0 || CompareEntry(t, page, 0) <= 0) return 0;
  int low = 1, high = count;
  while (low < high) {
    const int mid = (low + high) / 2;
    if (CompareEntry(t, page, mid) > 0) low = mid + 1;
    else high = mid;
  }
  return low;
}

// Compares keys only, ignoring record numbers: in each page it finds the first key not below `k`,
// answers true on equality, otherwise goes down that child. Reaching a zero child means a leaf was
// passed.
bool NtxTreeEdit::Contains(std::string_view key) {
  const NtxKeyCompare::Prepared k = compare_.Prepare(key);
  uint32_t offset = header_.root;
  for (int depth = 0; offset != 0; ++depth) {
    CheckDepth(depth);
    PageRef page = Fetch(offset);
    const uint8_t* bytes = page.data();
    const int count = PageCount(bytes);
    int low = 0, high = count;
    while (low < high) {
      const int mid = (low + high) / 2;
      if (compare_.Compare(k, SlotKey(PageSlot(bytes, mid)), 0) > 0) low = mid + 1;
      else high = mid;
    }
    if (low < count && compare_.Compare(k, SlotKey(PageSlot(bytes, low)), 0) == 0) return true;
    offset = ChildAt(bytes, low);
  }
  return false;
}

// ---- insertion ---------------------------------------------------------------------

void NtxTreeEdit::Insert(std::string_view key, const uint8_t* stored, uint32_t recno) {
  const Target t{compare_.Prepare(key), recno};
  NtxItem item{0, recno, {}};
  std::memcpy(item.key.data(), stored, header_.key_size);
  uint32_t right = 0;
  // True when some page absorbed the entry. False means the root itself split, leaving `item` as
  // the middle entry (whose child is the old root) and `right` as the new right half.
  if (InsertInto(header_.root, t, item, right, 0)) return;
  // The root split: a new root holds the promoted entry.
  PageRef root = Allocate();
  // The terminal view carries only the rightmost child, so the new root has one entry with the old
  // root on its left and `right` on its right.
  WriteItems(root.mutable_data(), header_, {ViewOf(item), NtxSlotView{right, 0, nullptr}});
  root.MarkDirty();
  header_.root = root.offset();
}

bool NtxTreeEdit::InsertInto(uint32_t offset, const Target& t, NtxItem& item, uint32_t& right, int depth) {
  CheckDepth(depth);
  PageRef page = Fetch(offset);
  const int p = Position(t, page.data());
  // Inserts always land at a leaf. An inner page takes an entry only when a child split.
  const uint32_t child = ChildAt(page.data(), p);
  if (child != 0) {
    // Only the pages being changed stay pinned: a small page cache holds
    // a deep tree's path.
    page.Release();
    if (InsertInto(child, t, item, right, depth + 1)) return true;
    // Fetched again because the reference was released before the recursion.
    page = Fetch(offset);
  }
  // `item` is the new entry, or the middle entry of the child that split
  // with `right` its new right half.
  const int count = PageCount(page.data());
  // The page keeps at most max_items entries; splitting hands the middle entry back up through
  // `item` and `right`.
  if (count >= header_.max_items) {
    Split(page, p, item, right);
    return false;
  }
  InsertSlot(page.mutable_data(), header_, p, item);
  // A promoted item's child is the split child's own offset, so the new slot p keeps the left
  // half. The slot shifted to p + 1, which used to point at that child, now takes the new right
  // half.
  if (item.child != 0) SetSlotChild(page.mutable_data(), p + 1, right);
  right = 0;
  page.MarkDirty();
  return true;
}

void NtxTreeEdit::Split(PageRef& page, int p, NtxItem& item, uint32_t& right) {
  const PageBytes before = CopyOf(page);
  // The views include the terminal slot, so `items` holds count + 1 views before the insertion.
  NtxSlotViews items = ReadItems(before.data(), header_);
  items.insert(items.begin() + p, ViewOf(item));
  // Same fix-up as in InsertInto: the slot after the promoted entry gets the new right half.
  if (item.child != 0) items[static_cast<size_t>(p) + 1].child = right;
  // max items + 1 entries: half page stay, the next moves up, the rest
  // (half page again) go to the new page with the rightmost child.
  const size_t half = header_.half_page;
  // With half_page 2 and max_items 4, five entries e0 to e4 plus the terminal become: e0 and e1
  // with e2's child as the rightmost (left page), e2 moving up, and e3 and e4 with the old
  // terminal (new page).
  NtxSlotViews left(items.begin(), items.begin() + static_cast<long>(half));
  left.push_back(NtxSlotView{items[half].child, 0, nullptr});
  const NtxSlotViews upper(items.begin() + static_cast<long>(half) + 1, items.end());
  PageRef fresh = Allocate();
  WriteItems(page.mutable_data(), header_, left);
  WriteItems(fresh.mutable_data(), header_, upper);
  page.MarkDirty();
  fresh.MarkDirty();
  // The middle entry moves up (it may be the new entry itself).
  const NtxSlotView middle = items[half];
  // The views may point into `item.key`, so it is overwritten only after both pages are written.
  // When the middle entry is `item` itself, there is nothing to copy.
  if (middle.key != item.key.data()) std::memcpy(item.key.data(), middle.key, header_.key_size);
  item.recno = middle.recno;
  // The parent's new slot points at the old page (now the left half), and `right` at the fresh
  // one.
  item.child = page.offset();
  right = fresh.offset();
}

// ---- deletion ----------------------------------------------------------------------

bool NtxTreeEdit::Remove(std::string_view key, uint32_t recno, TDeleteKeyStyle style) {
  // Kept for the ChildShrank calls made during this removal.
  style_ = style;
  const Target t{compare_.Prepare(key), recno};
  // Down the path the key and record number lead to first; equal keys
  // another writer left out of record-number order are then searched one
  // by one.
  return RemoveFrom(header_.root, t, true, 0) || RemoveFrom(header_.root, t, false, 0);
}

bool NtxTreeEdit::RemoveFrom(uint32_t offset, const Target& t, bool ordered, int depth) {
  CheckDepth(depth);
  PageRef page = Fetch(offset);
  const int count = PageCount(page.data());
  if (ordered) {
    const int i = Position(t, page.data());
    if (i < count && CompareEntry(t, page.data(), i) == 0) {
      RemoveEntry(page, i, depth);
      return true;
    }
    // Not on this page, so the entry can only lie in child i. Each level that finds it calls
    // ChildShrank on the way back up.
    const uint32_t child = ChildAt(page.data(), i);
    page.Release();
    if (child == 0 || !RemoveFrom(child, t, true, depth + 1)) return false;
    ChildShrank(offset, i);
    return true;
  }
  for (int i = 0; i <= count; ++i) {
    // The step past the last entry counts as "key above", so the rightmost child is searched and
    // then the scan ends.
    const int c = i < count ? compare_.Compare(t.key, SlotKey(PageSlot(page.data(), i)), 0) : -1;
    if (c > 0) continue;
    // Child i may hold equal keys as well, so it is searched before entry i itself.
    const uint32_t child = ChildAt(page.data(), i);
    if (child != 0) {
      page.Release();
      if (RemoveFrom(child, t, false, depth + 1)) {
        ChildShrank(offset, i);
        return true;
      }
      page = Fetch(offset);
    }
    // c is 0 only for i < count, so the slot read here is always a real entry.
    if (c == 0 && SlotRecNo(PageSlot(page.data(), i)) == t.recno) {
      RemoveEntry(page, i, depth);
      return true;
    }
    // A key above the target ends the scan once the child to its left has been searched.
    if (c < 0) return false;
  }
  return false;
}

void NtxTreeEdit::RemoveEntry(PageRef& page, int i, int depth) {
  // The entry's left child holds every entry before it. A zero child means the entry sits in a
  // leaf and can be taken out directly.
  const uint32_t child = ChildAt(page.data(), i);
  if (child == 0) {
    RemoveSlot(page.mutable_data(), header_, i);
    page.MarkDirty();
    return;
  }
  // An inner entry: its predecessor takes its place.
  const uint32_t offset = page.offset();
  page.Release();
  const NtxItem last = RemoveLast(child, depth + 1);
  page = Fetch(offset);
  // Only the key and record number are replaced, so the slot keeps its child pointer. The
  // predecessor came out of child i, so that child is checked afterwards.
  SetSlotEntry(page.mutable_data(), header_, i, last.recno, last.key.data());
  page.MarkDirty();
  ChildShrank(page.offset(), i);
}

NtxItem NtxTreeEdit::RemoveLast(uint32_t offset, int depth) {
  CheckDepth(depth);
  PageRef page = Fetch(offset);
  const int count = PageCount(page.data());
  // The largest entry of a subtree lies down its rightmost children. Each level checks the child
  // it took from on the way back.
  const uint32_t rightmost = ChildAt(page.data(), count);
  if (rightmost != 0) {
    page.Release();
    NtxItem last = RemoveLast(rightmost, depth + 1);
    ChildShrank(offset, count);
    return last;
  }
  // A leaf on the path that has no entries has no last entry to give.
  if (count == 0)
    throw qxdbf::EQxDBFCorruptFile("TQxNTXIndex: \"" + file_name_ + "\" holds an empty page at " +
                                   std::to_string(offset) + " inside its tree");
  const uint8_t* slot = PageSlot(page.data(), count - 1);
  NtxItem last{SlotChild(slot), SlotRecNo(slot), {}};
  std::memcpy(last.key.data(), SlotKey(slot), header_.key_size);
  RemoveSlot(page.mutable_data(), header_, count - 1);
  // Its subtree (a page whose rightmost child was freed) stays reachable
  // as the rightmost child.
  if (last.child != 0) SetSlotChild(page.mutable_data(), count - 1, last.child);
  page.MarkDirty();
  // The returned entry must not carry a child into the slot it replaces.
  last.child = 0;
  return last;
}

void NtxTreeEdit::ChildShrank(uint32_t offset, int i) {
  // Only Clipper style keeps pages at half page or more. The other style only frees a child that
  // has become completely empty.
  if (style_ == dksClipper) {
    Rebalance(offset, i);
    return;
  }
  PageRef parent = Fetch(offset);
  const uint32_t child_offset = ChildAt(parent.data(), i);
  PageRef child = Fetch(child_offset);
  // For an empty page, slot 0 is the rightmost child. Only a page with no entries and no child is
  // freed.
  if (PageCount(child.data()) != 0 || ChildAt(child.data(), 0) != 0) return;
  Free(child);
  SetSlotChild(parent.mutable_data(), i, 0);
  parent.MarkDirty();
}

void NtxTreeEdit::Rebalance(uint32_t offset, int i) {
  PageRef parent = Fetch(offset);
  const int count = PageCount(parent.data());
  const uint32_t child_offset = ChildAt(parent.data(), i);
  // A zero child means the parent is a leaf, so there is nothing to rebalance.
  if (child_offset == 0) return;
  PageRef child = Fetch(child_offset);
  if (PageCount(child.data()) >= header_.half_page) return;
  // The left sibling is preferred, with separator i - 1. Only the first child turns to its right
  // sibling through separator i.
  const uint32_t left_offset = i > 0 ? ChildAt(parent.data(), i - 1) : 0;
  if (left_offset != 0) {
    PageRef left = Fetch(left_offset);
    MergeOrBorrow(parent, i - 1, left, child, true);
    return;
  }
  const uint32_t right_offset = i < count ? ChildAt(parent.data(), i + 1) : 0;
  if (right_offset == 0) return;
  PageRef right = Fetch(right_offset);
  MergeOrBorrow(parent, i, child, right, false);
}

void NtxTreeEdit::MergeOrBorrow(PageRef& parent, int sep, PageRef& left, PageRef& right, bool fill_right) {
  // The three pages are rewritten from views into copies of them.
  const PageBytes parent_bytes = CopyOf(parent), left_bytes = CopyOf(left), right_bytes = CopyOf(right);
  NtxSlotViews up = ReadItems(parent_bytes.data(), header_);
  NtxSlotViews seq = ReadItems(left_bytes.data(), header_);
  const NtxSlotViews right_items = ReadItems(right_bytes.data(), header_);
  // Each view list ends with a terminal slot, so the entry count is one less than its size.
  const int left_count = static_cast<int>(seq.size()) - 1;
  const int right_count = static_cast<int>(right_items.size()) - 1;
  // Left entries, the separator over the left's rightmost child, then the
  // right page's entries and rightmost child.
  NtxSlotView separator = up[static_cast<size_t>(sep)];
  separator.child = seq.back().child;
  seq.back() = separator;
  seq.insert(seq.end(), right_items.begin(), right_items.end());
  const int donor = fill_right ? left_count : right_count;
  const int half = header_.half_page;
  if (donor > half) {
    // Half of the donor's surplus moves over, rounded up. With half 2, five entries on the left
    // and one on the right: k = (5 - 2 + 1) / 2 = 2, so new_left = 3. The left page keeps three
    // entries, the fourth moves up, and the right page ends with three.
    const int k = (donor - half + 1) / 2;
    const size_t new_left = static_cast<size_t>(fill_right ? left_count - k : left_count + k);
    NtxSlotViews l(seq.begin(), seq.begin() + static_cast<long>(new_left));
    l.push_back(NtxSlotView{seq[new_left].child, 0, nullptr});
    const NtxSlotViews r(seq.begin() + static_cast<long>(new_left) + 1, seq.end());
    WriteItems(left.mutable_data(), header_, l);
    WriteItems(right.mutable_data(), header_, r);
    up[static_cast<size_t>(sep)] = seq[new_left];
    // The separator's left child is the left page, and the next slot still points at the right
    // page.
    up[static_cast<size_t>(sep)].child = left.offset();
    WriteItems(parent.mutable_data(), header_, up);
    left.MarkDirty();
    right.MarkDirty();
    parent.MarkDirty();
    return;
  }
  // The donor has at most half entries and the short page fewer than half, so the merged page
  // holds at most 2 × half entries.
  WriteItems(left.mutable_data(), header_, seq);
  left.MarkDirty();
  // The slot that pointed at the right page now points at the merged page, and the separator goes.
  up[static_cast<size_t>(sep) + 1].child = left.offset();
  up.erase(up.begin() + sep);
  Free(right);
  // A size of 1 leaves only the terminal slot. A parent below the root that is left this way is
  // written back and then rebalanced by its own parent's ChildShrank.
  if (up.size() == 1 && parent.offset() == header_.root) {
    // The root gave its last entry: the merged page is the root now.
    header_.root = left.offset();
    Free(parent);
    return;
  }
  WriteItems(parent.mutable_data(), header_, up);
  parent.MarkDirty();
}

}  // namespace qxntx
