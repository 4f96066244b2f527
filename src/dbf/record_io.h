// The one door between a table's record images and its file.
//
// Every record the engine reads comes through Read and every record it
// writes goes through Write or WriteDeletionFlag. That is the place where
// record-level features join the table:
//   - the record transform (TRecordTransform: the cipher), applied here to
//     every image read and written, by record number;
//   - the record filter: the table's acceptance test (Filter, the filter
//     event, SetDeleted, the order's range) is evaluated only on images this
//     class handed out, so it sees the plain bytes on every path;
//   - index key maintenance: the table's KeysAppended and KeysPosted,
//     called after Write succeeded, under the record (and header) lock.
//
// This layer positions and moves bytes; it knows nothing of cursors or
// locks. REQUIRES of every write: the lock that covers the bytes is held.
#pragma once

#include <cstdint>
#include <memory>

#include "dbf/dbf_file.h"
#include "dbf/mem_mgr.h"
#include "dbf/record_transform.h"

namespace qxdbf {

class RecordIo {
 public:
  explicit RecordIo(DbfFile& file) : file_(file) {}
  RecordIo(const RecordIo&) = delete;
  RecordIo& operator=(const RecordIo&) = delete;

  DbfFile& File() { return file_; }

  // Sizes the write scratch for records of `record_size` bytes (an open
  // table's); tracked under `owner`.
  void Allocate(const void* owner, int32_t record_size);
  void Free();

  // The transform (none by default). Changing it while records are held in
  // memory leaves them in the old form: the table allows it only while
  // closed.
  void SetTransform(std::unique_ptr<TRecordTransform> transform) { transform_ = std::move(transform); }
  TRecordTransform* Transform() const { return transform_.get(); }
  // The transform, when it changes bytes now; else null.
  TRecordTransform* ActiveTransform() const { return transform_ && transform_->Changes() ? transform_.get() : nullptr; }

  // Reads up to `count` consecutive records from `first_recno` into
  // `records` (count record images) with one read call, decoded. Answers the
  // whole records read: fewer at the end of the file (a trailing 0x1A byte
  // or a record being written never counts), -1 when the position cannot be
  // reached or the read fails (the proxy's LastErrorText says why).
  int32_t Read(int32_t first_recno, int32_t count, uint8_t* records);

  // Writes the image of record `recno`, encoded, with the 0x1A end-of-file
  // byte after it in the same call when `end_marker`. `record` is left as
  // it is. False when the write failed. REQUIRES: the record's lock (and for
  // the marker the header lock), or a file nobody else writes.
  bool Write(int32_t recno, const uint8_t* record, bool end_marker);
  // Writes the deletion flag byte of record `recno` alone, encoded (the
  // whole record, re-read, when the transform cannot encode it alone).
  // REQUIRES: the record's lock.
  bool WriteDeletionFlag(int32_t recno, uint8_t flag);

 private:
  bool RewriteWithFlag(int32_t recno, uint8_t flag);
  // Positions the proxy on the first byte of record `recno`.
  bool SeekRecord(int32_t recno);

  DbfFile& file_;
  std::unique_ptr<TRecordTransform> transform_;
  TrackedBuffer scratch_;  // a record and the end marker, encoded for a write
  int32_t record_size_ = 0;
};

}  // namespace qxdbf
