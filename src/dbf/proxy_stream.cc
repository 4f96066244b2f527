// TProxyStream: dispatch of each operation to the file, the inner memory
// stream or the lent outer stream, and the loading of a file into each.
#include "dbf/proxy_stream.h"

#include <cerrno>
#include <vector>

#include "dbf/errors.h"
#include "dbf/mem_mgr.h"

namespace qxdbf {

namespace {

// Copies the whole of `source` through `buffer` into `sink`, which answers
// whether it took every byte.
template <typename Sink>
void CopyFile(PlatformFile& source, const std::string& source_name, uint8_t* buffer,
              int32_t buffer_size, Sink sink) {
  // Ends only when Read answers 0 or something throws, because the sink throws on a short write. A
  // failure after some bytes were read surfaces on the next call, since PlatformFile::Read then
  // answers the partial count first.
  for (;;) {
    const int32_t n = source.Read(buffer, buffer_size);
    if (n < 0)
      throw EQxDBFIoError("TProxyStream.LoadFromFile: Read error \"" + source_name +
                          "\": " + source.LastErrorText());
    if (n == 0) return;
    sink(buffer, n);
  }
}

}  // namespace

// The inner stream exists from construction, so pstInnerStream needs nothing beyond Open.
TProxyStream::TProxyStream() : inner_(std::make_unique<TMemoryStream>()) {}

TProxyStream::~TProxyStream() { Close(); }

void TProxyStream::SetProxyStreamType(TProxyStreamType type) {
  // Setting the same type again keeps an open file, its flock and its byte-range locks.
  if (type != type_) Close();
  type_ = type;
}

void TProxyStream::Open() {
  switch (type_) {
    case pstFile: {
      // A reopen drops the old handle and every byte-range lock it held; a failed open leaves the
      // proxy closed, not on the old file.
      file_.Close();
      const uint32_t packed = access_mode_.AccessMode();
      // An invalid packed mode is refused before the disk is touched and is reported with EINVAL's
      // text.
      if (!IsValidAccessMode(packed)) {
        NoteError(EINVAL);
        return;
      }
      // The share lock is taken without waiting, so a conflicting holder in another process makes
      // this fail at once.
      if (!file_.Open(file_name_, static_cast<int>(AccessOf(packed)), IsExclusiveShare(packed)))
        NoteFileError();
      return;
    }
    case pstInnerStream:
      // Stream content survives Close, so Open only rewinds it; emptying is CreateStorage's job.
      inner_->Seek(0, kSeekFromBeginning);
      inner_open_ = true;
      return;
    case pstOuterStream:
      // Open answers nothing, so EBADF's text with IsOpen() false is the only trace of a missing
      // outer stream.
      if (outer_ == nullptr) {
        NoteError(EBADF);
        return;
      }
      outer_->Seek(0, kSeekFromBeginning);
      outer_open_ = true;
      return;
  }
}

void TProxyStream::CreateStorage() {
  switch (type_) {
    case pstFile:
      if (!file_.Create(file_name_)) NoteFileError();
      return;
    case pstInnerStream:
      inner_->SetSize(0);
      inner_->Seek(0, kSeekFromBeginning);
      inner_open_ = true;
      return;
    case pstOuterStream:
      // Any failing step is reported as EBADF; the stream counts as open only once it is emptied
      // and rewound.
      if (outer_ == nullptr || !outer_->SetSize(0) || outer_->Seek(0, kSeekFromBeginning) != 0) {
        NoteError(EBADF);
        return;
      }
      outer_open_ = true;
      return;
  }
}

// Resets every kind of storage, whatever the current type.
void TProxyStream::Close() {
  file_.Close();
  inner_open_ = false;
  outer_open_ = false;
}

bool TProxyStream::IsOpen() const {
  switch (type_) {
    case pstFile:
      return file_.IsOpen();
    case pstInnerStream:
      return inner_open_;
    case pstOuterStream:
      // The null test matters because SetOuterStream can change the stream after Open.
      return outer_open_ && outer_ != nullptr;
  }
  return false;
}

TStream* TProxyStream::OpenStream() {
  // A null answer makes the stream paths of Read, Write, Seek, GetSize and Truncate report EBADF.
  if (type_ == pstInnerStream && inner_open_) return inner_.get();
  if (type_ == pstOuterStream && outer_open_) return outer_;
  return nullptr;
}

int32_t TProxyStream::Read(void* buffer, int32_t count) {
  if (type_ == pstFile) {
    const int32_t n = file_.Read(buffer, count);
    if (n < 0) NoteFileError();
    return n;
  }
  TStream* stream = OpenStream();
  const int32_t n = stream ? stream->Read(buffer, count) : -1;
  if (n < 0) NoteError(stream ? EINVAL : EBADF);
  return n;
}

int32_t TProxyStream::Write(const void* buffer, int32_t count) {
  if (type_ == pstFile) {
    const int32_t n = file_.Write(buffer, count);
    // A short count is a failure too; a stream's shortfall is reported with EFBIG's text.
    if (n != count) NoteFileError();
    return n;
  }
  TStream* stream = OpenStream();
  const int32_t n = stream ? stream->Write(buffer, count) : -1;
  if (n != count) NoteError(stream ? EFBIG : EBADF);
  return n;
}

int32_t TProxyStream::Seek(int32_t offset, int origin) {
  if (type_ == pstFile) {
    const int32_t position = file_.Seek(offset, origin);
    if (position < 0) NoteFileError();
    return position;
  }
  TStream* stream = OpenStream();
  const int32_t position = stream ? stream->Seek(offset, origin) : -1;
  if (position < 0) NoteError(stream ? EINVAL : EBADF);
  return position;
}

int32_t TProxyStream::GetSize() {
  if (type_ == pstFile) {
    const int32_t size = file_.GetSize();
    if (size < 0) NoteFileError();
    return size;
  }
  TStream* stream = OpenStream();
  if (stream == nullptr) {
    NoteError(EBADF);
    return -1;
  }
  // Stream sizes are passed on without Seek's 32-bit range check.
  return stream->Size();
}

bool TProxyStream::Truncate() {
  if (type_ == pstFile) {
    if (file_.Truncate()) return true;
    NoteFileError();
    return false;
  }
  TStream* stream = OpenStream();
  if (stream == nullptr) {
    NoteError(EBADF);
    return false;
  }
  // Seek(0, current) reads the position without moving it; SetSize there cuts the stream as
  // ftruncate does a file.
  const int32_t position = stream->Seek(0, kSeekFromCurrent);
  return position >= 0 && stream->SetSize(position);
}

bool TProxyStream::Reserve(int64_t end, int64_t beyond, int64_t known_size) {
  // Memory storage has no disk space to claim.
  if (type_ != pstFile) return true;
  if (file_.Reserve(end, beyond, known_size)) return true;
  NoteFileError();
  return false;
}

bool TProxyStream::Lock(uint32_t offset, uint32_t length) {
  switch (type_) {
    case pstFile:
      if (file_.LockBytes(offset, length)) return true;
      NoteFileError();
      return false;
    case pstInnerStream:
      return true;
    case pstOuterStream: {
      // The handler learns neither offset nor length; unless it sets success, the lock is refused.
      if (!OnLockEvent) return true;
      bool success = false;
      OnLockEvent(*this, type_, outer_, success);
      return success;
    }
  }
  return false;
}

bool TProxyStream::Unlock(uint32_t offset, uint32_t length) {
  switch (type_) {
    case pstFile:
      if (file_.UnlockBytes(offset, length)) return true;
      NoteFileError();
      return false;
    case pstInnerStream:
      return true;
    case pstOuterStream: {
      // Unlocks mirror locks: without a handler each one succeeds.
      if (!OnUnlockEvent) return true;
      bool success = false;
      OnUnlockEvent(*this, type_, outer_, success);
      return success;
    }
  }
  return false;
}

void TProxyStream::LoadFromFile(const std::string& name) {
  switch (type_) {
    case pstFile: {
      // The destructor closes the source on return and on throw alike.
      PlatformFile source;
      OpenSourceFile(source, name);
      LoadIntoFile(source, name);
      return;
    }
    case pstInnerStream:
      inner_->LoadFromFile(name);
      return;
    case pstOuterStream: {
      // Checked first, so no source is opened for a proxy that cannot take its bytes.
      if (outer_ == nullptr) throw EQxDBFBadArgument("TProxyStream.LoadFromFile: No outer stream");
      PlatformFile source;
      OpenSourceFile(source, name);
      LoadIntoOuterStream(source, name);
      return;
    }
  }
}

void TProxyStream::LoadIntoFile(PlatformFile& source, const std::string& name) {
  auto write_error = [this]() {
    return EQxDBFIoError("TProxyStream.LoadFromFile: Write error \"" + file_name_ +
                         "\": " + last_error_);
  };
  // Going through this proxy's own Seek and Truncate makes a file not open for writing fail before
  // any byte is read. Truncating at position 0 empties it, so a shorter source leaves no old tail.
  if (Seek(0, kSeekFromBeginning) != 0 || !Truncate()) throw write_error();
  // The buffer is registered under kLoadFromFileCaption; kLoadFromFileBufferSize bytes per Read.
  TrackedBuffer buffer(kLoadFromFileCaption, kLoadFromFileBufferSize);
  CopyFile(source, name, buffer.data(), buffer.size(), [&](const uint8_t* bytes, int32_t n) {
    if (Write(bytes, n) != n) throw write_error();
  });
  // The caller then reads the loaded bytes from their start.
  if (Seek(0, kSeekFromBeginning) != 0) throw write_error();
}

void TProxyStream::LoadIntoOuterStream(PlatformFile& source, const std::string& name) {
  auto write_error = [this]() {
    return EQxDBFIoError("TProxyStream.LoadFromFile: Write error on the outer stream of \"" +
                         file_name_ + "\"");
  };
  // Works on outer_ directly, ignoring outer_open_, so a lent stream that was never opened can
  // still be loaded.
  if (!outer_->SetSize(0) || outer_->Seek(0, kSeekFromBeginning) != 0) throw write_error();
  std::vector<uint8_t> buffer(kLoadFromFileBufferSize);
  CopyFile(source, name, buffer.data(), kLoadFromFileBufferSize,
           [&](const uint8_t* bytes, int32_t n) {
             if (outer_->Write(bytes, n) != n) throw write_error();
           });
  // Keeps the promise of position 0 after loading.
  outer_->Seek(0, kSeekFromBeginning);
}

}  // namespace qxdbf
