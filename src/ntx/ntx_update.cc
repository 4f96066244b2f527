// TQxNTXIndex: the update bracket, adding and deleting keys, emptying the
// file and batch loading.
//
// A writer's sequence as other programs see it:
//
//   lock byte --> header re-read --> pages changed in the cache
//     --> pages written --> header bytes 0..11 with a new version --> unlock
//
// Readers that take the lock afterwards meet the new version and drop
// their cached pages. A table held alone (exclusive or deny-write) stays
// in the update state from its open: its pages go back at the end of each
// bracket the table closes (its unlock, its close).
//
// Disk space: before a record is written, its table takes the space of the
// pages each index may add for it (ReserveForChange); the write-back takes
// the space of every new page before it writes the first. A full disk thus
// fails a change before any page reaches the file, and a change that fails
// is dropped from the cache whole (DiscardUpdate).
#include <algorithm>
#include <cstring>
#include <utility>

#include "dbf/errors.h"
#include "ntx/ntx_index.h"

namespace qxntx {

void TQxNTXIndex::BeginUpdate(bool release) {
  if (lock_.Stable() || !IsOpen()) return;
  if (!lock_.Take()) return;
  try {
    lock_.Reread();
    file_length_ = PageAlignedLength(lock_.SizeSeen() >= 0 ? static_cast<int32_t>(lock_.SizeSeen()) : stream_.GetSize());
  } catch (...) {
    lock_.Release();
    throw;
  }
  lock_.EnterUpdate(release);
}

void TQxNTXIndex::EndUpdate() {
  if (!lock_.Stable() || !IsOpen()) return;
  if (lock_.Changed() || cache_.AnyDirty()) {
    // Under the table's file lock the bracket let the byte go; readers of
    // other programs still take it, so the writes take it again.
    NtxLockGuard guard(lock_, NtxLockGuard::Reread::kNo);
    guard.Require("TQxNTXIndex.EndUpdate: Can not lock index file (FLock is false).");
    const int64_t known_size = lock_.SizeSeen();
    lock_.ForgetSize();
    cache_.WriteDirty(stream_, ntx_file_name_, known_size);
    lock_.PublishChanges();
  }
  lock_.LeaveUpdate();
}

void TQxNTXIndex::AfterTreeChange() {
  lock_.MarkChanged();
  // A saved walk names pages and slots that may have moved.
  resume_.valid = false;
  // Walks count entries against what the file's pages can hold.
  const int64_t budget = static_cast<int64_t>(file_length_ / kNtxPageSize) * header_.max_items + 1;
  if (budget > entry_budget_) entry_budget_ = budget;
}

void TQxNTXIndex::Updating(FunctionRef<void()> body) {
  if (!IsOpen()) throw qxdbf::EQxDBFError("TQxNTXIndex: \"" + ntx_file_name_ + "\" is not open");
  if (lock_.Stable()) {
    body();
    return;
  }
  NtxLockGuard guard(lock_, NtxLockGuard::Reread::kNo);
  guard.Require("TQxNTXIndex: Can not lock index file (FLock is false).");
  BeginUpdate(false);
  try {
    body();
    // A write-back that fails (a full disk) leaves the file as it was: the
    // cache must not keep pages the file does not hold.
    EndUpdate();
  } catch (...) {
    DiscardUpdate();
    throw;
  }
}

void TQxNTXIndex::ReserveForChange() {
  if (!IsOpen()) return;
  // Every level of the tree may split once and a new root come on top. A
  // page below the root has at least half page + 1 children, so levels are
  // bounded by the pages the file holds; one more covers pages other
  // programs added since the size was last measured.
  const uint64_t pages = file_length_ / kNtxPageSize;
  const uint64_t fan_out = std::max<uint64_t>(header_.half_page, 1) + 1;
  int64_t levels = 2;
  for (uint64_t reach = 1; reach < pages; reach *= fan_out) ++levels;
  const int64_t extra = (levels + 1) * kNtxPageSize;
  // Measured once for the change under the lock held: the update that
  // follows under it takes the same size.
  if (lock_.Depth() > 0) {
    const int32_t size = stream_.GetSize();
    if (size < 0)
      throw qxdbf::EQxDBFIoError("TQxNTXIndex: can not write \"" + ntx_file_name_ + "\": " + stream_.LastErrorText());
    lock_.SetSizeSeen(size);
  }
  // Past the pages this index added but has not yet written (a table held
  // alone keeps them until its close), and past the file's size.
  if (!stream_.Reserve(static_cast<int64_t>(file_length_) + extra, extra, lock_.SizeSeen()))
    throw qxdbf::EQxDBFIoError("TQxNTXIndex: can not write \"" + ntx_file_name_ + "\": " + stream_.LastErrorText());
}

void TQxNTXIndex::DiscardUpdate() noexcept {
  // A change that failed half-way leaves pages half-changed in the cache:
  // the file still holds the tree as it was, so the cache goes and the
  // header is read again.
  cache_.Clear();
  lock_.DropChanges();
  lock_.ForgetSize();
  uint8_t bytes[kHeaderVolatileSize];
  if (stream_.Seek(0, 0) == 0 && stream_.Read(bytes, kHeaderVolatileSize) == kHeaderVolatileSize)
    DecodeVolatileHeader(bytes, header_);
  lock_.LeaveUpdate();
}

void TQxNTXIndex::StoredKey(const std::string& key, uint8_t* caller, uint8_t* stored) {
  const size_t size = header_.key_size;
  if (size > static_cast<size_t>(kMaxNtxKeySize))
    throw qxdbf::EQxDBFCorruptFile("TQxNTXIndex: \"" + ntx_file_name_ + "\" has a damaged header (key size " +
                                   std::to_string(size) + ")");
  const size_t taken = std::min(key.size(), size);
  std::memcpy(caller, key.data(), taken);
  std::memset(caller + taken, ' ', size - taken);
  std::memcpy(stored, key.data(), taken);
  std::memset(stored + taken, ' ', size - taken);
  // Byte by byte through the comparison's table, as the key is compared;
  // without one, through the table's own conversion.
  if (key_translate_ && table_.OEM() && !compare_.ToStoredInPlace(stored, taken)) {
    std::string oem = table_.Translate(key, true);
    oem.resize(size, ' ');
    std::memcpy(stored, oem.data(), size);
  }
}

void TQxNTXIndex::AddKey(const std::string& key, int32_t recno) {
  Updating([&] {
    uint8_t caller[kMaxNtxKeySize], stored[kMaxNtxKeySize];
    StoredKey(key, caller, stored);
    const std::string_view caller_key(reinterpret_cast<const char*>(caller), header_.key_size);
    NtxTreeEdit edit = Editor();
    if (header_.unique && edit.Contains(caller_key)) return;
    if (has_for_ && !EvaluteFor()) return;
    edit.Insert(caller_key, stored, static_cast<uint32_t>(recno));
    AfterTreeChange();
  });
}

bool TQxNTXIndex::DeleteKey(const std::string& key, int32_t recno) {
  bool removed = false;
  Updating([&] {
    uint8_t caller[kMaxNtxKeySize], stored[kMaxNtxKeySize];
    StoredKey(key, caller, stored);
    const std::string_view caller_key(reinterpret_cast<const char*>(caller), header_.key_size);
    removed = Editor().Remove(caller_key, static_cast<uint32_t>(recno), delete_key_style_);
    if (removed) AfterTreeChange();
  });
  return removed;
}

void TQxNTXIndex::Zap() {
  if (!IsOpen()) throw qxdbf::EQxDBFError("TQxNTXIndex: \"" + ntx_file_name_ + "\" is not open");
  cache_.Clear();
  lock_.ForgetSize();
  if (stream_.Seek(0, 0) != 0 || !stream_.Truncate())
    throw qxdbf::EQxDBFIoError("TQxNTXIndex: can not empty \"" + ntx_file_name_ + "\": " + stream_.LastErrorText());
  header_.version = 1;
  header_.root = kNtxPageSize;
  header_.free_list = 0;
  lock_.WriteHeader(kNtxPageSize);
  file_length_ = kNtxPageSize;
  {
    TQxNTXBuffers::PageRef root = Editor().Allocate();
  }
  cache_.WriteDirty(stream_, ntx_file_name_);
  MeasureFile();
  cur_key_.clear();
  cur_recno_ = 0;
  resume_.valid = false;
}

bool TQxNTXIndex::BeginBatch() {
  Zap();
  return lock_.EnterBatch();
}

void TQxNTXIndex::EndBatch() {
  EndUpdate();
  lock_.LeaveBatch();
  lock_.WriteHeader(kNtxPageSize);
  cache_.Clear();
}

}  // namespace qxntx
