/*
 * Writes NTX index files bottom-up from entries already in key order, so tests can get trees of a
 * chosen shape. WriteNtx cuts each level into pages through PageWriter, which keeps the pages one
 * after another in memory. The entry after each page is lifted into the next level as a separator,
 * and that level's page offsets become the next level's children. When a level fits on one page,
 * that page is the root. Only then is the header encoded with the root offset and written in front
 * of the pages.
 */
#include "ntx_builder.h"

#include <cstring>
#include <fstream>
#include <stdexcept>

#include "dbf/coding.h"

namespace ntx_test {

namespace {

using qxntx::kNtxPageSize;

class PageWriter {
 public:
  // Keeps only a reference, so the header must outlive the writer; WriteNtx sets its root after
  // all pages are added.
  explicit PageWriter(const qxntx::NtxHeader& header) : header_(header) {}
  // Appends a page with `entries` and (for an inner page) their children,
  // one more child than entries; answers its offset.
  uint32_t Add(const std::vector<NtxEntry>& entries, size_t first, size_t count,
               const std::vector<uint32_t>* children, size_t child_first) {
    // Slot i holds a child pointer (LE32), then the record number (LE32) and the key. The extra
    // slot at `count` holds only the right-most child. Slots are placed where the page's slot
    // table, set up by InitEmptyPage, points.
    std::vector<uint8_t> page(kNtxPageSize);
    qxntx::InitEmptyPage(page.data(), header_);
    qxdbf::EncodeLE16(page.data(), static_cast<uint16_t>(count));
    for (size_t i = 0; i <= count; ++i) {
      uint8_t* slot = page.data() + qxdbf::DecodeLE16(page.data() + 2 + 2 * i);
      qxdbf::EncodeLE32(slot, children != nullptr ? (*children)[child_first + i] : 0);
      if (i == count) break;
      qxdbf::EncodeLE32(slot + 4, entries[first + i].recno);
      std::memcpy(slot + 8, entries[first + i].key.data(), header_.key_size);
    }
    pages_.insert(pages_.end(), page.begin(), page.end());
    // The answer is a page number counting from 1, because the header takes page 0. The caller
    // multiplies it by kNtxPageSize to get the file offset: the first page added gives 1, so
    // offset 1024.
    return static_cast<uint32_t>(pages_.size() / kNtxPageSize);  // header counted below
  }
  const std::vector<uint8_t>& Bytes() const { return pages_; }

 private:
  const qxntx::NtxHeader& header_;
  std::vector<uint8_t> pages_;
};

}  // namespace

// Worked case, 9 keys at 2 a page. The leaves hold 2, 2, 1 and 1 entries, and 3 separators move
// up. Those make 2 pages of 1 entry each, and 1 separator moves up to a root page. That gives
// depth 3, with the root at page 7, the last one written. Empty input gives a single empty root
// page and depth 1.
int WriteNtx(const std::string& path, const std::vector<NtxEntry>& sorted, const NtxBuildOptions& o) {
  qxntx::NtxHeader h;
  h.signature = o.signature;
  h.version = 0;
  h.key_size = o.key_size;
  const qxntx::DerivedSizes sizes = qxntx::ComputeDerivedSizes(o.key_size);
  h.item_size = sizes.item_size;
  h.max_items = sizes.max_items;
  h.half_page = sizes.half_page;
  h.key_expr = o.key_expr;
  h.for_expr = o.for_expr;
  h.unique = o.unique;
  h.descend = o.descend;
  h.order_name = o.order_name;
  // A zero or negative per_page means pages are filled to max_items.
  const size_t fill = o.per_page > 0 ? static_cast<size_t>(o.per_page) : h.max_items;
  if (fill < 1 || fill > h.max_items) throw std::invalid_argument("WriteNtx: bad entries per page");

  PageWriter writer(h);
  std::vector<NtxEntry> level = sorted;
  // Entry j of an inner level separates child j from child j+1. A page whose entries start at i
  // therefore takes its children from index i, which is why `i` is passed twice below.
  std::vector<uint32_t> children;  // empty at the leaf level
  int depth = 0;
  uint32_t root = 0;
  // On each pass, `level` holds that level's entries and `children` holds the offsets of the pages
  // below it, one more than the entries.
  for (;;) {
    ++depth;
    std::vector<NtxEntry> ups;
    std::vector<uint32_t> pages;
    size_t i = 0;
    do {
      const size_t remaining = level.size() - i;
      size_t take = remaining <= fill ? remaining : fill;
      // Never leave a separator with nothing after it.
      if (remaining > fill && remaining - take == 1) --take;
      pages.push_back(writer.Add(level, i, take, children.empty() ? nullptr : &children, i) * kNtxPageSize);
      i += take;
      if (i < level.size()) ups.push_back(level[i++]);
    } while (i < level.size());
    // An empty input still gives one page here, so the loop always ends with a root.
    if (pages.size() == 1) {
      root = pages[0];
      break;
    }
    level = std::move(ups);
    children = std::move(pages);
  }
  h.root = root;
  std::vector<uint8_t> file(kNtxPageSize);
  qxntx::EncodeHeader(h, file.data());
  file.insert(file.end(), writer.Bytes().begin(), writer.Bytes().end());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  // The stream check covers both a failed open and a failed write.
  if (!out) throw std::runtime_error("WriteNtx: can not write " + path);
  return depth;
}

}  // namespace ntx_test
