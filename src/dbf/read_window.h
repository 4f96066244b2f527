// The read buffer of an open table: a window of consecutive records read
// with one call, from which the cursor's fetches are served.
//
//   slot:   0   1   2  ...  BufferRecords-1
//   forward window  (BufferBackward false): valid slots 0 .. BufferFilled-1
//   backward window (BufferBackward true):  valid slots
//                   BufferRecords-BufferFilled .. BufferRecords-1
//
// Valid slots always hold consecutive record numbers in ascending slot
// order. CurrentSlot is -1 before the first record and the window's end
// after the last. A read yields (bytes read) div (record length) records, so
// a trailing 0x1A byte or a partly written record never counts.
//
// Cursor states: before first (AtBof), on a record (neither), after last
// (AtEof), no records (both). The state changes only through the operations
// below; the table reads it through the accessors.
//
// Every record comes from the file through RecordIo::Read, so the window
// holds plain (decoded) records.
#pragma once

#include <cstdint>

#include "dbf/active_order.h"
#include "dbf/mem_mgr.h"
#include "dbf/record_io.h"

namespace qxdbf {

class ReadWindow {
 public:
  explicit ReadWindow(RecordIo& io) : io_(io) {}

  // Allocates the window for records of `record_size` bytes in `buffer_size`
  // bytes. Raises "TQxSmartDBF.InternalOpen: BufferSize too small!" when not
  // even one record fits.
  void Allocate(const void* owner, int32_t buffer_size, int32_t record_size);
  void Free();
  bool Allocated() const { return static_cast<bool>(buffer_); }
  // With an order the window holds records in its key order: the five
  // positioning operations below ask the order (under its lock) which
  // records to read. Null: record order. Not owned.
  void SetOrder(TActiveOrder* order) { order_ = order; }

  void InternalFirst();
  void InternalLast();
  // Answers whether records were obtained.
  bool FillForward();
  bool FillBackward();
  void GoToRecord(int32_t recno);
  void SkipNext();
  void SkipPrior();
  // Makes the valid slot holding `recno` current; false when none does.
  bool SelectBufferSlot(int32_t recno);
  // The valid slot holding `recno`, or -1.
  int32_t FindBufferSlot(int32_t recno) const;
  // Makes `record` (record `recno`'s bytes, just written or just read) the
  // window's one record and the cursor's, without reading: the next move
  // past it refills the window from the file, in record order or, with an
  // order, from the order's entry for `recno` (which must exist).
  void PlaceRecord(int32_t recno, const uint8_t* record);
  // PlaceRecord for `record` (record `recno`'s image, just read) when the
  // order holds the record (asked under its lock); otherwise GoToRecord,
  // which shows the entry the order has in its place.
  void LandOn(int32_t recno, const uint8_t* record);
  // Forgets every record: no records, cursor at both ends.
  void Empty();

  bool OnRecord() const {
    return !at_bof_ && !at_eof_ && current_slot_ >= FirstValidSlot() && current_slot_ < EndSlot();
  }
  bool AtBof() const { return at_bof_; }
  bool AtEof() const { return at_eof_; }
  int32_t CurrentSlot() const { return current_slot_; }
  int32_t BufferRecords() const { return buffer_records_; }
  int32_t BufferFilled() const { return buffer_filled_; }
  bool BufferBackward() const { return buffer_backward_; }
  uint8_t* SlotData(int32_t slot) const { return buffer_.data() + static_cast<size_t>(slot) * record_size_; }
  int32_t SlotRecNo(int32_t slot) const { return rec_nos_[slot]; }
  int32_t FirstValidSlot() const { return buffer_backward_ ? buffer_records_ - buffer_filled_ : 0; }
  int32_t EndSlot() const { return buffer_backward_ ? buffer_records_ : buffer_filled_; }
  // Read calls made so far (for tests and diagnostics).
  int64_t ReadCalls() const { return read_calls_; }

 private:
  // Reads up to `count` records from `first_recno` into slots from `slot`.
  int32_t ReadRecords(int32_t first_recno, int32_t count, int32_t slot);
  // The ordered forms of the positioning operations (read_window_ordered.cc).
  void OrderedFirst();
  void OrderedLast();
  bool OrderedForward();
  bool OrderedBackward();
  void OrderedGoTo(int32_t recno);
  // Reads the records rec_nos_[first .. first+count) lists into their
  // slots, runs of consecutive numbers in one read; records that cannot be
  // read (an index naming records past the end) are dropped and the rest
  // close up towards `first`. Answers the records kept.
  int32_t ReadListed(int32_t first, int32_t count);
  // Moves `count` slots (bytes and numbers) from `from` to `to`.
  void MoveSlots(int32_t from, int32_t to, int32_t count);

  RecordIo& io_;
  int32_t buffer_records_ = 0;    // slots in the window
  int32_t buffer_filled_ = 0;     // valid slots
  bool buffer_backward_ = false;  // valid slots sit at the end
  int32_t current_slot_ = -1;     // the cursor's slot
  bool at_bof_ = true;            // before the first record
  bool at_eof_ = true;            // after the last record
  TrackedBuffer buffer_;          // ReadBuffer: BufferSize + 10 bytes
  TrackedBuffer rec_nos_buffer_;  // BufferRecNos
  TrackedBuffer spare_;           // slot 0 saved across a refill that may find nothing
  int32_t* rec_nos_ = nullptr;
  int32_t record_size_ = 0;
  TActiveOrder* order_ = nullptr;
  TrackedBuffer fill_nos_buffer_;  // record numbers an order lists before they are kept
  int32_t* fill_nos_ = nullptr;
  int64_t read_calls_ = 0;
};

}  // namespace qxdbf
