// Writing records: the post of an edited record, appends and the deletion
// mark, each under the record (and for appends the header) lock of the
// table's lock layout, so that the legacy programs writing the same file at
// the same time never see a half-written change or lose one.
//
// An append takes the header lock first and computes the new record's
// number from the file size under it: two programs that both follow the
// layout can never append at the same position. The record and the
// end-of-file byte after it go out in one write before the header's count
// and date are raised; all of it under the header lock, so no byte lands on
// a record another program appends. Only the date and count bytes of the
// header are written, so nothing else in it needs reading first.
//
// A table opened exclusively keeps its record count in memory: an append
// is the one write of its record, and the header's count and date and the
// end marker are written at the close (or Flush). A crash in between leaves
// a header count below the records in the file and no marker; the count is
// taken from the file size everywhere, so the records are all there.
//
// An edit reads nothing and locks nothing until it is posted. The post
// locks the record, reads it again and lays over it only the fields the
// edit changed: another program's change to other fields made meanwhile
// stays. A deletion or recall writes the flag byte alone.
//
// Every byte of a record goes out through RecordIo (record_io.h), the one
// write path. The index locks are taken (LockKeys) before the record is
// written, and the keys follow in KeysAppended and KeysPosted right after,
// still under the record's locks. LockKeys also takes the disk space of
// the index pages a change may add, so a full disk stops the write before
// the record is written; a record write cut short by a full disk leaves
// bytes past the last whole record, which the record count (taken from the
// file size) does not see and the next append writes over.
#include <cstring>
#include <string>
#include <vector>

#include "dbf/errors.h"
#include "dbf/record_merge.h"
#include "dbf/smart_dbf.h"

namespace qxdbf {

namespace {

// Restores the proxy's position and releases the record lock on every way
// out of a write.
class RecordWriteScope {
 public:
  RecordWriteScope(TQxSmartDBF& table, TProxyStream& proxy, int32_t recno)
      : table_(table), proxy_(proxy), recno_(recno), position_(proxy.Seek(0, 1)) {}
  ~RecordWriteScope() {
    table_.UnlockRecord(recno_);
    if (position_ >= 0) proxy_.Seek(position_, 0);
  }
  RecordWriteScope(const RecordWriteScope&) = delete;
  RecordWriteScope& operator=(const RecordWriteScope&) = delete;

 private:
  TQxSmartDBF& table_;
  TProxyStream& proxy_;
  int32_t recno_;
  int32_t position_;
};

// Holds the indexes' locks from before a record is written until its keys
// are in place.
class KeysScope {
 public:
  KeysScope(TQxSmartDBF& table, bool locked) : table_(table), locked_(locked) {}
  ~KeysScope() {
    if (locked_) table_.UnlockKeys();
  }
  KeysScope(const KeysScope&) = delete;
  KeysScope& operator=(const KeysScope&) = delete;

 private:
  TQxSmartDBF& table_;
  bool locked_;
};

class HeaderScope {
 public:
  explicit HeaderScope(TQxSmartDBF& table) : table_(table) {}
  ~HeaderScope() { table_.UnlockHeader(); }
  HeaderScope(const HeaderScope&) = delete;
  HeaderScope& operator=(const HeaderScope&) = delete;

