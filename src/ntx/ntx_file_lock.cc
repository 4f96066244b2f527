// NtxFileLock: the index lock byte, its nesting, the header re-read and
// the published version (the states are drawn in ntx_file_lock.h).
#include "ntx/ntx_file_lock.h"

#include <algorithm>
#include <utility>

#include "dbf/busy_wait.h"
#include "dbf/errors.h"
#include "dbf/lock_protocol.h"

namespace qxntx {

namespace {

// The byte other programs lock in the index file to read or change it;
// false for a protocol that locks nothing.
bool IndexLockOffset(qxdbf::LockProtocolType protocol, uint32_t& offset) {
  // lpClipperForFoxLob locks byte 0. Any protocol not listed locks nothing, and Take then only
  // counts nesting.
  switch (protocol) {
    case qxdbf::lpDB4Lock: offset = qxdbf::kDB4HeaderLock; return true;
    case qxdbf::lpClipperLock: offset = qxdbf::kClipperLockBase; return true;
    case qxdbf::lpFoxLock: offset = qxdbf::kFoxHeaderLock; return true;
    case qxdbf::lpClipperForFoxLob: offset = 0; return true;
    default: return false;
  }
}

}  // namespace

NtxFileLock::NtxFileLock(qxdbf::TQxDBFNTX& table, qxdbf::TProxyStream& stream, NtxHeader& header,
                         const std::string& file_name, std::function<void()> new_version)
    : table_(table), stream_(stream), header_(header), file_name_(file_name), new_version_(std::move(new_version)) {}

// ---- open and close -------------------------------------------------------------

void NtxFileLock::Opened(bool held_alone) {
  held_alone_ = held_alone;
  // An index held alone cannot be changed by others, so its header starts stable and is not
  // re-read.
  stable_ = held_alone;
}

void NtxFileLock::Closed() noexcept {
  depth_ = 0;
  size_seen_ = -1;
  // Every flag is reset, so a reopened index starts with no nesting and no lock.
  stable_ = held_alone_ = update_holds_lock_ = byte_locked_ = batch_ = changed_ = false;
}

// ---- nesting --------------------------------------------------------------------

bool NtxFileLock::Take() {
  std::lock_guard<std::mutex> guard(take_mutex_);
  ++requests_;  // counted at every call: a refused one changes nothing listed
  uint32_t offset = 0;
  // Nested calls, an index held alone and a protocol without a lock byte only add depth. Only the
  // outermost call with a lock byte touches the file.
  if (depth_ > 0 || held_alone_ || !IndexLockOffset(table_.LockProtocol(), offset)) {
    ++depth_;
    return true;
  }
  // A WaitBusyRes below 1 still gives one attempt. With 3, there are three tries with about 1 ms
  // of waiting between them and none after the last.
  const int32_t attempts = std::max<int32_t>(table_.WaitBusyRes(), 1);
  for (int32_t i = 0; i < attempts; ++i) {
    if (stream_.Lock(offset, 1)) {
      byte_locked_ = true;
      ++depth_;
      return true;
    }
    if (i + 1 < attempts) qxdbf::BusyWait(false, 0.001);
  }
  // A refused take leaves depth unchanged, so the caller must not call Release for it.
  return false;
}

bool NtxFileLock::Release() {
  std::lock_guard<std::mutex> guard(release_mutex_);
  // A Release with no matching Take answers false and changes nothing.
  if (depth_ == 0) return false;
  if (--depth_ > 0) return true;
  size_seen_ = -1;  // other writers may change the file from now on
  // Only the outermost Release unlocks the byte, and only if Take actually locked it.
  if (!byte_locked_) return true;
  byte_locked_ = false;
  uint32_t offset = 0;
  if (!IndexLockOffset(table_.LockProtocol(), offset)) return true;
  return stream_.Unlock(offset, 1);
}

bool NtxFileLock::TakeAndReread() {
  if (!Take()) return false;
  // Only the outermost take re-reads the header, since inner takes already hold the lock. If the
  // re-read raises, the lock just taken is given back before the error goes on.
  if (depth_ == 1) {
    try {
      Reread();
    } catch (...) {
      Release();
      throw;
    }
  }
  return true;
}

// ---- header ---------------------------------------------------------------------

void NtxFileLock::ReadVolatile(uint8_t* bytes) {
  if (stream_.Seek(0, 0) != 0 || stream_.Read(bytes, kHeaderVolatileSize) != kHeaderVolatileSize)
    throw qxdbf::EQxDBFIoError("TQxNTXIndex: can not read the header of \"" + file_name_ + "\"");
}

void NtxFileLock::Reread() {
  // A stable header cannot have been changed by others, so it is not read.
  if (stable_) return;
  uint8_t bytes[kHeaderVolatileSize];
  ReadVolatile(bytes);
  const uint16_t old_version = header_.version;
  DecodeVolatileHeader(bytes, header_);
  if (header_.version != old_version) new_version_();
}

void NtxFileLock::PeekVersion() {
  // Without the lock, the header is decoded into a copy and only its version is adopted. While the
  // lock is held, Reread covers this.
  if (stable_ || depth_ > 0) return;
  uint8_t bytes[kHeaderVolatileSize];
  ReadVolatile(bytes);
  NtxHeader seen = header_;
  DecodeVolatileHeader(bytes, seen);
  if (seen.version == header_.version) return;
  header_.version = seen.version;
  new_version_();
}

void NtxFileLock::WriteHeader(int length) {
  uint8_t bytes[kNtxPageSize];
  EncodeHeader(header_, bytes);
  if (stream_.Seek(0, 0) != 0 || stream_.Write(bytes, length) != length)
    throw qxdbf::EQxDBFIoError("TQxNTXIndex: can not write \"" + file_name_ + "\": " + stream_.LastErrorText());
}

void NtxFileLock::PublishVersion() {
  header_.version = NextVersion(header_.version);
  WriteHeader(kHeaderVolatileSize);
}

// ---- mode -----------------------------------------------------------------------

void NtxFileLock::EnterUpdate(bool release) {
  stable_ = true;
  // With release false, the lock stays held until LeaveUpdate gives it back.
  if (release) Release();
  else update_holds_lock_ = true;
}

void NtxFileLock::PublishChanges() {
  // Inside a batch the version is not bumped for each change, but the header is still written.
  if (!batch_) header_.version = NextVersion(header_.version);
  WriteHeader(kHeaderVolatileSize);
  changed_ = false;
}

void NtxFileLock::LeaveUpdate() noexcept {
  // Outside update mode, the header stays stable only for an index held alone.
  if (!held_alone_) stable_ = false;
  if (update_holds_lock_) {
    update_holds_lock_ = false;
    Release();
  }
}

bool NtxFileLock::EnterBatch() {
  batch_ = true;
  // The answer is whether the header was already stable, and LeaveBatch restores that state.
  stable_before_batch_ = stable_;
  stable_ = true;
  return stable_before_batch_;
}

void NtxFileLock::LeaveBatch() {
  stable_ = stable_before_batch_ || held_alone_;
  batch_ = false;
}

// ---- read window ----------------------------------------------------------------

void NtxFileLock::WindowBegin() {
  // The version is peeked first. The lock itself is taken only if WindowNeed is called during the
  // window.
  PeekVersion();
  window_ = Window::kPending;
}

void NtxFileLock::WindowNeed() {
  if (window_ != Window::kPending) return;
  if (!TakeAndReread()) throw qxdbf::EQxDBFError("TDBFDataSet: Can not read from index file (FLock is false).");
  window_ = Window::kTaken;
}

void NtxFileLock::WindowEnd() {
  // The lock is released only if WindowNeed took it; a window left pending holds nothing.
  if (window_ == Window::kTaken) Release();
  window_ = Window::kIdle;
}

// ---- guard ----------------------------------------------------------------------

NtxLockGuard::NtxLockGuard(NtxFileLock& lock, Reread reread)
    : lock_(lock), held_(reread == Reread::kYes ? lock.TakeAndReread() : lock.Take()) {}

NtxLockGuard::~NtxLockGuard() {
  // A guard whose take was refused releases nothing, keeping the nesting depth balanced.
  if (held_) lock_.Release();
}

void NtxLockGuard::Require(const char* refused) const {
  if (!held_) throw qxdbf::EQxDBFError(refused);
}

}  // namespace qxntx
