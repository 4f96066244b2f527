// The read window in the key order of an active index order.
//
// The order lists record numbers; the window reads those records (runs of
// consecutive numbers in one read) and keeps the invariant of the record
// order's window: valid slots hold the records in ascending key order.
// Every listing happens under the order's lock, released also when the
// listing raises.
#include <cstring>

#include "dbf/errors.h"
#include "dbf/read_window.h"

namespace qxdbf {

namespace {

class OrderLock {
 public:
  explicit OrderLock(TActiveOrder& order) : order_(order) {
    if (!order_.Lock()) throw EQxDBFError("TDBFDataSet: Can not read from index file (FLock is false).");
  }
  ~OrderLock() { order_.Unlock(); }
  OrderLock(const OrderLock&) = delete;
  OrderLock& operator=(const OrderLock&) = delete;

 private:
  TActiveOrder& order_;
};

}  // namespace

int32_t ReadWindow::ReadListed(int32_t first, int32_t count) {
  int32_t kept = 0;
  for (int32_t i = 0; i < count;) {
    const int32_t start = rec_nos_[first + i];
    int32_t run = 1;
    while (i + run < count && rec_nos_[first + i + run] == start + run) ++run;
    // The slots written lie at or before the run just listed: nothing not
    // yet read is overwritten.
    const int32_t got = ReadRecords(start, run, first + kept);
    for (int32_t j = 0; j < got; ++j) rec_nos_[first + kept + j] = start + j;
    kept += got;
    i += run;
  }
  return kept;
}

void ReadWindow::MoveSlots(int32_t from, int32_t to, int32_t count) {
  if (from == to || count <= 0) return;
  std::memmove(SlotData(to), SlotData(from), static_cast<size_t>(count) * record_size_);
  std::memmove(rec_nos_ + to, rec_nos_ + from, static_cast<size_t>(count) * 4);
}

void ReadWindow::OrderedFirst() {
  at_bof_ = true;
  at_eof_ = false;
  buffer_backward_ = false;
  current_slot_ = -1;
  int32_t listed = 0;
  {
    OrderLock lock(*order_);
    listed = order_->FillFirst(rec_nos_, buffer_records_);
  }
  buffer_filled_ = ReadListed(0, listed);
  if (buffer_filled_ == 0) at_bof_ = at_eof_ = true;
}

void ReadWindow::OrderedLast() {
  at_bof_ = false;
  at_eof_ = true;
  buffer_backward_ = true;
  current_slot_ = buffer_records_;
  int32_t listed = 0;
  {
    OrderLock lock(*order_);
    listed = order_->FillLast(rec_nos_, buffer_records_);
  }
  const int32_t first = buffer_records_ - listed;
  buffer_filled_ = ReadListed(first, listed);
  MoveSlots(first, buffer_records_ - buffer_filled_, buffer_filled_);
  if (buffer_filled_ == 0) at_bof_ = at_eof_ = true;
}

bool ReadWindow::OrderedForward() {
  if (buffer_filled_ <= 0) return false;
  const int32_t last = buffer_backward_ ? buffer_records_ - 1 : buffer_filled_ - 1;
  int32_t listed = 0;
  {
    OrderLock lock(*order_);
    listed = order_->FillNext(SlotData(last), rec_nos_[last], fill_nos_, buffer_records_);
  }
  // Nothing after: the window keeps its records.
  if (listed == 0) return false;
  std::memcpy(rec_nos_, fill_nos_, static_cast<size_t>(listed) * 4);
  const int32_t kept = ReadListed(0, listed);
  if (kept == 0) return false;
  buffer_filled_ = kept;
  buffer_backward_ = false;
  current_slot_ = 0;
  return true;
}

bool ReadWindow::OrderedBackward() {
  if (buffer_filled_ < 1) return false;
  const int32_t first = FirstValidSlot();
  int32_t listed = 0;
  {
    OrderLock lock(*order_);
    listed = order_->FillPrior(SlotData(first), rec_nos_[first], fill_nos_, buffer_records_);
  }
  if (listed == 0) return false;
  const int32_t start = buffer_records_ - listed;
  std::memcpy(rec_nos_ + start, fill_nos_ + start, static_cast<size_t>(listed) * 4);
  const int32_t kept = ReadListed(start, listed);
  if (kept == 0) return false;
  MoveSlots(start, buffer_records_ - kept, kept);
  buffer_filled_ = kept;
  buffer_backward_ = true;
  current_slot_ = buffer_records_ - 1;
  return true;
}

void ReadWindow::OrderedGoTo(int32_t recno) {
  OrderLock lock(*order_);
  buffer_backward_ = false;
  int32_t on = ReadRecords(recno, 1, 0) == 1 ? order_->PositionOn(SlotData(0), recno) : 0;
  if (on != 0 && on != recno && ReadRecords(on, 1, 0) != 1) on = 0;
  if (on == 0) {
    Empty();
    return;
  }
  rec_nos_[0] = on;
  const int32_t listed = order_->FillNext(SlotData(0), on, rec_nos_ + 1, buffer_records_ - 1);
  buffer_filled_ = 1 + ReadListed(1, listed);
  current_slot_ = 0;
  at_bof_ = at_eof_ = false;
}

void ReadWindow::LandOn(int32_t recno, const uint8_t* record) {
  int32_t on = recno;
  if (order_ != nullptr) {
    OrderLock lock(*order_);
    on = order_->PositionOn(record, recno);
  }
  if (on == recno)
    PlaceRecord(recno, record);
  else
    GoToRecord(recno);
}

}  // namespace qxdbf
