#include "bridge/durable_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "dbf/errors.h"

namespace veltrix {

namespace {

using qxdbf::PlatformFile;

[[noreturn]] void RaiseIoError(const std::string& what, const std::string& reason) {
  throw qxdbf::EQxDBFIoError(what + ": " + reason);
}

// A failure of a file-system call, whose reason the platform layer kept.
[[noreturn]] void RaiseLastError(const std::string& what) { RaiseIoError(what, qxdbf::LastSystemErrorText()); }

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

void SyncDirectoryOf(const std::string& path) {
  const std::string dir = DirectoryOf(path);
  if (!qxdbf::SyncDirectory(dir)) RaiseLastError("fsync " + dir);
}

// The position `offset` of the file, which the platform layer addresses
// with a signed 32-bit number.
void SeekTo(PlatformFile& file, uint64_t offset, const std::string& path) {
  if (offset > static_cast<uint64_t>(INT32_MAX))
    RaiseIoError("write " + path, PlatformFile::ErrorText(EFBIG));
  if (file.Seek(static_cast<int32_t>(offset), qxdbf::kSeekFromBeginning) < 0)
    RaiseIoError("write " + path, file.LastErrorText());
}

}  // namespace

void WriteFileDurably(const std::string& path, const std::string& content) {
  const std::string temporary = path + ".tmp";
  {
    // For the owner and its group only: what the bridge keeps is nobody
    // else's to read.
    PlatformFile file;
    if (!file.Create(temporary, 0640)) RaiseIoError("open " + temporary, file.LastErrorText());
    WriteAt(file, 0, content, temporary);
    if (!file.Sync()) RaiseIoError("fsync " + temporary, file.LastErrorText());
  }
  if (!qxdbf::ReplaceFile(temporary, path)) RaiseLastError("rename " + temporary);
  SyncDirectoryOf(path);
}

void RemoveFileDurably(const std::string& path) {
  if (!qxdbf::DeleteFile(path)) {
    if (qxdbf::LastFailureWasMissingFile()) return;
    RaiseLastError("unlink " + path);
  }
  SyncDirectoryOf(path);
}

bool ReadWholeFile(const std::string& path, std::string& content) {
  PlatformFile file;
  if (!file.OpenBeside(path)) {
    if (file.LastFailureWasMissingFile()) return false;
    RaiseIoError("open " + path, file.LastErrorText());
  }
  content.clear();
  char buffer[4096];
  while (true) {
    const int32_t n = file.Read(buffer, sizeof buffer);
    if (n < 0) RaiseIoError("read " + path, file.LastErrorText());
    if (n == 0) return true;
    content.append(buffer, static_cast<size_t>(n));
  }
}

void SyncFile(const std::string& path) {
  // Any descriptor of the file flushes its dirty pages, also those written
  // through the table's own descriptor.
  PlatformFile file;
  if (!file.OpenBeside(path)) RaiseIoError("open " + path, file.LastErrorText());
  if (!file.Sync()) RaiseIoError("fsync " + path, file.LastErrorText());
}

void OpenForWriting(PlatformFile& file, const std::string& path) {
  if (!file.Open(path, qxdbf::kFileAccessWrite, false)) RaiseIoError("open " + path, file.LastErrorText());
}

void WriteAt(PlatformFile& file, uint64_t offset, const std::string& bytes, const std::string& path) {
  SeekTo(file, offset, path);
  size_t done = 0;
  while (done < bytes.size()) {
    const size_t chunk = std::min<size_t>(bytes.size() - done, INT32_MAX);
    const int32_t n = file.Write(bytes.data() + done, static_cast<int32_t>(chunk));
    if (n <= 0) RaiseIoError("write " + path, file.LastErrorText());
    done += static_cast<size_t>(n);
  }
}

void WriteAtDurably(PlatformFile& file, uint64_t offset, const std::string& bytes, const std::string& path) {
  WriteAt(file, offset, bytes, path);
  // The data and what reading it back needs (the size, when it grew); the
  // times are not worth a journal commit of their own.
  if (!file.Sync(true)) RaiseIoError("fdatasync " + path, file.LastErrorText());
}

}  // namespace veltrix
