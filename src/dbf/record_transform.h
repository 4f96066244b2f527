// A change of a record's bytes between the file and the engine: what the
// file stores is not what the fields read (a table cipher, keyed by record
// number so that equal records look different on disk).
//
// The table applies it in one place, RecordIo, which every read and every
// write of a record image goes through: the read window's fills in record
// and index order, the SetRecNo probe, the refresh after a lock and the
// re-read of a record under its lock before a post. Nothing else in the
// engine sees stored bytes, so a transform cannot be bypassed.
#pragma once

#include <cstdint>

namespace qxdbf {

class TRecordTransform {
 public:
  virtual ~TRecordTransform() = default;

  // `bytes` are `length` bytes of record `recno` (from 1) as the file holds
  // them, starting `offset` bytes into the record; turns them in place
  // into the plain bytes the fields read.
  virtual void Decode(int32_t recno, int32_t offset, uint8_t* bytes, int32_t length) = 0;
  // The reverse of Decode: plain bytes in, the bytes to store out.
  //
  // Whole records are passed with offset 0. The deletion flag is written
  // alone (offset 0, length 1), so that the rest of a record stays as other
  // programs left it, when the transform gives byte 0 the same stored form
  // alone as within its record (EncodesFlagAlone).
  virtual void Encode(int32_t recno, int32_t offset, uint8_t* bytes, int32_t length) = 0;
  // False for a transform that mixes the bytes of a record (a block
  // cipher): the deletion flag is then written by reading the record under
  // its lock, changing the flag and writing the whole record back.
  virtual bool EncodesFlagAlone() const { return true; }
  // False while the transform leaves bytes as they are (a cipher switched
  // off): reads and writes then skip it and the copy it works on.
  virtual bool Changes() const { return true; }
};

}  // namespace qxdbf
