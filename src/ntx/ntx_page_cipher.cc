/*
 * Runs the table cipher over each whole page of a buffer, keyed by that page's file offset. It
 * skips offset 0, any trailing part-page, and everything while inactive.
 */
#include "ntx/ntx_page_cipher.h"

#include "ntx/ntx_format.h"

namespace qxntx {

void NtxPageCipher::Encipher(uint32_t offset, uint8_t* bytes, int64_t length) const {
  if (!Active()) return;
  for (int64_t at = 0; at + kNtxPageSize <= length; at += kNtxPageSize) {
    const auto page = static_cast<uint32_t>(offset + at);
    if (page != 0) crypt_->Encrypt(page, bytes + at, kNtxPageSize);
  }
}

void NtxPageCipher::Decipher(uint32_t offset, uint8_t* bytes, int64_t length) const {
  if (!Active()) return;
  for (int64_t at = 0; at + kNtxPageSize <= length; at += kNtxPageSize) {
    const auto page = static_cast<uint32_t>(offset + at);
    if (page != 0) crypt_->Decrypt(page, bytes + at, kNtxPageSize);
  }
}

}  // namespace qxntx
