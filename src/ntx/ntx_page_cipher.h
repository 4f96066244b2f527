// The table's cipher over NTX pages: each 1024-byte page is enciphered
// under its file offset on its way to the file and deciphered on its way
// back, while the cipher is active. The header page (offset 0) is never
// enciphered, so an index stays recognisable and its key readable.
#pragma once

#include <cstdint>

#include "dbf/dbf_crypt.h"

namespace qxntx {

class NtxPageCipher {
 public:
  explicit NtxPageCipher(qxdbf::TQxDBFCrypt* crypt = nullptr) : crypt_(crypt) {}
  void SetCrypt(qxdbf::TQxDBFCrypt* crypt) { crypt_ = crypt; }
  bool Active() const { return crypt_ != nullptr && crypt_->Active(); }

  // `bytes` hold `length` bytes of the file from `offset` (a page boundary);
  // every whole page in them but the header is enciphered in place.
  void Encipher(uint32_t offset, uint8_t* bytes, int64_t length) const;
  void Decipher(uint32_t offset, uint8_t* bytes, int64_t length) const;

 private:
  qxdbf::TQxDBFCrypt* crypt_;  // not owned: the table's Crypt
};

}  // namespace qxntx
