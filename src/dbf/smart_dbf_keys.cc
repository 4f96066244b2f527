// The table's side of keeping its indexes current: the writes hand every
// appended or changed record to the installed index set, which adds and
// moves the keys, and put the cursor where the active index shows the
// record. The index set also follows the table's file lock.
#include "dbf/dbf_ntx.h"

namespace qxdbf {

bool TQxSmartDBF::ReadRecordAt(int32_t recno, uint8_t* record) {
  if (!Active() || recno < 1) return false;
  TProxyStream& proxy = file_.Proxy();
  const int32_t position = proxy.Seek(0, 1);
  const bool read = io_.Read(recno, 1, record) == 1;
  if (position >= 0) proxy.Seek(position, 0);
  return read;
}

void TQxSmartDBF::ShowPlacedRecord(int32_t recno, int32_t target, const uint8_t* record) {
  if (target == recno && ActiveOrder() == nullptr) {
    ShowWrittenRecord(recno, record);
  } else if (target == recno) {
    // The record may have moved in the active order: the window starts
    // again from it, and its neighbours come from the order.
    window_.PlaceRecord(recno, record);
    if (!CurrentSlotAccepted()) SyncToAcceptable(recno);
  } else if (target > 0) {
    window_.GoToRecord(target);
    SyncToAcceptable(target);
  } else {
    window_.InternalFirst();
  }
}

int32_t TQxDBFNTX::KeysAppended(const uint8_t* record, int32_t recno) {
  return KeepsKeys() ? indexes_->RecordAppended(record, recno) : recno;
}

int32_t TQxDBFNTX::KeysPosted(const uint8_t* before, const uint8_t* after, int32_t recno) {
  return KeepsKeys() ? indexes_->RecordPosted(before, after, recno) : recno;
}

void TQxDBFNTX::FileLockTaken() {
  if (KeepsKeys()) indexes_->TableLocked();
}

bool TQxDBFNTX::FileLockEnding() {
  if (!KeepsKeys()) return true;
  try {
    indexes_->TableUnlocking();
  } catch (...) {
    // The lock stays: the pages still waiting keep nobody else's change
    // out of step, and the next UnLock tries again.
    return false;
  }
  return true;
}

}  // namespace qxdbf
