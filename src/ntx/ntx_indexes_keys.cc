// TIndexes: keeping the keys of every open index current as the table
// appends and posts records, and following the table's file lock.
//
// One change to one index:
//
//   FLock --> [BeginUpdate] --> DeleteKey old / AddKey new --> [EndUpdate] --> UnLock
//
// The bracketed steps are left out while the index is already in its
// update state: the table is held alone, or holds its file lock.
#include "dbf/errors.h"
#include "ntx/ntx_indexes.h"

namespace qxntx {

namespace {

constexpr const char* kAppendRefused =
    "TQxSmartDBF.InternalAddRecord: Can not add key to index file (FLock is false).";
constexpr const char* kPostRefused = "TDBFDataSet.InternalPost: Can not Delete/add key to index file (FLock is false).";

// Holds one index's lock for one change.
class IndexLock {
 public:
  IndexLock(TQxNTXIndex& index, const char* refused) : index_(index) {
    if (!index_.FLock()) throw qxdbf::EQxDBFError(refused);
  }
  ~IndexLock() { index_.UnLock(); }
  IndexLock(const IndexLock&) = delete;
  IndexLock& operator=(const IndexLock&) = delete;

 private:
  TQxNTXIndex& index_;
};

}  // namespace

int32_t TIndexes::PlaceAfterWrite(TQxNTXIndex& index, const std::string& key, int32_t recno) {
  // Only an index that may leave the record out can show another one in
  // its place; the record itself stays current whenever it is there.
  if (&index != active_ || table_.FastPostRecord() || !(index.Unique() || index.HasFor())) return recno;
  if (index.SeekKey(key, false, recno, false) == recno) return recno;
  const int32_t found = index.SeekKey(key, true, 0, false);
  return found > 0 ? found : 0;
}

int32_t TIndexes::RecordAppended(const uint8_t* record, int32_t recno) {
  int32_t target = recno;
  for (auto& item : items_) {
    TQxNTXIndex& index = *item;
    if (!index.IsOpen()) continue;
    std::string key;
    table_.WithActiveRecord(record, recno, [&] {
      key = index.EvaluteKey();
      IndexLock lock(index, kAppendRefused);
      index.AddKey(key, recno);
    });
    const int32_t placed = PlaceAfterWrite(index, key, recno);
    if (placed != recno) target = placed;
  }
  return target;
}

int32_t TIndexes::RecordPosted(const uint8_t* before, const uint8_t* after, int32_t recno) {
  int32_t target = recno;
  for (auto& item : items_) {
    TQxNTXIndex& index = *item;
    if (!index.IsOpen()) continue;
    std::string old_key, new_key;
    bool old_for = true, new_for = true;
    table_.WithActiveRecord(before, recno, [&] {
      old_key = index.EvaluteKey();
      if (index.HasFor()) old_for = index.EvaluteFor();
    });
    table_.WithActiveRecord(after, recno, [&] {
      new_key = index.EvaluteKey();
      if (index.HasFor()) new_for = index.EvaluteFor();
    });
    // A FOR condition that changed its answer moves the entry in or out
    // even when the key stays.
    if (old_key == new_key && old_for == new_for) continue;
    table_.WithActiveRecord(after, recno, [&] {
      IndexLock lock(index, kPostRefused);
      index.Updating([&] {
        index.DeleteKey(old_key, recno);
        index.AddKey(new_key, recno);
      });
    });
    const int32_t placed = PlaceAfterWrite(index, new_key, recno);
    if (placed != recno) target = placed;
  }
  return target;
}

bool TIndexes::LockForWrite() {
  for (size_t i = 0; i < items_.size(); ++i) {
    if (!items_[i]->IsOpen() || items_[i]->FLock()) continue;
    while (i-- > 0)
      if (items_[i]->IsOpen()) items_[i]->UnLock();
    return false;
  }
  return true;
}

void TIndexes::UnlockAfterWrite() noexcept {
  for (auto& item : items_)
    if (item->IsOpen()) item->UnLock();
}

void TIndexes::TableLocked() {
  for (auto& item : items_)
    if (item->IsOpen()) item->BeginUpdate(true);
}

void TIndexes::TableUnlocking() {
  std::exception_ptr failure;
  for (auto& item : items_) {
    if (!item->IsOpen()) continue;
    try {
      item->EndUpdate();
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  }
  if (failure) std::rethrow_exception(failure);
}

}  // namespace qxntx
