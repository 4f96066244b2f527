/*
 * Keeps a window of consecutive table records in one buffer, pairs each slot with its record
 * number in rec_nos_, and moves a cursor (current_slot_) through it. When the cursor runs off
 * either edge, the window refills from the file through io_. A forward fill packs slots from 0
 * upward. A backward fill packs them so they end at slot buffer_records_ - 1, and buffer_backward_
 * records which layout holds. With order_ set, each positioning call goes to its Ordered
 * counterpart instead. Allocate must precede every other call, since it creates the slot arrays.
 */
#include "dbf/read_window.h"

#include <algorithm>
#include <cstring>

#include "dbf/errors.h"

namespace qxdbf {

void ReadWindow::Allocate(const void* owner, int32_t buffer_size, int32_t record_size) {
  Free();
  // Example: buffer_size 4000, record_size 300 gives 13 slots with 100 bytes unused; buffer_size
  // 200 gives 0 slots and throws.
  if (record_size <= 0 || buffer_size / record_size == 0)
    throw EQxDBFBadArgument("TQxSmartDBF.InternalOpen: BufferSize too small!");
  record_size_ = record_size;
  buffer_records_ = buffer_size / record_size;
  buffer_ = TrackedBuffer(owner, "TQxSmartDBF", buffer_size + 10);
  // Four bytes per slot for the int32_t record numbers; fill_nos_ is sized the same way.
  rec_nos_buffer_ = TrackedBuffer(owner, "TQxSmartDBF", buffer_records_ * 4);
  rec_nos_ = reinterpret_cast<int32_t*>(rec_nos_buffer_.data());
  // One record of room, used by FillForward to put slot 0 back.
  spare_ = TrackedBuffer(owner, "TQxSmartDBF", record_size);
  fill_nos_buffer_ = TrackedBuffer(owner, "TQxSmartDBF", buffer_records_ * 4);
  fill_nos_ = reinterpret_cast<int32_t*>(fill_nos_buffer_.data());
  Empty();
}

void ReadWindow::Free() {
  buffer_.Reset();
  rec_nos_buffer_.Reset();
  spare_.Reset();
  fill_nos_buffer_.Reset();
  rec_nos_ = nullptr;
  fill_nos_ = nullptr;
  buffer_records_ = 0;
  buffer_filled_ = 0;
  buffer_backward_ = false;
  current_slot_ = -1;
  at_bof_ = at_eof_ = true;
}

void ReadWindow::Empty() {
  buffer_filled_ = 0;
  buffer_backward_ = false;
  current_slot_ = -1;
  at_bof_ = at_eof_ = true;
}

// Makes a given record the whole window, without reading the file.
void ReadWindow::PlaceRecord(int32_t recno, const uint8_t* record) {
  std::memcpy(SlotData(0), record, static_cast<size_t>(record_size_));
  rec_nos_[0] = recno;
  buffer_filled_ = 1;
  buffer_backward_ = false;
  current_slot_ = 0;
  at_bof_ = at_eof_ = false;
}

int32_t ReadWindow::ReadRecords(int32_t first_recno, int32_t count, int32_t slot) {
  // Record numbers the file cannot place, and failed or empty reads, all answer 0, which callers
  // take as nothing read.
  if (count <= 0 || first_recno < 1 || io_.File().RecordPosition(first_recno) < 0) return 0;
  ++read_calls_;
  const int32_t obtained = io_.Read(first_recno, count, SlotData(slot));
  return obtained > 0 ? obtained : 0;
}

void ReadWindow::InternalFirst() {
  if (order_ != nullptr) return OrderedFirst();
  at_bof_ = true;
  at_eof_ = false;
  buffer_backward_ = false;
  current_slot_ = -1;
  // Example: 13 slots and 5 records give buffer_filled_ 5, rec_nos_ 1..5, cursor at -1 until the
  // first skip.
  buffer_filled_ = ReadRecords(1, buffer_records_, 0);
  for (int32_t i = 0; i < buffer_filled_; ++i) rec_nos_[i] = i + 1;
  if (buffer_filled_ == 0) at_bof_ = at_eof_ = true;
}

void ReadWindow::InternalLast() {
  if (order_ != nullptr) return OrderedLast();
  at_bof_ = false;
  at_eof_ = true;
  buffer_backward_ = true;
  // Starts one past the top slot so the first SkipPrior lands on the last record.
  current_slot_ = buffer_records_;
  const int32_t count = io_.File().RecordCount();
  if (count == 0) {
    buffer_filled_ = 0;
    at_bof_ = at_eof_ = true;
    return;
  }
  // Example: 100 records, 13 slots: first 88, all 13 slots. 5 records: first 1, slots 8..12
  // holding 1..5.
  const int32_t first = std::max(1, count - buffer_records_ + 1);
  const int32_t wanted = count - first + 1;
  const int32_t obtained = ReadRecords(first, wanted, buffer_records_ - wanted);
  // The file may have shrunk since it was measured; keep what was read.
  if (obtained < wanted) {
    buffer_backward_ = false;
    // Rereads into slot 0 in forward layout, cursor one past the last record read.
    buffer_filled_ = obtained > 0 ? ReadRecords(first, obtained, 0) : 0;
    for (int32_t i = 0; i < buffer_filled_; ++i) rec_nos_[i] = first + i;
    current_slot_ = buffer_filled_;
    if (buffer_filled_ == 0) at_bof_ = true;
    return;
  }
  buffer_filled_ = wanted;
  for (int32_t i = 0; i < buffer_filled_; ++i) rec_nos_[buffer_records_ - 1 - i] = count - i;
}

bool ReadWindow::FillForward() {
  if (order_ != nullptr) return OrderedForward();
  if (buffer_filled_ <= 0) return false;
  // The highest record number sits in the top slot in backward layout, else in the last filled
  // slot.
  const int32_t last = rec_nos_[buffer_backward_ ? buffer_records_ - 1 : buffer_filled_ - 1];
  // When nothing whole comes back (the 0x1A byte or a record being
  // written), the window keeps its records: slot 0 is put back as it was.
  std::memcpy(spare_.data(), SlotData(0), static_cast<size_t>(record_size_));
  const int32_t obtained = ReadRecords(last + 1, buffer_records_, 0);
  if (obtained == 0) {
    std::memcpy(SlotData(0), spare_.data(), static_cast<size_t>(record_size_));
    return false;
  }
  buffer_filled_ = obtained;
  buffer_backward_ = false;
  current_slot_ = 0;
  for (int32_t i = 0; i < buffer_filled_; ++i) rec_nos_[i] = last + 1 + i;
  return true;
}

bool ReadWindow::FillBackward() {
  if (order_ != nullptr) return OrderedBackward();
  if (buffer_filled_ < 1) return false;
  const int32_t first = rec_nos_[buffer_backward_ ? buffer_records_ - buffer_filled_ : 0];
  // Example: 13 slots, first 20: start 7, n 13, slots 0..12 hold 7..19. First 5: start 1, n 4,
  // slots 9..12 hold 1..4. First 1: n 0, nothing to read.
  const int32_t start = std::max(1, first - buffer_records_);
  const int32_t n = first - start;
  if (n <= 0) return false;
  const int32_t obtained = ReadRecords(start, n, buffer_records_ - n);
  if (obtained < n) {
    // The file lost records under us; what is left starts over from there.
    GoToRecord(start);
    return buffer_filled_ > 0;
  }
  buffer_filled_ = n;
  buffer_backward_ = true;
  current_slot_ = buffer_records_ - 1;
  for (int32_t i = 0; i < n; ++i) rec_nos_[buffer_records_ - 1 - i] = first - 1 - i;
  return true;
}

void ReadWindow::GoToRecord(int32_t recno) {
  if (order_ != nullptr) return OrderedGoTo(recno);
  // Centres the window: record 50 with 13 slots starts at 44 and puts the cursor at slot 6.
  const int32_t start = std::max(1, recno - buffer_records_ / 2);
  buffer_filled_ = ReadRecords(start, buffer_records_, 0);
  buffer_backward_ = false;
  if (buffer_filled_ == 0) {
    at_bof_ = at_eof_ = true;
    return;
  }
  at_bof_ = at_eof_ = false;
  current_slot_ = 0;
  for (int32_t i = 0; i < buffer_filled_; ++i) {
    rec_nos_[i] = start + i;
    // If recno lies past what came back, the cursor stays at slot 0.
    if (start + i == recno) current_slot_ = i;
  }
}

void ReadWindow::SkipNext() {
  at_bof_ = false;
  ++current_slot_;
  // Past the filled slots a forward fill is tried; if it fails, the cursor stops at the end with
  // at_eof_ set.
  if (current_slot_ < EndSlot()) return;
  if (FillForward()) return;
  current_slot_ = EndSlot();
  at_eof_ = true;
}

void ReadWindow::SkipPrior() {
  at_eof_ = false;
  --current_slot_;
  // Below the first valid slot a backward fill is tried; failing that, the cursor rests just
  // before it with at_bof_ set.
  if (current_slot_ >= FirstValidSlot()) return;
  if (!FillBackward()) {
    at_bof_ = true;
    current_slot_ = FirstValidSlot() - 1;
  }
}

int32_t ReadWindow::FindBufferSlot(int32_t recno) const {
  // Only filled slots are scanned, so stale numbers in unfilled slots never match.
  for (int32_t slot = FirstValidSlot(); slot < EndSlot(); ++slot)
    if (rec_nos_[slot] == recno) return slot;
  return -1;
}

bool ReadWindow::SelectBufferSlot(int32_t recno) {
  const int32_t slot = FindBufferSlot(recno);
  if (slot < 0) return false;
  current_slot_ = slot;
  at_bof_ = at_eof_ = false;
  return true;
}

}  // namespace qxdbf
