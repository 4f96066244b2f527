// TQxAVLTreeSorter: each partition an AVL tree. An insertion walks down
// remembering its path, then walks it back up adjusting the balance
// factors; at most one (single or double) rotation restores the heights.
#include <utility>

#include "dbf/errors.h"
#include "ntx/ntx_sorters.h"

namespace qxntx {

namespace {
[[noreturn]] void IllegalBalance() {
  throw qxdbf::EQxDBFError("TQxAVLTreeSorter.AddItemInTree: Illegal range of balance factor!");
}
}  // namespace

TQxAVLTreeSorter::TQxAVLTreeSorter(const TQxSorterSettings& settings) : TQxBinaryTreeSorterAbstract(settings) {}

void TQxAVLTreeSorter::ResetNode(int32_t node) {
  if (balance_.size() <= static_cast<size_t>(node)) balance_.resize(static_cast<size_t>(node) + 1);
  balance_[static_cast<size_t>(node)] = 0;
}

int32_t TQxAVLTreeSorter::RotateLeft(int32_t n) {
  const int32_t r = right_[static_cast<size_t>(n)];
  right_[static_cast<size_t>(n)] = left_[static_cast<size_t>(r)];
  left_[static_cast<size_t>(r)] = n;
  return r;
}

int32_t TQxAVLTreeSorter::RotateRight(int32_t n) {
  const int32_t l = left_[static_cast<size_t>(n)];
  left_[static_cast<size_t>(n)] = right_[static_cast<size_t>(l)];
  right_[static_cast<size_t>(l)] = n;
  return l;
}

int32_t TQxAVLTreeSorter::Rebalance(int32_t n) {
  int8_t& bn = balance_[static_cast<size_t>(n)];
  if (bn == 2) {
    const int32_t r = right_[static_cast<size_t>(n)];
    int8_t& br = balance_[static_cast<size_t>(r)];
    if (br == 1) {
      bn = br = 0;
      return RotateLeft(n);
    }
    if (br != -1) IllegalBalance();
    const int32_t rl = left_[static_cast<size_t>(r)];
    int8_t& brl = balance_[static_cast<size_t>(rl)];
    bn = brl == 1 ? -1 : 0;
    br = brl == -1 ? 1 : 0;
    brl = 0;
    right_[static_cast<size_t>(n)] = RotateRight(r);
    return RotateLeft(n);
  }
  if (bn != -2) IllegalBalance();
  const int32_t l = left_[static_cast<size_t>(n)];
  int8_t& bl = balance_[static_cast<size_t>(l)];
  if (bl == -1) {
    bn = bl = 0;
    return RotateRight(n);
  }
  if (bl != 1) IllegalBalance();
  const int32_t lr = right_[static_cast<size_t>(l)];
  int8_t& blr = balance_[static_cast<size_t>(lr)];
  bn = blr == -1 ? 1 : 0;
  bl = blr == 1 ? -1 : 0;
  blr = 0;
  left_[static_cast<size_t>(n)] = RotateLeft(l);
  return RotateRight(n);
}

bool TQxAVLTreeSorter::InsertInTree(int32_t& root, int32_t node) {
  if (root < 0) {
    root = node;
    return true;
  }
  // The way down: node and the side taken (-1 left, +1 right).
  path_.clear();
  int32_t cur = root;
  for (;;) {
    const int d = Direction(node, cur);
    if (d == 0) return false;
    path_.emplace_back(cur, d < 0 ? -1 : 1);
    int32_t& next = d < 0 ? left_[static_cast<size_t>(cur)] : right_[static_cast<size_t>(cur)];
    if (next < 0) {
      next = node;
      break;
    }
    cur = next;
  }
  for (size_t i = path_.size(); i-- > 0;) {
    const auto [n, side] = path_[i];
    int8_t& b = balance_[static_cast<size_t>(n)];
    b = static_cast<int8_t>(b + side);
    if (b == 0) break;                 // the subtree kept its height
    if (b == 1 || b == -1) continue;   // it grew by one: tell the parent
    const int32_t top = Rebalance(n);  // a rotation restores the old height
    if (i == 0) root = top;
    else if (path_[i - 1].second < 0) left_[static_cast<size_t>(path_[i - 1].first)] = top;
    else right_[static_cast<size_t>(path_[i - 1].first)] = top;
    break;
  }
  return true;
}

}  // namespace qxntx
