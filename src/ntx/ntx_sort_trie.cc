// TQxTrieTreeSorter: a burst trie. A node holds a bucket of items sharing
// its first `depth` key bytes (by rank); a bucket grown past kBurstSize
// splits into children, one per rank of the next byte, kept in rank order.
// Keys that end at a zero byte (without a weight table) compare equal from
// there on, so they stay together in a child that never bursts. A caller's
// own key comparison cannot be followed byte by byte: the root then never
// bursts and its bucket is sorted whole.
#include <algorithm>

#include "ntx/ntx_sorters.h"

namespace qxntx {

namespace {
constexpr size_t kBurstSize = 48;
}  // namespace

TQxTrieTreeSorter::TQxTrieTreeSorter(const TQxSorterSettings& settings) : TQxInnerSorter(settings) { Clear(); }

void TQxTrieTreeSorter::Clear() {
  TQxInnerSorter::Clear();
  nodes_.assign(1, Node{});
  sorted_.clear();
  pos_ = 0;
}

bool TQxTrieTreeSorter::HasEqualKey(const Node& node, int32_t item) const {
  const uint8_t* key = KeyOf(Item(item));
  for (int32_t other : node.bucket)
    if (settings_.order.CompareKeys(key, KeyOf(Item(other))) == 0) return true;
  return false;
}

int32_t TQxTrieTreeSorter::ChildFor(int32_t node, uint8_t rank) {
  auto& children = nodes_[static_cast<size_t>(node)].children;
  auto it = std::lower_bound(children.begin(), children.end(), std::make_pair(rank, int32_t{-1}));
  if (it != children.end() && it->first == rank) return it->second;
  const int32_t child = static_cast<int32_t>(nodes_.size());
  const size_t at = static_cast<size_t>(it - children.begin());
  Node fresh;
  fresh.depth = nodes_[static_cast<size_t>(node)].depth + 1;
  nodes_.push_back(std::move(fresh));  // may move the children vector's owner, not its contents
  auto& kids = nodes_[static_cast<size_t>(node)].children;
  kids.insert(kids.begin() + static_cast<std::ptrdiff_t>(at), std::make_pair(rank, child));
  return child;
}

void TQxTrieTreeSorter::Burst(int32_t node) {
  std::vector<int32_t> items = std::move(nodes_[static_cast<size_t>(node)].bucket);
  nodes_[static_cast<size_t>(node)].bucket.clear();
  nodes_[static_cast<size_t>(node)].burst = true;
  for (int32_t item : items) Insert(node, item);
}

void TQxTrieTreeSorter::Insert(int32_t node, int32_t item) {
  const uint8_t* key = KeyOf(Item(item));
  const int key_size = settings_.key_size;
  for (;;) {
    Node& n = nodes_[static_cast<size_t>(node)];
    if (!n.burst) {
      n.bucket.push_back(item);
      const bool can_burst = n.depth < key_size && !settings_.order.HasCustom();
      if (n.bucket.size() > kBurstSize && can_burst) Burst(node);
      return;
    }
    const uint8_t byte = key[n.depth];
    const bool ends = settings_.order.Weights() == nullptr && byte == 0;
    const int32_t child = ChildFor(node, settings_.order.Rank(byte));
    // A key ended by a zero byte: nothing after it counts.
    if (ends) nodes_[static_cast<size_t>(child)].depth = key_size;
    node = child;
  }
}

bool TQxTrieTreeSorter::Add(uint32_t sort_number, uint32_t recno, const uint8_t* key) {
  const int32_t item = static_cast<int32_t>(Store(sort_number, recno, key));
  if (settings_.unique) {
    // Equal keys take the same way down: only the bucket they reach can
    // hold one.
    int32_t node = 0;
    while (nodes_[static_cast<size_t>(node)].burst) {
      const Node& n = nodes_[static_cast<size_t>(node)];
      const auto rank = settings_.order.Rank(key[n.depth]);
      auto it = std::lower_bound(n.children.begin(), n.children.end(), std::make_pair(rank, int32_t{-1}));
      if (it == n.children.end() || it->first != rank) break;
      node = it->second;
    }
    if (!nodes_[static_cast<size_t>(node)].burst && HasEqualKey(nodes_[static_cast<size_t>(node)], item)) return true;
  }
  Insert(0, item);
  ++count_;
  return true;
}

void TQxTrieTreeSorter::Collect(int32_t node) {
  Node& n = nodes_[static_cast<size_t>(node)];
  if (!n.burst) {
    std::sort(n.bucket.begin(), n.bucket.end(), [&](int32_t a, int32_t b) { return CompareItems(a, b) < 0; });
    sorted_.insert(sorted_.end(), n.bucket.begin(), n.bucket.end());
    return;
  }
  for (size_t i = 0; i < nodes_[static_cast<size_t>(node)].children.size(); ++i)
    Collect(nodes_[static_cast<size_t>(node)].children[i].second);
}

void TQxTrieTreeSorter::Sort() {
  sorted_.clear();
  sorted_.reserve(static_cast<size_t>(count_));
  Collect(0);
}

bool TQxTrieTreeSorter::FirstSortItem() {
  pos_ = 0;
  return sorted_.empty();
}

bool TQxTrieTreeSorter::NextSortItem() {
  ++pos_;
  return pos_ >= static_cast<int64_t>(sorted_.size());
}

}  // namespace qxntx
