// TQxNTXIndex::ReCrypt: moving an index's pages from the table's cipher to
// another, page by page under the index lock.
#include <vector>

#include "dbf/errors.h"
#include "ntx/ntx_index.h"
#include "ntx/ntx_page_cipher.h"

namespace qxntx {

void TQxNTXIndex::ReCrypt(qxdbf::TQxDBFCrypt& other) {
  if (!IsOpen()) return;
  NtxLockGuard guard(lock_, NtxLockGuard::Reread::kNo);
  guard.Require("TQxNTXIndex.ReCrypt: Can not lock index file (FLock is false).");
  EndUpdate();
  cache_.Clear();
  const NtxPageCipher from(&table_.Crypt());
  const NtxPageCipher to(&other);
  const int32_t size = stream_.GetSize();
  std::vector<uint8_t> page(kNtxPageSize);
  const auto fail = [&](const char* what) {
    throw qxdbf::EQxDBFIoError(std::string("TQxNTXIndex.ReCrypt: can not ") + what + " \"" + ntx_file_name_ +
                               "\": " + stream_.LastErrorText());
  };
  for (int32_t at = kNtxPageSize; at + kNtxPageSize <= size; at += kNtxPageSize) {
    if (stream_.Seek(at, 0) != at || stream_.Read(page.data(), kNtxPageSize) != kNtxPageSize) fail("read");
    from.Decipher(static_cast<uint32_t>(at), page.data(), kNtxPageSize);
    to.Encipher(static_cast<uint32_t>(at), page.data(), kNtxPageSize);
    if (stream_.Seek(at, 0) != at || stream_.Write(page.data(), kNtxPageSize) != kNtxPageSize) fail("write");
  }
  // Other programs drop the pages they hold.
  lock_.PublishVersion();
}

}  // namespace qxntx
