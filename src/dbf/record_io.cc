#include "dbf/record_io.h"

#include <cstring>

#include "dbf/platform_file.h"
#include "dbf/table_header.h"

namespace qxdbf {

void RecordIo::Allocate(const void* owner, int32_t record_size) {
  record_size_ = record_size;
  scratch_ = TrackedBuffer(owner, "TQxSmartDBF", record_size + 1);
}

void RecordIo::Free() {
  scratch_.Reset();
  record_size_ = 0;
}

bool RecordIo::SeekRecord(int32_t recno) {
  const int32_t position = recno >= 1 ? file_.RecordPosition(recno) : -1;
  return position >= 0 && file_.Proxy().Seek(position, kSeekFromBeginning) == position;
}

int32_t RecordIo::Read(int32_t first_recno, int32_t count, uint8_t* records) {
  if (count <= 0) return 0;
  if (!SeekRecord(first_recno)) return -1;
  const int32_t bytes = file_.Proxy().Read(records, count * record_size_);
  if (bytes < 0) return -1;
  const int32_t obtained = bytes / record_size_;
  if (TRecordTransform* transform = ActiveTransform()) {
    for (int32_t i = 0; i < obtained; ++i)
      transform->Decode(first_recno + i, 0, records + static_cast<size_t>(i) * record_size_, record_size_);
  }
  return obtained;
}

bool RecordIo::Write(int32_t recno, const uint8_t* record, bool end_marker) {
  if (!SeekRecord(recno)) return false;
  // The caller's bytes stay plain: the cipher works on a copy. Without a
  // transform or marker the record goes out as it is, with no copy.
  const uint8_t* bytes = record;
  int32_t length = record_size_;
  TRecordTransform* transform = ActiveTransform();
  if (transform || end_marker) {
    uint8_t* scratch = scratch_.data();
    std::memcpy(scratch, record, static_cast<size_t>(record_size_));
    if (transform) transform->Encode(recno, 0, scratch, record_size_);
    if (end_marker) scratch[length++] = kEndOfFileMarker;
    bytes = scratch;
  }
  return file_.Proxy().Write(bytes, length) == length;
}

bool RecordIo::WriteDeletionFlag(int32_t recno, uint8_t flag) {
  TRecordTransform* transform = ActiveTransform();
  if (transform && !transform->EncodesFlagAlone()) return RewriteWithFlag(recno, flag);
  if (!SeekRecord(recno)) return false;
  if (transform) transform->Encode(recno, 0, &flag, 1);
  return file_.Proxy().Write(&flag, 1) == 1;
}

bool RecordIo::RewriteWithFlag(int32_t recno, uint8_t flag) {
  // The caller holds the record's lock, so the image read here is the
  // current one and nobody changes it before it goes back.
  uint8_t* scratch = scratch_.data();
  if (!SeekRecord(recno) || file_.Proxy().Read(scratch, record_size_) != record_size_) return false;
  transform_->Decode(recno, 0, scratch, record_size_);
  scratch[0] = flag;
  transform_->Encode(recno, 0, scratch, record_size_);
  return SeekRecord(recno) && file_.Proxy().Write(scratch, record_size_) == record_size_;
}

}  // namespace qxdbf
