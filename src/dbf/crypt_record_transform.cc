/*
 * Passes each record image through the table's cipher, keyed by its record number, and changes the
 * bytes only while the cipher reports itself active.
 */
#include "dbf/crypt_record_transform.h"

#include <cassert>

namespace qxdbf {

void CryptRecordTransform::Decode(int32_t recno, int32_t offset, uint8_t* bytes, int32_t length) {
  assert(offset == 0);
  (void)offset;
  if (crypt_.Active()) crypt_.Decrypt(static_cast<uint32_t>(recno), bytes, length);
}

void CryptRecordTransform::Encode(int32_t recno, int32_t offset, uint8_t* bytes, int32_t length) {
  assert(offset == 0);
  (void)offset;
  if (crypt_.Active()) crypt_.Encrypt(static_cast<uint32_t>(recno), bytes, length);
}

}  // namespace qxdbf