 private:
  TQxSmartDBF& table_;
};

}  // namespace

void TQxSmartDBF::RaiseWriteError() {
  std::string text = file_.Proxy().LastErrorText();
  if (text.size() > 500) text.resize(500);
  throw EQxDBFIoError("TQxSmartDBF: " + text);
}

void TQxSmartDBF::WriteRecord(int32_t recno, const uint8_t* record, bool end_marker) {
  // A landing image read before this write is older than the file.
  landing_recno_ = 0;
  if (!io_.Write(recno, record, end_marker)) RaiseWriteError();
}

void TQxSmartDBF::ShowWrittenRecord(int32_t recno, const uint8_t* record) {
  if (!window_.SelectBufferSlot(recno)) window_.PlaceRecord(recno, record);
  if (!CurrentSlotAccepted()) SyncToAcceptable(recno);
}

void TQxSmartDBF::ReadRecordImage(int32_t recno, uint8_t* record) {
  const int32_t n = io_.Read(recno, 1, record);
  if (n < 0) RaiseWriteError();
  if (n != 1)
    throw EQxDBFIoError("TQxSmartDBF.InternalPost: record " + std::to_string(recno) +
                        " is no longer in the file");
}

void TQxSmartDBF::WriteDeletionFlag(int32_t recno, uint8_t flag) {
  landing_recno_ = 0;
  if (!io_.WriteDeletionFlag(recno, flag)) RaiseWriteError();
}

void TQxSmartDBF::InternalEdit() {
  const uint8_t* active = ActiveBuffer();
  if (active == nullptr) return;
  edit_start_.assign(active, active + record_size_);
}

void TQxSmartDBF::InternalPost() {
  if (State() == dsInsert) {
    InternalAddRecord(ActiveBuffer(), true);
    // Runs a new record's memo replaced were never any record's: they stay taken.
    replaced_lobs_.clear();
    return;
  }
  PostEdit();
  ReleaseReplacedLobs();
}

void TQxSmartDBF::PostEdit() {
  uint8_t* active = ActiveBuffer();
  if (active == nullptr) return;
  int32_t recno = RecNoOf(active);
  if (!LockRecord(recno)) throw EQxDBFError("TQxSmartDBF.InternalPost: Can not lock DBF record.");
  RecordWriteScope scope(*this, file_.Proxy(), recno);
  // One block: the record as the file holds it under the lock, then the
  // record written over it. The keys to move are those of the stored
  // record, whoever changed it since the edit began.
  const size_t size = static_cast<size_t>(record_size_);
  std::vector<uint8_t> images(2 * size);
  uint8_t* stored = images.data();
  uint8_t* merged = stored + size;
  ReadRecordImage(recno, stored);
  KeepReplacedLobsOf(stored);
  if (!LockKeys()) throw EQxDBFError("TDBFDataSet.InternalPost: Can not Delete/add key to index file (FLock is false).");
  KeysScope keys(*this, true);
  std::memcpy(merged, stored, size);
  if (edit_start_.size() == size)
    MergeEditedFields(file_.FieldDefs(), record_size_, edit_start_.data(), active, merged);
  else
    std::memcpy(merged, active, size);
  WriteRecord(recno, merged, false);
  date_pending_ = true;
  // The buffers follow only a write that reached the file.
  std::memcpy(active, merged, size);
  const int32_t slot = window_.FindBufferSlot(recno);
  if (slot >= 0) std::memcpy(window_.SlotData(slot), merged, size);
  const int32_t target = KeepsKeys() ? KeysPosted(stored, merged, recno) : recno;
  if (!fast_post_record_) ShowPlacedRecord(recno, target, merged);
}

void TQxSmartDBF::FillAutoIncrements(uint8_t* buffer) {
  struct Restore {
    TQxSmartDBF& table;
    ~Restore() {
      table.sync_record_ = nullptr;
      table.filling_auto_inc_ = false;
      table.RefreshCodec();
    }
  } restore{*this};
  sync_record_ = buffer;
  filling_auto_inc_ = true;
  RefreshCodec();
  for (int i = 0; i < FieldCount(); ++i) {
    TField& field = Fields(i);
    if (field.DataType() != ftAutoInc || field.Tag() == nullptr) continue;
    auto& def = *static_cast<TQxDBFFieldDef*>(field.Tag());
    if (!file_.ReReadDescriptor(def)) RaiseWriteError();
    const uint32_t value = def.NativeNextAutoInc();
    def.SetNativeNextAutoInc(value + def.NativeStepAutoInc());
    if (!file_.WriteDescriptor(def)) RaiseWriteError();
    field.SetAsLargeInt(static_cast<int32_t>(value));
  }
}

void TQxSmartDBF::InternalAddRecord(uint8_t* buffer, bool append) {
  (void)append;  // a record is always added at the end
  // The header image is not read: only its date and count are written, and
  // the count comes from the file size (or from memory when the table is
  // held alone).
  if (!TakeHeaderLock(false))
    throw EQxDBFError("TQxSmartDBF.InternalAddRecord: Can not lock DBF header.");
  HeaderScope header(*this);
  if (file_.FieldDefs().AutoIncMark()) FillAutoIncrements(buffer);
  const int32_t count = held_count_ >= 0 ? held_count_ : file_.RecordCount();
  const int32_t recno = count + 1;
  if (!LockRecord(recno)) throw EQxDBFError("TQxSmartDBF.InternalAddRecord: Can not lock DBF record.");
  RecordWriteScope scope(*this, file_.Proxy(), recno);
  if (!LockKeys())
    throw EQxDBFError("TQxSmartDBF.InternalAddRecord: Can not add key to index file (FLock is false).");
  KeysScope keys(*this, true);
  std::memcpy(buffer + record_size_, &recno, 4);
  if (held_count_ >= 0) {
    // Over the trailing 0x1A byte or a partial record, if any; the count,
    // date and marker wait for the close.
    WriteRecord(recno, buffer, false);
    held_count_ = recno;
    file_.Header().SetRecordCount(static_cast<uint32_t>(recno));
    header_pending_ = true;
  } else {
    WriteRecord(recno, buffer, true);
    file_.Header().SetRecordCount(static_cast<uint32_t>(recno));
    file_.Header().SetDateToday();
    if (!file_.WriteDateAndCount()) RaiseWriteError();
    date_pending_ = false;
  }
  const int32_t target = KeysAppended(buffer, recno);
  if (!fast_post_record_) {
    if (target != recno) {
      ShowPlacedRecord(recno, target, buffer);
      return;
    }
    // Whatever the window held as record `recno` is older than these bytes.
    window_.PlaceRecord(recno, buffer);
    if (!CurrentSlotAccepted()) SyncToAcceptable(recno);
  }
}

void TQxSmartDBF::InternalDelete() { MarkDeleted(true); }

void TQxSmartDBF::FinishWrites() {
  if (NoLockMode()) {
    // Nobody else writes the file: the marker needs no lock, and the date
    // (with the count an exclusive table kept in memory) goes with the
    // header image already read.
    if (date_pending_ || header_pending_) {
      if (held_count_ >= 0) file_.Header().SetRecordCount(static_cast<uint32_t>(held_count_));
      file_.Header().SetDateToday();
      if (!file_.WriteHeader()) RaiseWriteError();
    }
    date_pending_ = header_pending_ = false;
    file_.EnsureEndOfFileMarker();
    return;
  }
  if (!date_pending_) return;
  date_pending_ = false;
  // Without the header lock the date stays as it is: it is not worth a
  // byte written where another program may be writing.
  if (!LockHeader()) return;
  HeaderScope header(*this);
  const TableHeader before = file_.Header();
  file_.Header().SetDateToday();
  if (std::memcmp(before.data(), file_.Header().data(), kHeaderSize) != 0 && !file_.WriteHeader())
    RaiseWriteError();
}

void TQxSmartDBF::MarkDeleted(bool flag) {
  uint8_t* active = ActiveBuffer();
  if (!Active() || active == nullptr) return;
  const uint8_t mark = flag ? kDeletedRecordFlag : kLiveRecordFlag;
  const int32_t recno = RecNoOf(active);
  if (!LockRecord(recno)) throw EQxDBFError("TQxSmartDBF.InternalPost: Can not lock DBF record.");
  RecordWriteScope scope(*this, file_.Proxy(), recno);
  // A key or FOR condition may look at the mark: the indexes see the
  // record as it stands in the file with the new mark.
  std::vector<uint8_t> before;
  if (KeepsKeys()) {
    before.resize(static_cast<size_t>(record_size_));
    ReadRecordImage(recno, before.data());
  }
  if (!LockKeys()) throw EQxDBFError("TDBFDataSet.InternalPost: Can not Delete/add key to index file (FLock is false).");
  KeysScope keys(*this, true);
  WriteDeletionFlag(recno, mark);
  date_pending_ = true;
  active[0] = mark;
  const int32_t slot = window_.FindBufferSlot(recno);
  if (slot >= 0) window_.SlotData(slot)[0] = active[0];
  if (!before.empty()) {
    std::vector<uint8_t> after = before;
    after[0] = mark;
    KeysPosted(before.data(), after.data(), recno);
  }
  if (!fast_post_record_) SyncToAcceptable(recno);
}

}  // namespace qxdbf
