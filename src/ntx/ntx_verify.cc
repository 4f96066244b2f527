// TQxNTXIndex::VerifyIndex: the whole tree, its keys against the records
// and the free list, checked from the file under the lock.
#include <set>

#include "dbf/errors.h"
#include "ntx/ntx_index.h"

namespace qxntx {

namespace {

constexpr const char* kPrefix = "TQxNTXIndex.VerifyIndex: ";

// Every failed check throws. VerifyIndex answers false only when it could not take the lock.
[[noreturn]] void Fault(const std::string& text) { throw qxdbf::EQxDBFError(kPrefix + text); }

// Keys in messages: as the callers see them, up to a zero byte.
std::string Shown(const std::string& key) { return key.substr(0, key.find('\0')); }

// Walks the tree in key order, checking each page's shape and fill and each entry's order and its
// key against the record. It then follows the free list and requires tree pages, free pages and
// the header page to account for the whole file.
class Verifier {
 public:
  Verifier(TQxNTXIndex& index, qxdbf::TProxyStream& stream, TQxNTXBuffers& cache, const NtxHeader& header,
           const std::string& file_name, const NtxKeyCompare& compare,
           const std::function<std::string(const uint8_t* record, int32_t recno)>& key_of)
      : index_(index), stream_(stream), cache_(cache), header_(header), file_name_(file_name), compare_(compare),
        key_of_(key_of), record_(static_cast<size_t>(index.Table().RecordSize()) + 8) {}

  void Run() {
    file_pages_ = stream_.GetSize() / kNtxPageSize;
    Page(header_.root, 0, true);
    const int32_t records = index_.Table().RecordCount();
    // A FOR condition or a unique index lets records go without an entry, so the counts are only
    // compared when neither applies.
    if (!index_.HasFor() && !header_.unique && entries_ != records)
      Fault("ItemCount in index " + std::to_string(entries_) + ", but record count in dbf " +
            std::to_string(records));
    int64_t free_pages = 0;
    // The free list is linked through each free page's slot 0 child, as Free writes it. Visit
    // stops a cycle and catches a page that is both in the tree and on the list.
    for (uint32_t offset = header_.free_list; offset != 0;) {
      Visit(offset);
      TQxNTXBuffers::PageRef page = cache_.GetNTXBuffer(stream_, offset, header_, file_name_);
      if (PageCount(page.data()) != 0) Fault("page count for free page must be 0!");
      ++free_pages;
      offset = SlotChild(PageSlot(page.data(), 0));
    }
    // The 1 is the header page at offset 0, which lies ahead of the first tree page.
    const int64_t counted = tree_pages_ + free_pages + 1;
    if (counted != file_pages_)
      Fault("Page count in index " + std::to_string(counted) + ", but need " + std::to_string(file_pages_));
  }

 private:
  // A page met twice would make the walk endless, or count entries twice.
  void Visit(uint32_t offset) {
    if (!visited_.insert(offset).second)
      Fault("page " + std::to_string(offset) + " is linked more than once");
  }

  // Child i is walked before entry i, so Entry sees the entries in ascending order.
  void Page(uint32_t offset, int depth, bool root) {
    if (depth > kMaxTreeDepth) Fault("the tree is deeper than " + std::to_string(kMaxTreeDepth) + " pages");
    Visit(offset);
    ++tree_pages_;
    TQxNTXBuffers::PageRef page = cache_.GetNTXBuffer(stream_, offset, header_, file_name_);
    const uint8_t* bytes = page.data();
    const int count = PageCount(bytes);
    // Slot 0 decides whether the page is a leaf, and every other slot must agree with it.
    const bool leaf = SlotChild(PageSlot(bytes, 0)) == 0;
    for (int i = 0; i <= count; ++i) {
      const uint8_t* slot = PageSlot(bytes, i);
      const uint32_t child = SlotChild(slot);
      if (leaf && child != 0) Fault("item.page must be null on the leaf node item!");
      if (!leaf && child == 0) Fault("item.page must be not null on the not leaf node item!");
      if (child != 0) Page(child, depth + 1, false);
      if (i < count) Entry(slot);
    }
    // The root may hold fewer entries, down to none in an empty index.
    if (!root && count < header_.half_page)
      Fault("For page = " + std::to_string(offset) + " item count (" + std::to_string(count) +
            ") less then half_page count (" + std::to_string(header_.half_page) + ")");
  }

