// The sorters of index creation: each takes up to its capacity of sort
// items and answers them in index order (key, then record number).
//
// A sort item is a 32-bit sort number (the key text's, see
// expr/key_text.h), a 32-bit record number and the key bytes:
//
//   OFFSET  SIZE      DESCRIPTION
//   0       4         sort number, little-endian
//   4       4         record number, little-endian
//   8       key size  key bytes
//
// The in-memory sorters keep items in one array of capacity x item size
// bytes; the file-backed ones write sorted runs of (record number, key) to
// a temporary file and merge them, so their memory is bounded by their
// settings, not by the table.
//
//   Add ... Add  --> Sort --> FirstSortItem, NextSortItem ... --> Clear
//
// With the unique flag an item whose key equals one already held is
// dropped; the one kept is the first added (the lowest record number, as
// the table is read in record order).
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dbf/coding.h"

#include "ntx/ntx_sort_order.h"

namespace qxntx {

// The partitions of the tree sorters: httsDefault partitions by the first
// key byte (256); httsN by the top bits of the sort number (N partitions).
enum TQxHashTypeForTreeSorters : uint8_t {
  httsDefault,
  htts1, htts2, htts4, htts8, htts16, htts32, htts64, htts128, htts256, htts512, htts1024, htts2048, htts4096,
  htts8192, htts16384, htts32768, htts65536, htts131072, htts262144, htts524288, htts1048576, htts2097152,
  htts4194304, htts8388608, htts16777216, htts33554432, htts67108864, htts134217728, htts268435456,
  htts536870912, htts1073741824, htts2147483648, htts4294967296,
};
// How many low bits of the sort number the partitions are taken from
// (mbhcN: N bits).
using TQxMaxBitsInHashCode = uint8_t;
constexpr TQxMaxBitsInHashCode mbhc32 = 32;

enum class TQxSorterClass : uint8_t {
  Quick,
  BinaryTree,
  RedBlackTree,
  AVLTree,
  TrieTree,
  Merge,
  Merge4Path,
  Merge8Path,
};
// Whether the class keeps its runs in a temporary file.
bool IsFileBacked(TQxSorterClass sorter_class);

// Settings of the file-backed sorters.
struct TQxOuterSorterProperties {
  int32_t BufferSize = 65536;          // bytes of each I/O buffer
  int32_t SortItemPerInnerSorter = -32;  // >0 items a run; 0 one buffer's worth; <0 that many buffers' worth
  std::string TmpPath;                 // directory of the temporary files (empty: the system's)
  TQxSorterClass InnerSorterClass = TQxSorterClass::AVLTree;
};

struct TQxSorterSettings {
  int64_t capacity = 0;  // items at most (the table's record count for a whole build)
  int key_size = 0;
  bool unique = false;
  TQxSortOrder order;
  TQxHashTypeForTreeSorters hash_type = httsDefault;
  TQxMaxBitsInHashCode max_bits = mbhc32;
  TQxOuterSorterProperties outer;
  std::string temp_file;  // the file-backed sorters' run file, created by the caller
  std::string temp_owner;  // the index whose build the temporary files serve (their names say it)
};

class TQxSorterAbstract {
 public:
  explicit TQxSorterAbstract(const TQxSorterSettings& settings);
  virtual ~TQxSorterAbstract();
  TQxSorterAbstract(const TQxSorterAbstract&) = delete;
  TQxSorterAbstract& operator=(const TQxSorterAbstract&) = delete;

  // Takes an item; answers true. Items past the capacity are taken too:
  // a table that grew since its record count was read gives more.
  virtual bool Add(uint32_t sort_number, uint32_t recno, const uint8_t* key) = 0;
  virtual void Sort() = 0;
  // Forgets every item; the sorter takes items again.
  virtual void Clear() = 0;
  // Moves to the first item in order; true when there is none.
  virtual bool FirstSortItem() = 0;
  // Moves to the next item; true past the last.
  virtual bool NextSortItem() = 0;
  // The current item. REQUIRES: the last move answered false.
  virtual uint32_t CurrentRecNo() const = 0;
  virtual const uint8_t* CurrentKey() const = 0;

  // Items held (after dropping duplicates).
  int64_t Count() const { return count_; }
  int64_t Capacity() const { return settings_.capacity; }
  bool Full() const { return count_ >= settings_.capacity; }
  const TQxSorterSettings& Settings() const { return settings_; }

 protected:
  TQxSorterSettings settings_;
  int64_t count_ = 0;
};

// Bytes of address space an in-memory sorter reserves for its items
// before the first one comes.
constexpr int64_t kInnerReserveBytes = int64_t{256} << 20;
// Items of `item_size` bytes to reserve for a sorter of `capacity`.
int64_t ReservedItems(int64_t capacity, int64_t item_size);

// The sort item's fields (see the top of this file).
constexpr int kSortItemSortNumber = 0;
constexpr int kSortItemRecNo = 4;
constexpr int kSortItemKey = 8;

// The in-memory sorters store their items in one array.
class TQxInnerSorter : public TQxSorterAbstract {
 public:
  explicit TQxInnerSorter(const TQxSorterSettings& settings);
  void Clear() override { count_ = 0; }

 protected:
  int ItemSize() const { return kSortItemKey + settings_.key_size; }
  uint8_t* Item(int64_t i) { return items_.data() + i * ItemSize(); }
  const uint8_t* Item(int64_t i) const { return items_.data() + i * ItemSize(); }
  static uint32_t RecNoOf(const uint8_t* item) { return qxdbf::DecodeLE32(item + kSortItemRecNo); }
  static uint32_t SortNumberOf(const uint8_t* item) { return qxdbf::DecodeLE32(item + kSortItemSortNumber); }
  static const uint8_t* KeyOf(const uint8_t* item) { return item + kSortItemKey; }
  // Appends the item to the array; answers its index.
  int64_t Store(uint32_t sort_number, uint32_t recno, const uint8_t* key);
  // Items i and j in order (key, then record number).
  int CompareItems(int64_t i, int64_t j) const {
    return settings_.order.Compare(KeyOf(Item(i)), RecNoOf(Item(i)), KeyOf(Item(j)), RecNoOf(Item(j)));
  }

 private:
  std::vector<uint8_t> items_;
};

}  // namespace qxntx
