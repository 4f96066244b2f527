// The table's cipher (TQxDBFCrypt) as its record transform: each record
// image is enciphered under its record number on the way to the file and
// deciphered on the way back, while the cipher is active. Plain bytes
// pass through untouched while it is not.
#pragma once

#include "dbf/dbf_crypt.h"
#include "dbf/record_transform.h"

namespace qxdbf {

class CryptRecordTransform : public TRecordTransform {
 public:
  explicit CryptRecordTransform(TQxDBFCrypt& crypt) : crypt_(crypt) {}

  // The cipher works on whole records: `offset` is 0 for every call the
  // engine makes (see EncodesFlagAlone for the deletion flag).
  void Decode(int32_t recno, int32_t offset, uint8_t* bytes, int32_t length) override;
  void Encode(int32_t recno, int32_t offset, uint8_t* bytes, int32_t length) override;
  bool EncodesFlagAlone() const override { return crypt_.EnciphersBytesAlone(); }
  bool Changes() const override { return crypt_.Active(); }

 private:
  TQxDBFCrypt& crypt_;
};

}  // namespace qxdbf