  void Entry(const uint8_t* slot) {
    const std::string stored(reinterpret_cast<const char*>(SlotKey(slot)), header_.key_size);
    const std::string key = compare_.ToCaller(SlotKey(slot));
    const uint32_t recno = SlotRecNo(slot);
    if (entries_ > 0) {
      // `previous_` holds stored bytes, matched with the prepared caller key as CompareEntry does.
      // Equal keys must rise strictly by record number, so a repeated key and record number fails
      // too.
      const int c = compare_.Compare(compare_.Prepare(key), reinterpret_cast<const uint8_t*>(previous_.data()), 0);
      if (c < 0 || (c == 0 && recno <= previous_recno_))
        Fault("Key " + Shown(key) + " must be lager then " + Shown(compare_.ToCaller(
                                                                 reinterpret_cast<const uint8_t*>(previous_.data()))));
    }
    previous_ = stored;
    previous_recno_ = recno;
    ++entries_;
    // Record number 0 fails without being read.
    if (recno == 0 || !index_.Table().ReadRecordAt(static_cast<int32_t>(recno), record_.data()))
      Fault("For recNo = " + std::to_string(recno) + " there is no record in the dbf");
    std::string evaluated = key_of_(record_.data(), static_cast<int32_t>(recno));
    std::string expected = evaluated;
    // The evaluated key is padded with spaces to the key size, as stored keys are, before the
    // comparison.
    expected.resize(header_.key_size, ' ');
    if (expected != key)
      Fault("For recNo = " + std::to_string(recno) + " key must be " + Shown(evaluated) + " , but was " + Shown(key));
  }

  TQxNTXIndex& index_;
  qxdbf::TProxyStream& stream_;
  TQxNTXBuffers& cache_;
  const NtxHeader& header_;
  const std::string& file_name_;
  const NtxKeyCompare& compare_;
  const std::function<std::string(const uint8_t* record, int32_t recno)>& key_of_;
  std::vector<uint8_t> record_;
  std::set<uint32_t> visited_;
  std::string previous_;
  uint32_t previous_recno_ = 0;
  int64_t entries_ = 0;
  int64_t tree_pages_ = 0;
  int64_t file_pages_ = 0;
};

}  // namespace

bool TQxNTXIndex::VerifyIndex() {
  if (!IsOpen()) throw qxdbf::EQxDBFError(std::string(kPrefix) + "\"" + ntx_file_name_ + "\" is not open");
  NtxLockGuard guard(lock_, NtxLockGuard::Reread::kNo);
  if (!guard.Held()) return false;
  // Any pending pages are written first, and the cache is cleared, so the check reads what the
  // file holds.
  EndUpdate();
  cache_.Clear();
  uint8_t bytes[kHeaderVolatileSize];
  if (stream_.Seek(0, 0) != 0 || stream_.Read(bytes, kHeaderVolatileSize) != kHeaderVolatileSize)
    throw qxdbf::EQxDBFIoError("TQxNTXIndex: can not read the header of \"" + ntx_file_name_ + "\"");
  // The root and free list come from the header as it is on disk now.
  DecodeVolatileHeader(bytes, header_);
  MeasureFile();
  const std::function<std::string(const uint8_t*, int32_t)> key_of = [this](const uint8_t* record, int32_t recno) {
    return KeyOf(record, recno);
  };
  Verifier(*this, stream_, cache_, header_, ntx_file_name_, compare_, key_of).Run();
  return true;
}

}  // namespace qxntx
