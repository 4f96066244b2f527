// NtxFileLock: an NTX index file's lock as this program holds it, and the
// state of the header that goes with it.
//
// Other programs read and change the same index file. They agree through
// one lock byte in the file (the table's lock protocol names it) and the
// header's version: a writer's last write publishes a new version, and a
// reader that meets a version it has not seen drops every cached page.
//
// Three things are tracked apart: how deep the lock is taken (nesting),
// how the header is trusted (mode), and the read window's lazy lock.
//
// Nesting (Take / Release):
//
//                Take: byte taken
//   UNLOCKED  -------------------------------------------->  LOCKED(1)
//             <--------------------------------------------
//                Release: byte given back
//
//   LOCKED(n) --Take--> LOCKED(n+1) --Release--> LOCKED(n)
//
//   Readers take it with TakeAndReread, which re-reads the header (in
//   READING) on the move to LOCKED(1) only; writers Take, then Reread
//   before EnterUpdate. No byte is taken for a table held alone
//   (exclusive or deny-write) or a protocol without an index byte; nesting
//   is counted all the same. A refused Take changes nothing but Requests.
//
// Mode (EnterUpdate / LeaveUpdate / EnterBatch / LeaveBatch):
//
//               EnterUpdate                  EnterBatch
//   READING  -------------->  UPDATING  -------------->  BATCH
//      ^                          |                        |
//      +--------------------------+                        |
//      LeaveUpdate (held alone: stays UPDATING)            |
//   the mode it left  <----------------LeaveBatch----------+
//
//   READING   header bytes 0..11 re-read at every outermost TakeAndReread;
//             a new version empties the page cache. A change of the keys
//             enters UPDATING first.
//   UPDATING  the header is trusted and changed pages stay in the cache
//             (MarkChanged); PublishChanges writes header bytes 0..11 with
//             a new version once the pages are written. EnterUpdate(false)
//             keeps the lock it took until LeaveUpdate ("the update holds
//             the lock"); EnterUpdate(true) lets it go, the table's own
//             file lock keeping other writers out.
//   BATCH     UPDATING with no version published: the caller writes the
//             whole header when the batch ends. Entered from either mode.
//   A table held alone opens in UPDATING and never returns to READING:
//   nobody else writes, so its pages are never stale.
//
//   The index moves between them in TQxNTXIndex::BeginUpdate (EnterUpdate),
//   EndUpdate and DiscardUpdate (LeaveUpdate), BeginBatch and EndBatch; the
//   table's file lock brackets an update (TIndexes::TableLocked and
//   TableUnlocking), and a key change outside one brackets itself.
//
// Read window (WindowBegin / WindowNeed / WindowEnd), so that a list
// served from pages already read takes no lock:
//
//            WindowBegin               WindowNeed: Take + re-read
//   IDLE  ---------------->  PENDING  ------------------------->  TAKEN
//     ^                         |                                    |
//     +------WindowEnd----------+-----WindowEnd (Release) -----------+
//
//   WindowBegin compares the header's version with the one last seen,
//   without the lock (PeekVersion): a new one empties the page cache.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "dbf/dbf_ntx.h"
#include "dbf/proxy_stream.h"
#include "ntx/ntx_format.h"

namespace qxntx {

class NtxFileLock {
 public:
  // `header` is the index's copy of the header, re-read and published
  // here; `new_version` runs when a re-read meets a version not seen
  // before (the index empties its page cache and measures the file).
  NtxFileLock(qxdbf::TQxDBFNTX& table, qxdbf::TProxyStream& stream, NtxHeader& header,
              const std::string& file_name, std::function<void()> new_version);
  NtxFileLock(const NtxFileLock&) = delete;
  NtxFileLock& operator=(const NtxFileLock&) = delete;

  // ---- open and close ----
  // The file was opened: UNLOCKED, UPDATING when `held_alone` else READING.
  void Opened(bool held_alone);
  // The file was closed: UNLOCKED, READING, no update pending.
  void Closed() noexcept;
  bool HeldAlone() const { return held_alone_; }

  // ---- nesting ----
  // The lock byte, WaitBusyRes attempts a millisecond apart; true at once
  // when nested, held alone or the protocol has no index byte.
  bool Take();
  // False when nothing is held; the byte goes with the outermost Release.
  bool Release();
  // Take, then the header re-read of the outermost lock (Release again
  // when that read fails).
  bool TakeAndReread();
  int Depth() const { return depth_; }
  // Take calls so far, granted or refused: a list made under one lock is
  // known stale once any other lock was asked for.
  uint64_t Requests() const { return requests_; }

