/*
 * Makes an in-memory sorter: each in-memory class maps to its own sorter type, built with the
 * caller's settings.
 */
#include "ntx/ntx_sorters.h"

#include "dbf/contract.h"

namespace qxntx {

std::unique_ptr<TQxSorterAbstract> MakeInnerSorter(TQxSorterClass sorter_class, const TQxSorterSettings& settings) {
  QX_REQUIRE(!IsFileBacked(sorter_class));
  switch (sorter_class) {
    case TQxSorterClass::Quick: return std::make_unique<TQxQuickSorter>(settings);
    case TQxSorterClass::BinaryTree: return std::make_unique<TQxBinaryTreeSorter>(settings);
    case TQxSorterClass::RedBlackTree: return std::make_unique<TQxRedBlackTreeSorter>(settings);
    case TQxSorterClass::AVLTree: return std::make_unique<TQxAVLTreeSorter>(settings);
    case TQxSorterClass::TrieTree: return std::make_unique<TQxTrieTreeSorter>(settings);
    // The merge classes are listed so the switch names every class. The requirement above excludes
    // them, so they fall to the null return.
    case TQxSorterClass::Merge:
    case TQxSorterClass::Merge4Path:
    case TQxSorterClass::Merge8Path: break;
  }
  return nullptr;
}

}  // namespace qxntx
