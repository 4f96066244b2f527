// TQxBinaryTreeSorter: each partition an unbalanced binary search tree.
#include "ntx/ntx_sorters.h"

namespace qxntx {

bool TQxBinaryTreeSorter::InsertInTree(int32_t& root, int32_t node) {
  if (root < 0) {
    root = node;
    return true;
  }
  int32_t cur = root;
  for (;;) {
    const int d = Direction(node, cur);
    if (d == 0) return false;
    int32_t& next = d < 0 ? left_[static_cast<size_t>(cur)] : right_[static_cast<size_t>(cur)];
    if (next < 0) {
      next = node;
      return true;
    }
    cur = next;
  }
}

}  // namespace qxntx