  // ---- the file's size under the lock ----
  // The index file's size as measured under the lock held now, so that one
  // change asks the system once; -1 when unknown. Forgotten with the
  // outermost Release (other writers may grow the file from then on), and
  // by the index whenever it writes, empties or reopens the file.
  int64_t SizeSeen() const { return size_seen_; }
  void SetSizeSeen(int64_t size) { size_seen_ = size; }
  void ForgetSize() { size_seen_ = -1; }

  // ---- header ----
  // Re-reads header bytes 0..11 unless the header is trusted (UPDATING,
  // BATCH); raises EQxDBFIoError when they cannot be read.
  void Reread();
  // The version without the lock, unless trusted or locked; the root and
  // the free list are taken only under the lock.
  void PeekVersion();
  // Writes the first `length` bytes of the header as it stands.
  void WriteHeader(int length);
  // A new version and header bytes 0..11, so that other programs drop
  // their cached pages. REQUIRES: the lock is held.
  void PublishVersion();

  // ---- mode ----
  // UPDATING or BATCH: the header is trusted and pages changed stay cached.
  bool Stable() const { return stable_; }
  bool InBatch() const { return batch_; }
  // Pages or the header changed since the update began (or was published).
  bool Changed() const { return changed_; }
  void MarkChanged() { changed_ = true; }
  // From READING, after a Take and a re-read: UPDATING, the lock let go
  // at once when `release`, else held until LeaveUpdate.
  void EnterUpdate(bool release);
  // The write of an update: header bytes 0..11, with a new version unless
  // in BATCH; the update is clean again. REQUIRES: the lock is held.
  void PublishChanges();
  // What a failed change leaves: nothing counts as changed.
  void DropChanges() noexcept { changed_ = false; }
  // Back to READING (a table held alone stays UPDATING); the lock the
  // update held is let go.
  void LeaveUpdate() noexcept;
  // BATCH; answers whether the header was trusted before.
  bool EnterBatch();
  // Back to the mode EnterBatch found (UPDATING for a table held alone).
  void LeaveBatch();

  // ---- read window ----
  void WindowBegin();
  // Takes the lock when the window is PENDING; raises the table's message
  // when it is refused.
  void WindowNeed();
  void WindowEnd();

 private:
  enum class Window : uint8_t { kIdle, kPending, kTaken };

  // Reads header bytes 0..11 into `bytes`.
  void ReadVolatile(uint8_t* bytes);

  qxdbf::TQxDBFNTX& table_;              // lock protocol and WaitBusyRes, read at each Take
  qxdbf::TProxyStream& stream_;          // the index file the byte lies in
  NtxHeader& header_;                    // the index's header, re-read and published here
  const std::string& file_name_;         // for messages
  std::function<void()> new_version_;    // a re-read met a version not seen before
  bool held_alone_ = false;              // exclusive or deny-write: nobody else writes
  bool stable_ = false;                  // UPDATING or BATCH: no re-read, pages kept
  bool update_holds_lock_ = false;       // EnterUpdate(false) took a lock for LeaveUpdate
  bool byte_locked_ = false;             // the lock byte is held in the file
  bool batch_ = false;                   // BATCH: no version published
  bool stable_before_batch_ = false;     // the mode EnterBatch found
  bool changed_ = false;                 // pages or header changed in this update
  int depth_ = 0;                        // nested Take calls granted
  uint64_t requests_ = 0;                // Take calls, granted or refused
  int64_t size_seen_ = -1;               // the file's size measured under this lock, or -1
  Window window_ = Window::kIdle;
  // Take calls serialise among themselves and Release calls among
  // themselves, so that two threads never both take (or both give back)
  // the byte. They do not exclude each other: a Take waits up to
  // WaitBusyRes milliseconds for the byte, and a Release must not wait
  // behind it. The index, like its table, is driven by one thread at a
  // time, which keeps a Take and a Release from overlapping.
  std::mutex take_mutex_;
  std::mutex release_mutex_;
};

// Holds an NtxFileLock for one scope: taken by the constructor (with the
// header re-read when asked), released by the destructor when granted.
class NtxLockGuard {
 public:
  enum class Reread : uint8_t { kNo, kYes };
  NtxLockGuard(NtxFileLock& lock, Reread reread);
  ~NtxLockGuard();
  NtxLockGuard(const NtxLockGuard&) = delete;
  NtxLockGuard& operator=(const NtxLockGuard&) = delete;

  bool Held() const { return held_; }
  // Raises EQxDBFError with `refused` when the lock was refused.
  void Require(const char* refused) const;
  void Require(const std::string& refused) const { Require(refused.c_str()); }

 private:
  NtxFileLock& lock_;
  bool held_;
};

}  // namespace qxntx
