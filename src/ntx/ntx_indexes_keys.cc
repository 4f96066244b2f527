// TIndexes: keeping the keys of every open index current as the table
// appends and posts records, and following the table's file lock.
//
// One change to one index:
//
//   FLock --> [BeginUpdate] --> DeleteKey old / AddKey new --> [EndUpdate] --> UnLock
//
// The bracketed steps are left out while the index is already in its
// update state: the table is held alone, or holds its file lock.
#include <functional>
#include <string>

#include "dbf/errors.h"
#include "ntx/ntx_indexes.h"

namespace qxntx {

namespace {

constexpr const char* kAppendRefused =
    "TQxSmartDBF.InternalAddRecord: Can not add key to index file (FLock is false).";
constexpr const char* kPostRefused = "TDBFDataSet.InternalPost: Can not Delete/add key to index file (FLock is false).";

// The indexes a written record's key change did not reach, and why: the
// record is in the table whatever happens to them, so every other index
// still takes its change, and the caller learns which did not.
class NotUpdated {
 public:
  // Answers whether the change went in.
  bool Try(TQxNTXIndex& index, const std::function<void()>& change) {
    try {
      change();
      return true;
    } catch (const std::exception& e) {
      if (!files_.empty()) {
        files_ += ", ";
        reasons_ += "; ";
      }
      files_ += "\"" + index.NTXFileName() + "\"";
      reasons_ += e.what();
      return false;
    }
  }
  // Raises EQxDBFIndexNotUpdated when any index failed.
  void Raise(int32_t recno, const char* done) const {
    if (!files_.empty()) throw qxdbf::EQxDBFIndexNotUpdated(recno, done, files_, reasons_);
  }

 private:
  std::string files_;
  std::string reasons_;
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
  NotUpdated failures;
  for (auto& item : items_) {
    TQxNTXIndex& index = *item;
    if (!index.IsOpen()) continue;
    std::string key;
    const bool added = failures.Try(index, [&] {
      table_.WithActiveRecord(record, recno, [&] {
        key = index.EvaluteKey();
        NtxLockGuard lock(index.FileLock(), NtxLockGuard::Reread::kNo);
        lock.Require(kAppendRefused);
        index.AddKey(key, recno);
      });
    });
    if (!added) continue;
    const int32_t placed = PlaceAfterWrite(index, key, recno);
    if (placed != recno) target = placed;
  }
  failures.Raise(recno, "stored");
  return target;
}

int32_t TIndexes::RecordPosted(const uint8_t* before, const uint8_t* after, int32_t recno) {
  int32_t target = recno;
  NotUpdated failures;
  for (auto& item : items_) {
    TQxNTXIndex& index = *item;
    if (!index.IsOpen()) continue;
    std::string new_key;
    bool changed = false;
    const bool moved = failures.Try(index, [&] {
      std::string old_key;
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
      changed = old_key != new_key || old_for != new_for;
      if (!changed) return;
      table_.WithActiveRecord(after, recno, [&] {
        NtxLockGuard lock(index.FileLock(), NtxLockGuard::Reread::kNo);
        lock.Require(kPostRefused);
        index.Updating([&] {
          index.DeleteKey(old_key, recno);
          index.AddKey(new_key, recno);
        });
      });
    });
    if (!moved || !changed) continue;
    const int32_t placed = PlaceAfterWrite(index, new_key, recno);
    if (placed != recno) target = placed;
  }
  failures.Raise(recno, "changed");
  return target;
}

bool TIndexes::LockForWrite() {
  for (size_t i = 0; i < items_.size(); ++i) {
    if (!items_[i]->IsOpen() || items_[i]->FLock()) continue;
    while (i-- > 0)
      if (items_[i]->IsOpen()) items_[i]->UnLock();
    return false;
  }
  try {
    for (auto& item : items_) item->ReserveForChange();
  } catch (...) {
    UnlockAfterWrite();
    throw;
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
