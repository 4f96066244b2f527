// The tree sorters' common part: items go into hash partitions, each
// partition a binary search tree of item indexes (the subclass chooses
// how it balances). Iteration takes the partitions in key order and walks
// each tree in order.
//
// Partitions: by the first key byte's rank (httsDefault: 256), or by the
// top bits of the low MaxBitsInHashCode bits of the sort number (httsN: N
// partitions). Partitions are put in order by comparing their smallest
// items; when two partitions' keys interleave (a sort number that does not
// follow the key order, a caller's comparison) iteration merges the
// partitions instead, so the order is right whatever the setting.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "ntx/ntx_sorter.h"

namespace qxntx {

class TQxBinaryTreeSorterAbstract : public TQxInnerSorter {
 public:
  // Raises "TQxSorterAbstract.Create: MaxBitsInHashCode must be greater
  // then number of bits used for HashTableSize!" when the partitions need
  // more bits than the hash code has.
  explicit TQxBinaryTreeSorterAbstract(const TQxSorterSettings& settings);
  bool Add(uint32_t sort_number, uint32_t recno, const uint8_t* key) override;
  void Sort() override;
  void Clear() override;
  bool FirstSortItem() override;
  bool NextSortItem() override;
  uint32_t CurrentRecNo() const override { return RecNoOf(Item(current_)); }
  const uint8_t* CurrentKey() const override { return KeyOf(Item(current_)); }

  // The partition of an item. Raises "TQxSorterAbstract.Hash: Hash value
  // (<value>) must be less than <limit>" for a sort number outside the
  // MaxBitsInHashCode range.
  uint32_t Hash(uint32_t sort_number, const uint8_t* key) const;

 protected:
  // Puts item `node` into the tree at `root` (-1 when empty); false when an
  // item with an equal key is there and the sorter is unique (the node is
  // then not linked).
  virtual bool InsertInTree(int32_t& root, int32_t node) = 0;
  // Readies the subclass's per-node data of a new node.
  virtual void ResetNode(int32_t node) { (void)node; }
  // For the subclasses: the child links of every node.
  std::vector<int32_t> left_, right_;
  // Where a new key goes below `node`: <0 left, >0 right, 0 an equal key
  // under the unique rule.
  int Direction(int32_t new_node, int32_t node) const;

 private:
  // An in-order walk of one tree with an explicit stack.
  struct Cursor {
    std::vector<int32_t> stack;
    int32_t Current() const { return stack.back(); }
  };
  void DescendLeft(Cursor& c, int32_t node) const;
  bool Start(Cursor& c, int32_t root) const;
  bool Advance(Cursor& c) const;
  int32_t& RootOf(uint32_t partition);
  int32_t MinOf(int32_t root) const;
  int32_t MaxOf(int32_t root) const;
  bool Before(int32_t a, int32_t b) const { return CompareItems(a, b) < 0; }
  void PushHeap(size_t cursor);
  size_t PopHeap();

  uint32_t partitions_ = 256;
  int hash_bits_ = 0;                             // bits of the partition number (httsN)
  std::vector<int32_t> roots_;                    // up to 65536 partitions
  std::unordered_map<uint32_t, int32_t> big_roots_;  // more partitions than that
  std::vector<int32_t> ordered_;                  // roots of the used partitions, in key order
  bool merging_ = false;                          // partitions interleave
  std::vector<Cursor> cursors_;
  std::vector<size_t> heap_;                      // merging: cursors by current item
  size_t part_ = 0;                               // not merging: the partition walked
  int32_t current_ = -1;
};

}  // namespace qxntx
