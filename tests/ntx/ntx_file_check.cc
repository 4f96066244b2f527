/*
 * Rebuilds an NTX index's entries from raw bytes by walking depth first from the header's root,
 * and records only the first shape fault it finds. Walker shares its set of reached page offsets
 * and its first-leaf depth across the recursive calls. ReadNtxFile then adds the free-list pages
 * to that same set and requires it to hold every page after the header.
 */
#include "ntx_file_check.h"

#include <set>

#include "test_util.h"

namespace ntx_test {

namespace {

using qxntx::kNtxPageSize;

class Walker {
 public:
  Walker(const std::vector<uint8_t>& bytes, NtxFileContents& out) : bytes_(bytes), out_(out) {}

  void Walk(uint32_t offset, int level, bool root) {
    if (!out_.fault.empty()) return;
    // Offset 0 is the header page, so a child can never point there; a child must also be
    // page-aligned and lie wholly inside the file.
    if (offset == 0 || offset % kNtxPageSize != 0 || offset + kNtxPageSize > bytes_.size())
      return Fail("bad page offset " + std::to_string(offset));
    if (!seen_.insert(offset).second) return Fail("page " + std::to_string(offset) + " reached twice");
    const uint8_t* page = bytes_.data() + offset;
    const qxntx::NtxHeader& h = out_.header;
    qxntx::ValidatePage(page, h, offset, "check");
    const int count = qxntx::PageCount(page);
    // Every page but the root needs at least half_page entries; with a 10-byte key that is 25.
    if (!root && count < h.half_page)
      return Fail("page " + std::to_string(offset) + " holds " + std::to_string(count) + " entries");
    const bool leaf = qxntx::SlotChild(qxntx::PageSlot(page, 0)) == 0;
    if (leaf && leaf_level_ >= 0 && leaf_level_ != level) return Fail("leaves at two depths");
    if (leaf) leaf_level_ = level;
    // A page has count + 1 child slots. Each entry's left subtree is walked before the entry
    // itself, giving tree order. The last slot carries only a child, so the loop breaks before
    // reading a key from it.
    for (int i = 0; i <= count; ++i) {
      const uint8_t* slot = qxntx::PageSlot(page, i);
      const uint32_t child = qxntx::SlotChild(slot);
      if (leaf != (child == 0)) return Fail("page " + std::to_string(offset) + " mixes leaf and inner slots");
      if (child != 0) Walk(child, level + 1, false);
      if (i == count) break;
      out_.entries.emplace_back(qxntx::SlotRecNo(slot),
                                std::string(reinterpret_cast<const char*>(qxntx::SlotKey(slot)), h.key_size));
    }
  }
  std::set<uint32_t>& Seen() { return seen_; }
  int LeafLevel() const { return leaf_level_; }

 private:
  void Fail(const std::string& what) {
    if (out_.fault.empty()) out_.fault = what;
  }
  const std::vector<uint8_t>& bytes_;
  NtxFileContents& out_;
  std::set<uint32_t> seen_;
  int leaf_level_ = -1;
};

}  // namespace

NtxFileContents ReadNtxFile(const std::string& path) {
  NtxFileContents out;
  const std::vector<uint8_t> bytes = qxdbf_test::ReadAll(path);
  if (bytes.size() < 2 * kNtxPageSize || bytes.size() % kNtxPageSize != 0) {
    out.fault = "file size " + std::to_string(bytes.size());
    return out;
  }
  out.header = qxntx::DecodeHeader(bytes.data(), path);
  Walker walker(bytes, out);
  walker.Walk(out.header.root, 0, true);
  // If the walk failed before reaching any leaf, leaf_level_ stays -1 and depth comes out as 0.
  out.depth = walker.LeafLevel() + 1;
  uint32_t free_page = out.header.free_list;
  // A free page links to the next one through slot 0's child. The chain stops at 0, or silently at
  // a page already reached in the tree or earlier in the chain.
  while (out.fault.empty() && free_page != 0 && walker.Seen().insert(free_page).second)
    free_page = free_page + kNtxPageSize <= bytes.size()
                    ? qxntx::SlotChild(qxntx::PageSlot(bytes.data() + free_page, 0))
                    : 0;
  // A 4096-byte file holds three pages besides the header, so exactly three distinct offsets must
  // have been reached.
  if (out.fault.empty() && walker.Seen().size() != bytes.size() / kNtxPageSize - 1)
    out.fault = "pages outside the tree";
  return out;
}

}  // namespace ntx_test
