// The table's view of its active index order.
//
// The engine does not know how an index is stored. When a table has an
// active order, its read window asks the order which records come next in
// key order, always between Lock and Unlock, and reads those records itself;
// the table asks it whether a record lies in the order's key range. An
// index engine implements this interface and installs itself on the table
// (TQxSmartDBF::SetActiveOrder); a table without one reads in record order.
#pragma once

#include <cstdint>

namespace qxdbf {

class TActiveOrder {
 public:
  virtual ~TActiveOrder() = default;

  // The index file's read lock; false when it could not be taken within
  // the table's attempts. An order may take it only once a list below
  // needs the file, and then raises "TDBFDataSet: Can not read from index
  // file (FLock is false)." from that list when it is refused.
  virtual bool Lock() = 0;
  virtual void Unlock() = 0;

  // Each answers how many record numbers it wrote into `rec_nos` (at most
  // `slots`), in key order. REQUIRES: Lock held.
  // The first records of the order (of its range, when one is active).
  virtual int32_t FillFirst(int32_t* rec_nos, int32_t slots) = 0;
  // The last records; written into the last slots, ending at slots - 1.
  virtual int32_t FillLast(int32_t* rec_nos, int32_t slots) = 0;
  // The records after (before) `record` (the image of record `recno`).
  // FillPrior writes into the last slots like FillLast.
  virtual int32_t FillNext(const uint8_t* record, int32_t recno, int32_t* rec_nos, int32_t slots) = 0;
  virtual int32_t FillPrior(const uint8_t* record, int32_t recno, int32_t* rec_nos, int32_t slots) = 0;
  // Positions the order on `record` (the image of record `recno`) and
  // answers the record number it stands on: `recno`, another record when
  // the order does not hold this one (a unique or FOR index), or 0.
  virtual int32_t PositionOn(const uint8_t* record, int32_t recno) = 0;

  // Compares two records in the order's sequence (<0, 0, >0); `a` and `b`
  // are the images of records `recno_a` and `recno_b`. By record number
  // unless the order knows better.
  virtual int CompareRecords(const uint8_t* a, int32_t recno_a, const uint8_t* b, int32_t recno_b) {
    (void)a;
    (void)b;
    return recno_a < recno_b ? -1 : (recno_a > recno_b ? 1 : 0);
  }

  // Whether the order limits the table to a key range, and whether the
  // table's active record lies in it (true without a range).
  virtual bool HasRange() const = 0;
  virtual bool ActiveRecordInRange() = 0;
};

}  // namespace qxdbf
