/*
 * Spreads items over partitions, each a binary search tree whose insertion a subclass supplies. An
 * item's partition comes from the rank of its first key byte, or from the top bits of its sort
 * number. Sort orders the trees by their smallest item and checks whether their ranges overlap. If
 * none do, iteration walks the trees one after another in order, using a stack cursor. Otherwise a
 * heap of cursors, one per tree, merges them. Roots live in a vector for up to 65536 partitions
 * and in a map beyond that.
 */
#include "ntx/ntx_sort_tree.h"

#include <algorithm>

#include "dbf/errors.h"

namespace qxntx {

TQxBinaryTreeSorterAbstract::TQxBinaryTreeSorterAbstract(const TQxSorterSettings& settings)
    : TQxInnerSorter(settings) {
  if (settings_.hash_type != httsDefault) {
    // The number of hash bits is the hash type's enum value less one. For example, a value of 9
    // gives 8 bits and 256 partitions. At 32 bits the shift would overflow, so `partitions_` is
    // set to 0 instead.
    hash_bits_ = static_cast<int>(settings_.hash_type) - 1;
    if (settings_.max_bits < hash_bits_ || settings_.max_bits > 32)
      throw qxdbf::EQxDBFBadArgument(
          "TQxSorterAbstract.Create: MaxBitsInHashCode must be greater then number of bits used for HashTableSize!");
    partitions_ = hash_bits_ >= 32 ? 0 : (1u << hash_bits_);
  }
  // With no count, or more than 65536 partitions, `roots_` stays empty and RootOf creates roots on
  // demand in `big_roots_`.
  if (partitions_ != 0 && partitions_ <= 65536) roots_.assign(partitions_, -1);
}

// Outside the default, `sort_number` must fit in `max_bits` bits, and its top `hash_bits_` bits
// select the partition. For example, with 16 bits, 4 hash bits and 0xABCD, the partition is 0xA.
uint32_t TQxBinaryTreeSorterAbstract::Hash(uint32_t sort_number, const uint8_t* key) const {
  if (settings_.hash_type == httsDefault) return settings_.order.Rank(key[0]);
  const int bits = settings_.max_bits;
  if (bits < 32 && sort_number >= (1u << bits))
    throw qxdbf::EQxDBFError("TQxSorterAbstract.Hash: Hash value (" + std::to_string(sort_number) +
                             ") must be less than " + std::to_string(1ull << bits));
  if (hash_bits_ == 0) return 0;
  const uint64_t value = sort_number;
  return static_cast<uint32_t>((value >> (bits - hash_bits_)) & ((1ull << hash_bits_) - 1));
}

int32_t& TQxBinaryTreeSorterAbstract::RootOf(uint32_t partition) {
  if (!roots_.empty()) return roots_[partition];
  return big_roots_.try_emplace(partition, -1).first->second;
}

// Equal keys are ordered by record number, so only an exact duplicate under unique compares equal
// (0), and the tree refuses it.
int TQxBinaryTreeSorterAbstract::Direction(int32_t new_node, int32_t node) const {
  const int c = settings_.order.CompareKeys(KeyOf(Item(new_node)), KeyOf(Item(node)));
  if (c != 0) return c;
  if (settings_.unique) return 0;
  return RecNoOf(Item(new_node)) < RecNoOf(Item(node)) ? -1 : 1;
}

// The node index is the stored item's index, and the link arrays grow to cover it. A node the tree
// refuses stays stored but unlinked, and it is not counted.
bool TQxBinaryTreeSorterAbstract::Add(uint32_t sort_number, uint32_t recno, const uint8_t* key) {
  const int32_t node = static_cast<int32_t>(Store(sort_number, recno, key));
  if (left_.size() <= static_cast<size_t>(node)) {
    left_.resize(static_cast<size_t>(node) + 1);
    right_.resize(static_cast<size_t>(node) + 1);
  }
  left_[static_cast<size_t>(node)] = right_[static_cast<size_t>(node)] = -1;
  ResetNode(node);
  if (InsertInTree(RootOf(Hash(sort_number, key)), node)) ++count_;
  return true;
}

void TQxBinaryTreeSorterAbstract::Clear() {
  TQxInnerSorter::Clear();
  std::fill(roots_.begin(), roots_.end(), -1);
  big_roots_.clear();
  ordered_.clear();
  cursors_.clear();
  heap_.clear();
  merging_ = false;
  current_ = -1;
}

int32_t TQxBinaryTreeSorterAbstract::MinOf(int32_t node) const {
  while (left_[static_cast<size_t>(node)] >= 0) node = left_[static_cast<size_t>(node)];
  return node;
}

int32_t TQxBinaryTreeSorterAbstract::MaxOf(int32_t node) const {
  while (right_[static_cast<size_t>(node)] >= 0) node = right_[static_cast<size_t>(node)];
  return node;
}

void TQxBinaryTreeSorterAbstract::Sort() {
  ordered_.clear();
  for (int32_t root : roots_)
    if (root >= 0) ordered_.push_back(root);
  for (const auto& [partition, root] : big_roots_)
    if (root >= 0) ordered_.push_back(root);
  // Trees are ordered by their leftmost (smallest) items. Merging is needed as soon as one tree's
  // largest item is not before the next tree's smallest.
  std::sort(ordered_.begin(), ordered_.end(), [&](int32_t a, int32_t b) { return Before(MinOf(a), MinOf(b)); });
  merging_ = false;
  for (size_t i = 1; i < ordered_.size(); ++i)
    if (!Before(MaxOf(ordered_[i - 1]), MinOf(ordered_[i]))) merging_ = true;
}

void TQxBinaryTreeSorterAbstract::DescendLeft(Cursor& c, int32_t node) const {
  for (; node >= 0; node = left_[static_cast<size_t>(node)]) c.stack.push_back(node);
}

bool TQxBinaryTreeSorterAbstract::Start(Cursor& c, int32_t root) const {
  c.stack.clear();
  DescendLeft(c, root);
  return !c.stack.empty();
}

// Pops the current node and pushes the left spine of its right subtree. This yields the in-order
// successor; the cursor is done when the stack is empty.
bool TQxBinaryTreeSorterAbstract::Advance(Cursor& c) const {
  const int32_t node = c.stack.back();
  c.stack.pop_back();
  DescendLeft(c, right_[static_cast<size_t>(node)]);
  return !c.stack.empty();
}

// The comparator is reversed so that the heap's front is the cursor with the smallest current
// item.
void TQxBinaryTreeSorterAbstract::PushHeap(size_t cursor) {
  heap_.push_back(cursor);
  std::push_heap(heap_.begin(), heap_.end(),
                 [&](size_t a, size_t b) { return Before(cursors_[b].Current(), cursors_[a].Current()); });
}

size_t TQxBinaryTreeSorterAbstract::PopHeap() {
  std::pop_heap(heap_.begin(), heap_.end(),
                [&](size_t a, size_t b) { return Before(cursors_[b].Current(), cursors_[a].Current()); });
  const size_t top = heap_.back();
  heap_.pop_back();
  return top;
}

// Returns true when there is no item, otherwise false with `current_` set.
bool TQxBinaryTreeSorterAbstract::FirstSortItem() {
  current_ = -1;
  if (ordered_.empty()) return true;
  if (!merging_) {
    cursors_.assign(1, Cursor{});
    part_ = 0;
    if (!Start(cursors_[0], ordered_[0]))
      throw qxdbf::EQxDBFError(
          "TQxBinaryTreeSorter.FirstSortItem: There is a root in hash table, but there aren't items in binary tree!");
    current_ = cursors_[0].Current();
    return false;
  }
  cursors_.assign(ordered_.size(), Cursor{});
  heap_.clear();
  for (size_t i = 0; i < ordered_.size(); ++i)
    if (Start(cursors_[i], ordered_[i])) PushHeap(i);
  return NextSortItem();
}

bool TQxBinaryTreeSorterAbstract::NextSortItem() {
  if (merging_) {
    // A delivered item is still at the heap front, so it is popped, and its cursor is advanced and
    // pushed back unless exhausted. Coming from FirstSortItem, `current_` is -1 and nothing is
    // popped.
    if (current_ >= 0) {
      const size_t top = PopHeap();
      if (Advance(cursors_[top])) PushHeap(top);
    }
    if (heap_.empty()) return true;
    current_ = cursors_[heap_.front()].Current();
    return false;
  }
  if (cursors_.empty()) return true;
  if (Advance(cursors_[0])) {
    current_ = cursors_[0].Current();
    return false;
  }
  // When one tree runs out, the walk moves to the next tree in Sort's order.
  if (++part_ >= ordered_.size()) return true;
  if (!Start(cursors_[0], ordered_[part_]))
    throw qxdbf::EQxDBFError(
        "TQxBinaryTreeSorter.NextSortItem: There is a root in hash table, but there aren't items in binary tree!");
  current_ = cursors_[0].Current();
  return false;
}

}  // namespace qxntx
