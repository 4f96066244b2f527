/*
 * Writes and reads sorted runs of fixed-size items (record number, then key) in temporary files,
 * and merges them. TQxTempFile makes the file and deletes it on destruction unless Keep is called.
 * A TQxRunWriter buffers items and flushes them at rising offsets, with Finish returning the end
 * offset. A TQxRunReader reads one run back a buffer at a time. TQxRunMerger answers the smallest
 * current item across its readers on each call, optionally skipping repeated keys.
 */
#include "ntx/ntx_run_file.h"

#include <cstring>

#include "dbf/coding.h"
#include "dbf/errors.h"
#include "dbf/temp_file.h"

namespace qxntx {

namespace {

[[noreturn]] void RaiseRunIo(const std::string& what, const std::string& name, const std::string& reason) {
  throw qxdbf::EQxDBFIoError("TQxNTXIndex: can not " + what + " temporary file \"" + name + "\": " + reason);
}

}  // namespace

// ---- TQxTempFile -----------------------------------------------------------------

TQxTempFile::TQxTempFile(const std::string& directory, const std::string& owner) {
  name_ = qxdbf::MakeTempFileName(directory, owner);
  // An empty name means no file could be made.
  if (name_.empty())
    throw qxdbf::EQxDBFIoError("TQxNTXIndex: can not create a temporary file in \"" + directory + "\"");
  // Shared: a sorter opens the file again by its name.
  if (!file_.Open(name_, qxdbf::kFileAccessReadWrite, false)) {
    const std::string reason = file_.LastErrorText();
    // The name is deleted when the open fails, so nothing stays on disk.
    qxdbf::DeleteFile(name_);
    RaiseRunIo("open", name_, reason);
  }
}

TQxTempFile::~TQxTempFile() {
  file_.Close();
  // After Keep the name is empty, so the kept file is not deleted.
  if (!name_.empty()) qxdbf::DeleteFile(name_);
}

void TQxTempFile::Keep() {
  file_.Close();
  name_.clear();
}

void TQxTempFile::Empty() {
  // Seeks to the start before truncating; either failing raises with the system's text.
  if (file_.Seek(0, qxdbf::kSeekFromBeginning) != 0 || !file_.Truncate())
    RaiseRunIo("empty", name_, file_.LastErrorText());
}

// ---- TQxRunWriter -----------------------------------------------------------------

TQxRunWriter::TQxRunWriter(qxdbf::PlatformFile& file, const std::string& name, int key_size, int32_t buffer_size)
    : file_(file), name_(name), item_size_(RunItemSize(key_size)) {
  // The buffer holds a whole number of items, at least one: a 10-byte key gives 14-byte items, so
  // a 100-byte buffer holds 7 items, 98 bytes.
  const size_t items = std::max<size_t>(1, static_cast<size_t>(buffer_size) / static_cast<size_t>(item_size_));
  buffer_.resize(items * static_cast<size_t>(item_size_));
}

void TQxRunWriter::Start(int64_t offset) {
  offset_ = offset;
  used_ = 0;
  items_ = 0;
}

void TQxRunWriter::Put(uint32_t recno, const uint8_t* key) {
  // Flushing only when a new item finds the buffer full leaves the remainder for Finish.
  if (used_ == buffer_.size()) Flush();
  qxdbf::EncodeLE32(buffer_.data() + used_ + kRunItemRecNo, recno);
  std::memcpy(buffer_.data() + used_ + kRunItemKey, key, static_cast<size_t>(item_size_ - kRunItemKey));
  used_ += static_cast<size_t>(item_size_);
  ++items_;
}

void TQxRunWriter::Flush() {
  if (used_ == 0) return;
  // Seeks take 32-bit offsets, so a write ending past INT32_MAX is refused.
  if (offset_ + static_cast<int64_t>(used_) > INT32_MAX) RaiseRunIo("write", name_, "File too large");
  const int32_t n = static_cast<int32_t>(used_);
  if (file_.Seek(static_cast<int32_t>(offset_), qxdbf::kSeekFromBeginning) < 0 || file_.Write(buffer_.data(), n) != n)
    RaiseRunIo("write", name_, file_.LastErrorText());
  offset_ += n;
  used_ = 0;
}

int64_t TQxRunWriter::Finish() {
  Flush();
  return offset_;
}

// ---- TQxRunReader -----------------------------------------------------------------

TQxRunReader::TQxRunReader(qxdbf::PlatformFile& file, const std::string& name, int key_size, int32_t buffer_size,
                           int64_t offset, int64_t count)
    : file_(file), name_(name), item_size_(RunItemSize(key_size)), offset_(offset), left_(count) {
  const size_t items = std::max<size_t>(1, static_cast<size_t>(buffer_size) / static_cast<size_t>(item_size_));
  buffer_.resize(items * static_cast<size_t>(item_size_));
}

void TQxRunReader::Fill() {
  // Reads no more items than the run has left, so a buffer never reaches into the next run in the
  // file.
  const int64_t want_items = std::min<int64_t>(left_, static_cast<int64_t>(buffer_.size()) / item_size_);
  const int32_t want = static_cast<int32_t>(want_items * item_size_);
  if (file_.Seek(static_cast<int32_t>(offset_), qxdbf::kSeekFromBeginning) < 0 ||
      file_.Read(buffer_.data(), want) != want)
    RaiseRunIo("read", name_, file_.LastErrorText().empty() ? "the file is shorter than its runs" : file_.LastErrorText());
  offset_ += want;
  left_ -= want_items;
  used_ = static_cast<size_t>(want);
  pos_ = 0;
}

bool TQxRunReader::Next() {
  // current_ is null before the first call, so the first item is not skipped.
  if (current_ != nullptr) pos_ += static_cast<size_t>(item_size_);
  if (pos_ >= used_) {
    // left_ counts the items not yet read into the buffer.
    if (left_ == 0) return false;
    Fill();
  }
  current_ = buffer_.data() + pos_;
  return true;
}

uint32_t TQxRunReader::RecNo() const { return qxdbf::DecodeLE32(current_ + kRunItemRecNo); }

// ---- TQxRunMerger -----------------------------------------------------------------

TQxRunMerger::TQxRunMerger(std::vector<TQxRunReader*> runs, const TQxSortOrder& order, bool unique)
    : runs_(std::move(runs)), live_(runs_.size(), false), order_(order), unique_(unique) {}

bool TQxRunMerger::Advance() {
  if (!started_) {
    started_ = true;
    // The first call primes every reader; later calls advance only the run answered last.
    for (size_t i = 0; i < runs_.size(); ++i) live_[i] = runs_[i]->Next();
  } else {
    live_[current_] = runs_[current_]->Next();
  }
  // A handful of runs: a scan finds the smallest as fast as a heap.
  bool any = false;
  for (size_t i = 0; i < runs_.size(); ++i) {
    if (!live_[i]) continue;
    // Until a live run is found, current_ is set without comparing, so Key() and RecNo() never
    // read a finished run.
    if (!any || order_.Compare(runs_[i]->Key(), runs_[i]->RecNo(), Key(), RecNo()) < 0) current_ = i;
    any = true;
  }
  return any;
}

bool TQxRunMerger::Next() {
  for (;;) {
    if (!Advance()) return false;
    if (!unique_) return true;
    // In order, equal keys arrive together, so comparing with the last answered key drops every
    // repeat.
    if (have_last_ && order_.CompareKeys(Key(), last_key_.data()) == 0) continue;
    // The key is copied because the reader's buffer is refilled later.
    last_key_.assign(Key(), Key() + order_.KeySize());
    have_last_ = true;
    return true;
  }
}

}  // namespace qxntx
