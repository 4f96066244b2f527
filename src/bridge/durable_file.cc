#include "bridge/durable_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace veltrix {

namespace {

[[noreturn]] void RaiseErrno(const std::string& what) {
  throw std::system_error(errno, std::generic_category(), what);
}

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A file descriptor closed on every path out.
struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) close(fd);
  }
};

void SyncDirectoryOf(const std::string& path) {
  const std::string dir = DirectoryOf(path);
  Descriptor d{open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if (d.fd < 0) RaiseErrno("open " + dir);
  if (fsync(d.fd) != 0) RaiseErrno("fsync " + dir);
}

}  // namespace

void WriteFileDurably(const std::string& path, const std::string& content) {
  const std::string temporary = path + ".tmp";
  {
    // For the owner and its group only: what the bridge keeps is nobody
    // else's to read.
    Descriptor d{open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0640)};
    if (d.fd < 0) RaiseErrno("open " + temporary);
    size_t done = 0;
    while (done < content.size()) {
      const ssize_t n = write(d.fd, content.data() + done, content.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) RaiseErrno("write " + temporary);
      done += static_cast<size_t>(n);
    }
    if (fsync(d.fd) != 0) RaiseErrno("fsync " + temporary);
  }
  if (rename(temporary.c_str(), path.c_str()) != 0) RaiseErrno("rename " + temporary);
  SyncDirectoryOf(path);
}

void RemoveFileDurably(const std::string& path) {
  if (unlink(path.c_str()) != 0) {
    if (errno == ENOENT) return;
    RaiseErrno("unlink " + path);
  }
  SyncDirectoryOf(path);
}

bool ReadWholeFile(const std::string& path, std::string& content) {
  Descriptor d{open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (d.fd < 0) {
    if (errno == ENOENT) return false;
    RaiseErrno("open " + path);
  }
  content.clear();
  char buffer[4096];
  while (true) {
    const ssize_t n = read(d.fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) RaiseErrno("read " + path);
    if (n == 0) return true;
    content.append(buffer, static_cast<size_t>(n));
  }
}

void SyncFile(const std::string& path) {
  // Any descriptor of the file flushes its dirty pages, also those written
  // through the table's own descriptor.
  Descriptor d{open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (d.fd < 0) RaiseErrno("open " + path);
  if (fsync(d.fd) != 0) RaiseErrno("fsync " + path);
}

int OpenForWriting(const std::string& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) RaiseErrno("open " + path);
  return fd;
}

void WriteAt(int fd, uint64_t offset, const std::string& bytes, const std::string& path) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) RaiseErrno("write " + path);
    done += static_cast<size_t>(n);
  }
}

void WriteAtDurably(int fd, uint64_t offset, const std::string& bytes, const std::string& path) {
  WriteAt(fd, offset, bytes, path);
  // The data and what reading it back needs (the size, when it grew); the
  // times are not worth a journal commit of their own.
  if (fdatasync(fd) != 0) RaiseErrno("fdatasync " + path);
}

void CloseFile(int fd) {
  if (fd >= 0) close(fd);
}

}  // namespace veltrix
