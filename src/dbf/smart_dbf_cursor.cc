// The table's record cursor: fetching through the read window, the
// deletion and filter tests, record numbers and positioning.
#include <cstring>

#include "dbf/smart_dbf.h"

#include "dbf/errors.h"

namespace qxdbf {

// ---- cursor -----------------------------------------------------------------

void TQxSmartDBF::InternalFirst() { window_.InternalFirst(); }
void TQxSmartDBF::InternalLast() { window_.InternalLast(); }

// Moves the window to the record number held in the buffer's trailer, so the cursor stands on
// whatever record that buffer shows.
void TQxSmartDBF::InternalSetToRecord(uint8_t* buffer) { window_.GoToRecord(RecNoOf(buffer)); }

void TQxSmartDBF::InternalGotoBookmark(const uint8_t* bookmark) {
  int32_t recno = 0;
  // The bookmark's first four bytes are the record number; memcpy reads them without needing the
  // bookmark to be aligned.
  std::memcpy(&recno, bookmark, 4);
  window_.GoToRecord(recno);
}

void TQxSmartDBF::InternalRefresh() {
  uint8_t* active = ActiveBuffer();
  // A blank buffer carries record number 0, so refreshing it leaves the window where it is rather
  // than asking for a nonexistent record.
  if (active != nullptr && RecNoOf(active) > 0) window_.GoToRecord(RecNoOf(active));
}

int TQxSmartDBF::GetRecNo() {
  // While WithActiveRecord shows a record under an explicit positive number, that number wins;
  // with number 0 the trailer of the shown buffer is read instead, and with no buffer at all the
  // answer is -1.
  if (sync_record_ != nullptr && sync_recno_ > 0) return sync_recno_;
  uint8_t* buffer = GetActiveRecBuf();
  return buffer == nullptr ? -1 : RecNoOf(buffer);
}

uint32_t TQxSmartDBF::StoredRecordCount() {
  TableHeader stored;
  if (!file_.ReadStoredHeader(stored))
    throw EQxDBFIoError("TQxSmartDBF: can not read the header of \"" + file_name_ + "\": " +
                        file_.Proxy().LastErrorText());
  return stored.RecordCount();
}

int TQxSmartDBF::GetRecordCount() {
  // A held count (any value from 0 up) stands in for the file's count; a negative value means none
  // is held.
  return held_count_ >= 0 ? held_count_ : file_.RecordCount();
}

void TQxSmartDBF::CopySlot(uint8_t* buffer) {
  const int32_t slot = window_.CurrentSlot();
  // The trailer after the record bytes gets its record number, a read status and the current flag,
  // the same layout ReadProbe and Lookup fill in.
  std::memcpy(buffer, window_.SlotData(slot), static_cast<size_t>(record_size_));
  const int32_t recno = window_.SlotRecNo(slot);
  std::memcpy(buffer + record_size_ + kTrailerRecNo, &recno, 4);
  buffer[record_size_ + kTrailerStatus] = kStatusRead;
  buffer[record_size_ + kTrailerFlag] = bfCurrent;
}

TGetResult TQxSmartDBF::FetchRecord(uint8_t* buffer, TGetMode mode) {
  TGetResult result = grOK;
  switch (mode) {
    case gmCurrent:
      // gmCurrent does not move the window; it fails only when the window stands on no record.
      if (!window_.OnRecord()) result = grError;
      break;
    case gmNext:
      window_.SkipNext();
      if (window_.AtEof()) result = grEOF;
      break;
    case gmPrior:
      window_.SkipPrior();
      if (window_.AtBof()) result = grBOF;
      break;
  }
  if (result == grOK) {
    CopySlot(buffer);
  } else {
    // On BOF, EOF or error the caller gets a freshly initialised blank record rather than stale
    // bytes.
    InternalInitRecord(blank_buffer_.data());
    std::memcpy(buffer, blank_buffer_.data(), static_cast<size_t>(RecBufSize()));
  }
  return result;
}

// Fetches through FilterBuffer until a record passes the filters.
TGetResult TQxSmartDBF::FetchAcceptable(uint8_t* buffer, TGetMode mode) {
  uint8_t* target = filter_buffer_.data();
  TGetResult result;
  bool accepted = false;
  for (;;) {
    result = FetchRecord(target, mode);
    if (result != grOK) break;
    // The test runs in dsFilter state so that field reads come from the filter buffer just
    // fetched.
    WithTempState(dsFilter, [&] { accepted = IsRecordAccepted(); });
    if (accepted) break;
    // gmCurrent would fetch the same rejected record forever, so a rejection there ends the loop
    // as an error.
    if (mode == gmCurrent) {
      result = grError;
      break;
    }
  }
  const uint8_t* source = result == grOK && accepted ? target : blank_buffer_.data();
  if (source == blank_buffer_.data()) InternalInitRecord(blank_buffer_.data());
  std::memcpy(buffer, source, static_cast<size_t>(RecBufSize()));
  return result;
}

TGetResult TQxSmartDBF::GetRecord(uint8_t* buffer, TGetMode mode, bool do_check) {
  (void)do_check;
  // The filtered path applies only when a filter, deleted-hiding or an index range could reject a
  // record; otherwise every fetched record is shown.
  if (Filtered() || set_deleted_ || (active_order_ != nullptr && active_order_->HasRange()))
    return FetchAcceptable(buffer, mode);
  return FetchRecord(buffer, mode);
}

uint8_t* TQxSmartDBF::GetActiveRecBuf() {
  // A temporarily shown record overrides the dataset state, so field reads during probes and scans
  // see that record.
  if (sync_record_ != nullptr) return sync_record_;
  switch (State()) {
    case dsBrowse:
    case dsEdit:
    case dsInsert:
    case dsNewValue:
    case dsOldValue:
    case dsCurValue:
      return ActiveBuffer();
    case dsSetKey: return key_buffer_.data();
    case dsCalcFields: return CalcBuffer();
    case dsFilter: return filter_buffer_.data();
    default: return nullptr;
  }
}

bool TQxSmartDBF::Deleted() {
  const uint8_t* buffer = GetActiveRecBuf();
  // The first byte of a record is its deletion mark.
  return buffer != nullptr && buffer[0] == kDeletedRecordFlag;
}

bool TQxSmartDBF::CurrentSlotAccepted() {
  if (!window_.OnRecord()) return false;
  // The destructor sets sync_record_ to null on every exit, including an exception from a filter
  // event.
  struct ClearPointer {
    uint8_t*& pointer;
    ~ClearPointer() { pointer = nullptr; }
  } clear{sync_record_};
  sync_record_ = window_.SlotData(window_.CurrentSlot());
  return IsRecordAccepted();
}

bool TQxSmartDBF::IsRecordAccepted() {
  bool accept = true;
  if (Filtered()) {
    if (OnFilterRecord) OnFilterRecord(*this, accept);
    if (accept && compiled_filter_) accept = compiled_filter_->Accepts();
    if (set_deleted_) accept = accept && !Deleted();
  } else if (set_deleted_) {
    accept = !Deleted();
  }
  // The index range check applies whether or not a filter is set.
  if (accept && active_order_ != nullptr) accept = active_order_->ActiveRecordInRange();
  return accept;
}

void TQxSmartDBF::SetActiveOrder(TActiveOrder* order) {
  active_order_ = order;
  window_.SetOrder(order);
}

bool TQxSmartDBF::ReadProbe(int32_t recno) {
  // A number past the end reads nothing whole, which answers it without
  // asking the file's size.
  if (recno < 1 || (held_count_ >= 0 && recno > held_count_)) return false;
  uint8_t* probe = blank_buffer_.data();
  // Through the table's one read path, so that the probe tests the record
  // the cursor would then show (decoded like every other read).
  if (io_.Read(recno, 1, probe) != 1) return false;
  // The trailer record number lets a filter that asks for RecNo see this record's number.
  std::memcpy(probe + record_size_ + kTrailerRecNo, &recno, 4);
  probe[record_size_ + kTrailerFlag] = bfCurrent;
  return true;
}

bool TQxSmartDBF::ProbeAccepted() {
  bool accepted = false;
  // Record number 0 makes GetRecNo read the trailer that ReadProbe filled in.
  WithActiveRecord(blank_buffer_.data(), [&] { accepted = IsRecordAccepted(); });
  return accepted;
}

bool TQxSmartDBF::RecordVisible(int32_t recno) {
  if (!Filtered() && !set_deleted_ && (active_order_ == nullptr || !active_order_->HasRange()))
    return recno >= 1 && recno <= GetRecordCount();
  return ReadProbe(recno) && ProbeAccepted();
}

bool TQxSmartDBF::ProbeLanding(int32_t recno) {
  // Cleared first so that a failed probe leaves no image for LandOnProbed to use.
  landing_recno_ = 0;
  if (!ReadProbe(recno) || !ProbeAccepted()) return false;
  // Kept apart from the probe buffer, which a failed fetch blanks.
  std::memcpy(landing_.data(), blank_buffer_.data(), static_cast<size_t>(record_size_));
  landing_recno_ = recno;
  return true;
}

void TQxSmartDBF::LandOnProbed(int32_t recno, const TActiveOrder* lister) {
  // The saved image is reused only for the same record and only in browse state; otherwise the
  // record is read again through SetRecNo.
  if (landing_recno_ != recno || State() != dsBrowse) {
    // The image is not used after a post either: it may be older.
    landing_recno_ = 0;
    SetRecNo(recno);
    return;
  }
  // Listed is true when there is no active order or the active order is the one the number came
  // from.
  LandOnImage(recno, active_order_ == nullptr || active_order_ == lister);
}

void TQxSmartDBF::LandOnImage(int32_t recno, bool listed) {
  FireBeforeScroll();
  // The scroll event may have moved the table and read elsewhere.
  if (landing_recno_ != recno)
    window_.GoToRecord(recno);
  else if (listed)
    window_.PlaceRecord(recno, landing_.data());
  else
    window_.LandOn(recno, landing_.data());
  landing_recno_ = 0;
  Resync();
  FireAfterScroll();
}

void TQxSmartDBF::WithActiveRecord(const uint8_t* record, const std::function<void()>& body) {
  WithActiveRecord(record, 0, body);
}

// Restore puts back both the pointer and the number on every exit, so calls can nest.
void TQxSmartDBF::WithActiveRecord(const uint8_t* record, int32_t recno, const std::function<void()>& body) {
  struct Restore {
    uint8_t*& pointer;
    int32_t& number;
    uint8_t* saved_pointer;
    int32_t saved_number;
    ~Restore() {
      pointer = saved_pointer;
      number = saved_number;
    }
  } restore{sync_record_, sync_recno_, sync_record_, sync_recno_};
  sync_record_ = const_cast<uint8_t*>(record);
  sync_recno_ = recno;
  body();
}

void TQxSmartDBF::SetRecNoHook(int recno) {
  // Numbers outside the table are refused: there is no record to probe.
  if (!ReadProbe(recno) || !ProbeAccepted()) return;
  // The window is centred on the record (in record order): a program that
  // sets a record number often walks from there.
  FireBeforeScroll();
  // Reaching this line means the probe accepted the record, so the window is placed without any
  // further filter check.
  window_.GoToRecord(recno);
  Resync();
  FireAfterScroll();
}

// Searches forward from recno, then backward. For example, with 10 to 12 rejected and EOF after
// 12, it walks back and finds 9, and the window is then centred on 9. If neither direction finds a
// record, the window is emptied.
void TQxSmartDBF::SyncToAcceptable(int32_t recno) {
  window_.SelectBufferSlot(recno);
  bool found = CurrentSlotAccepted();
  while (!found && !window_.AtEof()) {
    window_.SkipNext();
    found = CurrentSlotAccepted();
  }
  if (!found) {
    window_.GoToRecord(recno);
    found = CurrentSlotAccepted();
    while (!found && !window_.AtBof()) {
      window_.SkipPrior();
      found = CurrentSlotAccepted();
    }
  }
  if (!found) {
    window_.Empty();
    return;
  }
  // Re-centres the window on the accepted record, which may lie well away from the slot selected
  // first.
  window_.GoToRecord(window_.SlotRecNo(window_.CurrentSlot()));
}

}  // namespace qxdbf
