// TQxRedBlackTreeSorter: each partition a red-black tree (parent links and
// a colour per node; -1 is the black leaf).
#include "ntx/ntx_sorters.h"

namespace qxntx {

TQxRedBlackTreeSorter::TQxRedBlackTreeSorter(const TQxSorterSettings& settings)
    : TQxBinaryTreeSorterAbstract(settings) {}

// Nodes are indexed by item number, so the colour and parent arrays grow to cover the new index. A
// new node starts red and detached, as the insertion expects: a red leaf leaves every path's black
// count unchanged.
void TQxRedBlackTreeSorter::ResetNode(int32_t node) {
  if (parent_.size() <= static_cast<size_t>(node)) {
    parent_.resize(static_cast<size_t>(node) + 1);
    red_.resize(static_cast<size_t>(node) + 1);
  }
  parent_[static_cast<size_t>(node)] = -1;
  red_[static_cast<size_t>(node)] = 1;
}

// x's right child y takes x's place under x's parent (or becomes the root), x becomes y's left
// child, and y's former left subtree becomes x's right. The parent links of all three are updated
// to match.
void TQxRedBlackTreeSorter::RotateLeft(int32_t& root, int32_t x) {
  const size_t ux = static_cast<size_t>(x);
  const int32_t y = right_[ux];
  const size_t uy = static_cast<size_t>(y);
  right_[ux] = left_[uy];
  if (left_[uy] >= 0) parent_[static_cast<size_t>(left_[uy])] = x;
  parent_[uy] = parent_[ux];
  const int32_t p = parent_[ux];
  if (p < 0) root = y;
  else if (left_[static_cast<size_t>(p)] == x) left_[static_cast<size_t>(p)] = y;
  else right_[static_cast<size_t>(p)] = y;
  left_[uy] = x;
  parent_[ux] = y;
}

// The mirror of RotateLeft: x's left child y rises, and y's right subtree moves under x.
void TQxRedBlackTreeSorter::RotateRight(int32_t& root, int32_t x) {
  const size_t ux = static_cast<size_t>(x);
  const int32_t y = left_[ux];
  const size_t uy = static_cast<size_t>(y);
  left_[ux] = right_[uy];
  if (right_[uy] >= 0) parent_[static_cast<size_t>(right_[uy])] = x;
  parent_[uy] = parent_[ux];
  const int32_t p = parent_[ux];
  if (p < 0) root = y;
  else if (right_[static_cast<size_t>(p)] == x) right_[static_cast<size_t>(p)] = y;
  else left_[static_cast<size_t>(p)] = y;
  right_[uy] = x;
  parent_[ux] = y;
}

// Descends as a plain search tree does, keeping the last node visited and the side taken. A zero
// Direction (an equal key under unique) returns false and leaves the node unlinked.
bool TQxRedBlackTreeSorter::InsertInTree(int32_t& root, int32_t node) {
  int32_t y = -1, x = root;
  int d = 0;
  while (x >= 0) {
    y = x;
    d = Direction(node, x);
    if (d == 0) return false;
    x = d < 0 ? left_[static_cast<size_t>(x)] : right_[static_cast<size_t>(x)];
  }
  parent_[static_cast<size_t>(node)] = y;
  if (y < 0) root = node;
  else if (d < 0) left_[static_cast<size_t>(y)] = node;
  else right_[static_cast<size_t>(y)] = node;

  // Restore the colour rules: no red node with a red parent.
  int32_t z = node;
  // A red parent is never the root, since the root is kept black, so the grandparent g exists.
  while (parent_[static_cast<size_t>(z)] >= 0 && red_[static_cast<size_t>(parent_[static_cast<size_t>(z)])]) {
    int32_t p = parent_[static_cast<size_t>(z)];
    const int32_t g = parent_[static_cast<size_t>(p)];
    const bool left_side = left_[static_cast<size_t>(g)] == p;
    const int32_t u = left_side ? right_[static_cast<size_t>(g)] : left_[static_cast<size_t>(g)];
    // With a red uncle, recolouring alone suffices. The violation may move two levels up, to g.
    if (u >= 0 && red_[static_cast<size_t>(u)]) {
      red_[static_cast<size_t>(p)] = red_[static_cast<size_t>(u)] = 0;
      red_[static_cast<size_t>(g)] = 1;
      z = g;
      continue;
    }
    if (left_side) {
      // An inner grandchild is first rotated to the outer side, so that the single rotation at g
      // fixes the violation.
      if (z == right_[static_cast<size_t>(p)]) {
        z = p;
        RotateLeft(root, z);
        p = parent_[static_cast<size_t>(z)];
      }
      red_[static_cast<size_t>(p)] = 0;
      red_[static_cast<size_t>(g)] = 1;
      // After this rotation p is black at the top of the subtree, so the loop ends.
      RotateRight(root, g);
    } else {
      if (z == left_[static_cast<size_t>(p)]) {
        z = p;
        RotateRight(root, z);
        p = parent_[static_cast<size_t>(z)];
      }
      red_[static_cast<size_t>(p)] = 0;
      red_[static_cast<size_t>(g)] = 1;
      RotateLeft(root, g);
    }
  }
  // A chain of recolourings can make the root red, so it is reset to black.
  red_[static_cast<size_t>(root)] = 0;
  return true;
}

}  // namespace qxntx
