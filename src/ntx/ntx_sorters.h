// The in-memory members of the sorter family (see ntx_sorter.h); each is
// built in a file of its own. The file-backed ones are in ntx_sort_merge.h,
// and ntx_sorter_factory.h makes a sorter of any class.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "ntx/ntx_sort_tree.h"
#include "ntx/ntx_sorter.h"

namespace qxntx {

// Items in arrival order, then a quicksort of their order: the middle
// element as pivot, cursors moving in from both ends. Keeps every item, so
// it cannot serve a unique index.
//
// The order array holds eight key bytes at a time as a number beside each
// item, so that comparisons stay in the array: sorted by the first eight
// bytes, every group of equal numbers takes the next eight and is sorted
// again, and the last group level is ordered by record number.
//
// When the items came in ascending record number (as a build reads the
// table) and no caller's comparison is set, the first level is a stable
// radix sort of the numbers instead: equal numbers keep their record
// order, which is the order the quicksort would give them.
class TQxQuickSorter : public TQxInnerSorter {
 public:
  // Raises "TQxQuickSorter.Create: TQxQuickSorter not support Unique
  // feature!" with the unique flag.
  explicit TQxQuickSorter(const TQxSorterSettings& settings);
  bool Add(uint32_t sort_number, uint32_t recno, const uint8_t* key) override;
  void Sort() override;
  void Clear() override;
  bool FirstSortItem() override;
  bool NextSortItem() override;
  uint32_t CurrentRecNo() const override { return order_[static_cast<size_t>(pos_)].recno; }
  const uint8_t* CurrentKey() const override { return KeyOf(Item(order_[static_cast<size_t>(pos_)].item)); }

 private:
  // An entry of the order array carries the key's first bytes as a number
  // and the record number, so that most comparisons never touch the items.
  struct Entry {
    uint64_t prefix;
    uint32_t recno;
    int32_t item;
  };
  // `last`: the numbers hold the last key bytes; equal ones then compare
  // by the whole key under a caller's comparison, and by record number.
  int Compare(const Entry& a, const Entry& b, bool last) const;
  void QuickSort(int64_t low, int64_t high, bool last);
  // Orders every entry by its number, equal numbers in their present order.
  void RadixSort();
  // Sorts entries low..high, which share their first `depth` key bytes.
  void SortLevel(int64_t low, int64_t high, int depth);

  std::vector<Entry> order_;
  bool in_recno_order_ = true;  // each item added after a lower record number
  int64_t pos_ = 0;
};

// Each partition an unbalanced binary search tree: quick on keys that
// arrive in random order, slow on keys already in order.
class TQxBinaryTreeSorter : public TQxBinaryTreeSorterAbstract {
 public:
  explicit TQxBinaryTreeSorter(const TQxSorterSettings& settings) : TQxBinaryTreeSorterAbstract(settings) {}

 protected:
  bool InsertInTree(int32_t& root, int32_t node) override;
};

// Each partition a red-black tree.
class TQxRedBlackTreeSorter : public TQxBinaryTreeSorterAbstract {
 public:
  explicit TQxRedBlackTreeSorter(const TQxSorterSettings& settings);

 protected:
  bool InsertInTree(int32_t& root, int32_t node) override;
  void ResetNode(int32_t node) override;

 private:
  void RotateLeft(int32_t& root, int32_t x);
  void RotateRight(int32_t& root, int32_t x);

  std::vector<int32_t> parent_;
  std::vector<uint8_t> red_;
};

// Each partition an AVL tree.
class TQxAVLTreeSorter : public TQxBinaryTreeSorterAbstract {
 public:
  explicit TQxAVLTreeSorter(const TQxSorterSettings& settings);

 protected:
  bool InsertInTree(int32_t& root, int32_t node) override;
  void ResetNode(int32_t node) override;

 private:
  // Rebalances the subtree rooted at `node` after its height grew; answers
  // the subtree's new root.
  int32_t Rebalance(int32_t node);
  int32_t RotateLeft(int32_t node);
  int32_t RotateRight(int32_t node);

  std::vector<int8_t> balance_;  // height(right) - height(left)
  std::vector<std::pair<int32_t, int>> path_;  // an insertion's way down
};

// A burst trie over the key bytes: a node holds up to a bucket of items,
// then bursts into children by the next key byte, kept in the order of
// the index's character comparison. Iteration sorts each small bucket.
class TQxTrieTreeSorter : public TQxInnerSorter {
 public:
  explicit TQxTrieTreeSorter(const TQxSorterSettings& settings);
  bool Add(uint32_t sort_number, uint32_t recno, const uint8_t* key) override;
  void Sort() override;
  void Clear() override;
  bool FirstSortItem() override;
  bool NextSortItem() override;
  uint32_t CurrentRecNo() const override { return RecNoOf(Item(sorted_[pos_])); }
  const uint8_t* CurrentKey() const override { return KeyOf(Item(sorted_[pos_])); }

 private:
  struct Node {
    int depth = 0;                                   // key bytes its items share
    std::vector<int32_t> bucket;                     // items, while not burst
    std::vector<std::pair<uint8_t, int32_t>> children;  // (rank of byte, node), ascending
    bool burst = false;
  };
  void Insert(int32_t node, int32_t item);
  void Burst(int32_t node);
  int32_t ChildFor(int32_t node, uint8_t rank);
  // Whether an equal key is in the bucket (the unique rule).
  bool HasEqualKey(const Node& node, int32_t item) const;
  void Collect(int32_t node);

  std::vector<Node> nodes_;
  std::vector<int32_t> sorted_;
  int64_t pos_ = 0;
};

// An in-memory sorter of `sorter_class`. Raises the class's message for
// settings it refuses (the quick sorter with the unique flag). REQUIRES:
// !IsFileBacked(sorter_class).
std::unique_ptr<TQxSorterAbstract> MakeInnerSorter(TQxSorterClass sorter_class, const TQxSorterSettings& settings);

}  // namespace qxntx
