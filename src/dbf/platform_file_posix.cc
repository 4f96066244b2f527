// PlatformFile on Linux: open(2) with flock(2) share locks, pread/pwrite at a
// position kept here, and OFD byte-range locks. See platform_file.h for why
// these lock kinds were chosen.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "dbf/platform_file.h"

namespace qxdbf {

namespace {

// The highest position and size a signed 32-bit offset can express.
constexpr int64_t kMaxPosition = 2147483647;

// The most one read(2) or write(2) call transfers on Linux; a shorter
// answer for a larger request says nothing about the end of the file.
constexpr int64_t kLargestTransfer = 0x7ffff000;

thread_local PlatformCallCounts call_counts;

// O_NONBLOCK keeps an open of a FIFO or device named by mistake from hanging
// until a writer appears; such files are then refused as not regular. On a
// regular file the flag has no effect on reads and writes.
constexpr int kOpenFlags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

int OpenRetrying(const char* path, int flags, mode_t mode) {
  int fd;
  do {
    ++call_counts.others;
    fd = ::open(path, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

int FlockRetrying(int fd, int operation) {
  int rc;
  do {
    ++call_counts.others;
    rc = ::flock(fd, operation);
  } while (rc != 0 && errno == EINTR);
  return rc;
}

// 0 when `fd` is a regular file, else the error number to report.
int CheckRegular(int fd) {
  struct stat st;
  ++call_counts.others;
  if (::fstat(fd, &st) != 0) return errno;
  if (S_ISDIR(st.st_mode)) return EISDIR;
  if (!S_ISREG(st.st_mode)) return EINVAL;
  return 0;
}

}  // namespace

PlatformCallCounts& ThreadPlatformCalls() { return call_counts; }

PlatformFile::~PlatformFile() { Close(); }

bool PlatformFile::Fail(int error_number) {
  last_error_number_ = error_number;
  last_error_ = ErrorText(error_number);
  return false;
}

bool PlatformFile::LastFailureWasMissingFile() const { return last_error_number_ == ENOENT; }

int32_t PlatformFile::FailWithMinusOne(int error_number) {
  Fail(error_number);
  return -1;
}

std::string PlatformFile::ErrorText(int error_number) {
  char buffer[256];
  // The GNU strerror_r answers a pointer that may or may not be `buffer`.
  return ::strerror_r(error_number, buffer, sizeof(buffer));
}

bool PlatformFile::Open(const std::string& path, int access, bool exclusive) {
  Close();
  int flags;
  switch (access) {
    case kFileAccessRead:
      flags = O_RDONLY;
      break;
    case kFileAccessWrite:
      flags = O_WRONLY;
      break;
    case kFileAccessReadWrite:
      flags = O_RDWR;
      break;
    default:
      return Fail(EINVAL);
  }
  const int fd = OpenRetrying(path.c_str(), flags | kOpenFlags, 0);
  if (fd < 0) return Fail(errno);
  int error = CheckRegular(fd);
  if (error == 0 && FlockRetrying(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0)
    error = errno;
  if (error != 0) {
    ::close(fd);
    return Fail(error);
  }
  fd_ = fd;
  writable_ = access != kFileAccessRead;
  position_ = 0;
  return true;
}

bool PlatformFile::OpenBeside(const std::string& path) {
  Close();
  const int fd = OpenRetrying(path.c_str(), O_RDONLY | kOpenFlags, 0);
  if (fd < 0) return Fail(errno);
  const int error = CheckRegular(fd);
  if (error != 0) {
    ::close(fd);
    return Fail(error);
  }
  fd_ = fd;
  writable_ = false;
  position_ = 0;
  return true;
}

bool PlatformFile::Create(const std::string& path, int permissions) {
  Close();
  const int fd = OpenRetrying(path.c_str(), O_RDWR | O_CREAT | kOpenFlags, static_cast<mode_t>(permissions));
  if (fd < 0) return Fail(errno);
  int error = CheckRegular(fd);
  if (error == 0 && FlockRetrying(fd, LOCK_EX | LOCK_NB) != 0) error = errno;
  if (error == 0) {
    int rc;
    do {
      ++call_counts.others;
      rc = ::ftruncate(fd, 0);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) error = errno;
  }
  if (error != 0) {
    ::close(fd);
    return Fail(error);
  }
  fd_ = fd;
  writable_ = true;
  position_ = 0;
  return true;
}

void PlatformFile::Close() {
  if (fd_ < 0) return;
  // On Linux the descriptor is gone even when close reports EINTR, so it is
  // never retried. The last close of the description drops its OFD locks
  // and its flock.
  ++call_counts.others;
  ::close(fd_);
  fd_ = -1;
  writable_ = false;
  position_ = 0;
  held_.clear();
  reserved_end_ = reserved_size_ = 0;
}

int32_t PlatformFile::Read(void* buffer, int32_t count) {
  if (fd_ < 0) return FailWithMinusOne(EBADF);
  if (count < 0 || (buffer == nullptr && count > 0)) return FailWithMinusOne(EINVAL);
  const int64_t wanted = std::min<int64_t>(count, kMaxPosition - position_);
  auto* bytes = static_cast<uint8_t*>(buffer);
  int64_t done = 0;
  while (done < wanted) {
    const int64_t asked = wanted - done;
    ++call_counts.reads;
    const ssize_t n = ::pread(fd_, bytes + done, static_cast<size_t>(asked),
                              static_cast<off_t>(position_ + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail(errno);
      if (done == 0) return -1;
      break;
    }
    done += n;
    // Only regular files are opened, and those answer short only at their
    // end (or at the per-call cap): asking again would just answer 0.
    if (n < asked && n < kLargestTransfer) break;
  }
  position_ += done;
  return static_cast<int32_t>(done);
}

int32_t PlatformFile::Write(const void* buffer, int32_t count) {
  if (fd_ < 0) return FailWithMinusOne(EBADF);
  if (count < 0 || (buffer == nullptr && count > 0)) return FailWithMinusOne(EINVAL);
  if (position_ + count > kMaxPosition) return FailWithMinusOne(EFBIG);
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  int64_t done = 0;
  while (done < count) {
    ++call_counts.writes;
    const ssize_t n = ::pwrite(fd_, bytes + done, static_cast<size_t>(count - done),
                               static_cast<off_t>(position_ + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that makes no progress without an error would loop forever.
      Fail(n < 0 ? errno : ENOSPC);
      if (done == 0) return -1;
      break;
    }
    done += n;
  }
  position_ += done;
  return static_cast<int32_t>(done);
}

int32_t PlatformFile::Seek(int32_t offset, int origin) {
  if (fd_ < 0) return FailWithMinusOne(EBADF);
  if (!IsSeekOrigin(origin)) return FailWithMinusOne(EINVAL);
  int64_t size = 0;
  if (origin == kSeekFromEnd) {
    struct stat st;
    ++call_counts.sizes;
    if (::fstat(fd_, &st) != 0) return FailWithMinusOne(errno);
    size = st.st_size;
  }
  const int64_t target = SeekTarget(origin, offset, position_, size);
  if (target < 0) return FailWithMinusOne(EINVAL);
  if (target > kMaxPosition) return FailWithMinusOne(EOVERFLOW);
  position_ = target;
  return static_cast<int32_t>(target);
}

int32_t PlatformFile::GetSize() {
  if (fd_ < 0) return FailWithMinusOne(EBADF);
  struct stat st;
  ++call_counts.sizes;
  if (::fstat(fd_, &st) != 0) return FailWithMinusOne(errno);
  if (st.st_size > kMaxPosition) return FailWithMinusOne(EOVERFLOW);
  return static_cast<int32_t>(st.st_size);
}

bool PlatformFile::Truncate() {
  if (fd_ < 0) return Fail(EBADF);
  int rc;
  do {
    ++call_counts.others;
    rc = ::ftruncate(fd_, static_cast<off_t>(position_));
  } while (rc != 0 && errno == EINTR);
  // A cut gives reserved space back.
  reserved_end_ = reserved_size_ = 0;
  return rc == 0 || Fail(errno);
}

bool PlatformFile::Sync(bool data_only) {
  if (fd_ < 0) return Fail(EBADF);
  ++call_counts.others;
  const int rc = data_only ? ::fdatasync(fd_) : ::fsync(fd_);
  return rc == 0 || Fail(errno);
}

bool PlatformFile::Reserve(int64_t end, int64_t beyond, int64_t known_size) {
  if (fd_ < 0) return Fail(EBADF);
  int64_t size = known_size;
  if (size < 0) {
    struct stat st;
    ++call_counts.sizes;
    if (::fstat(fd_, &st) != 0) return Fail(errno);
    size = st.st_size;
  }
  end = std::max(end, size + beyond);
  if (end <= size) return true;
  if (end > kMaxPosition) return Fail(EFBIG);
  // Space reserved earlier past the end stays until a truncation.
  const bool kept = size >= reserved_size_;
  if (kept && end <= reserved_end_) return true;
  const int64_t from = kept ? std::max(size, reserved_end_) : size;
  const int64_t to = std::min(kMaxPosition, end + std::clamp<int64_t>(end / 8, 16 << 10, 1 << 20));
  int rc;
  do {
    ++call_counts.others;
    // KEEP_SIZE: the space is taken, the size (what readers and the page
    // allocator see) stays until the pages are written.
    rc = ::fallocate(fd_, FALLOC_FL_KEEP_SIZE, from, to - from);
  } while (rc != 0 && errno == EINTR);
  if (rc == 0) {
    reserved_end_ = to;
    reserved_size_ = size;
    return true;
  }
  if (errno == EOPNOTSUPP || errno == ENOSYS) return true;
  if (errno != ENOSPC) return Fail(errno);
  // No room for the spare space: take exactly what was asked for.
  do {
    ++call_counts.others;
    rc = ::fallocate(fd_, FALLOC_FL_KEEP_SIZE, from, end - from);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) return Fail(errno);
  reserved_end_ = end;
  reserved_size_ = size;
  return true;
}

bool PlatformFile::OverlapsHeld(uint64_t start, uint64_t end) const {
  auto next = held_.upper_bound(start);
  if (next != held_.end() && next->first < end) return true;
  if (next == held_.begin()) return false;
  return std::prev(next)->second > start;
}

bool PlatformFile::LockBytes(uint32_t offset, uint32_t length) {
  if (fd_ < 0) return Fail(EBADF);
  if (length == 0) return Fail(EINVAL);
  const uint64_t start = offset;
  const uint64_t end = start + length;
  if (OverlapsHeld(start, end)) return Fail(EAGAIN);
  struct flock request;
  std::memset(&request, 0, sizeof(request));
  request.l_type = writable_ ? F_WRLCK : F_RDLCK;
  request.l_whence = SEEK_SET;
  request.l_start = static_cast<off_t>(start);
  request.l_len = static_cast<off_t>(length);
  request.l_pid = 0;  // required for OFD locks
  while (++call_counts.locks, ::fcntl(fd_, F_OFD_SETLK, &request) != 0) {
    if (errno != EINTR) return Fail(errno);
  }
  held_.emplace(start, end);
  return true;
}

bool PlatformFile::UnlockBytes(uint32_t offset, uint32_t length) {
  if (fd_ < 0) return Fail(EBADF);
  const uint64_t start = offset;
  const auto held = held_.find(start);
  if (held == held_.end() || held->second != start + length) return Fail(EINVAL);
  struct flock request;
  std::memset(&request, 0, sizeof(request));
  request.l_type = F_UNLCK;
  request.l_whence = SEEK_SET;
  request.l_start = static_cast<off_t>(start);
  request.l_len = static_cast<off_t>(length);
  request.l_pid = 0;
  while (++call_counts.locks, ::fcntl(fd_, F_OFD_SETLK, &request) != 0) {
    if (errno != EINTR) return Fail(errno);
  }
  held_.erase(held);
  return true;
}

bool FileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DeleteFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

bool RenameFile(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // File systems without RENAME_NOREPLACE: test first, then rename.
  struct stat st;
  if (::lstat(to.c_str(), &st) == 0) return false;
  return ::rename(from.c_str(), to.c_str()) == 0;
}

bool CopyFileMode(const std::string& model, const std::string& path) {
  struct stat st;
  mode_t mode;
  if (::stat(model.c_str(), &st) == 0) {
    mode = st.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  return ::chmod(path.c_str(), mode) == 0;
}

bool ReplaceFile(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0;
}

bool CreateUniqueFile(char* name_template) {
  const int fd = ::mkstemp(name_template);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

bool SyncDirectory(const std::string& directory) {
  const int fd = OpenRetrying(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0) return false;
  const int rc = ::fsync(fd);
  const int error = errno;
  ::close(fd);
  errno = error;
  return rc == 0;
}

std::string LastSystemErrorText() { return PlatformFile::ErrorText(errno); }

bool LastFailureWasMissingFile() { return errno == ENOENT; }

int64_t FileModificationTime(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return -1;
  return static_cast<int64_t>(st.st_mtime);
}

std::vector<std::string> DirectoryEntries(const std::string& directory) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(directory.empty() ? "." : directory.c_str());
  if (dir == nullptr) return names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  return names;
}

int CurrentProcessId() { return static_cast<int>(::getpid()); }

bool ProcessAlive(int pid) {
  if (pid <= 0) return false;
  // EPERM: it exists, under another user.
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

void KillThisProcess() {
  ::raise(SIGKILL);
  std::abort();  // not reached: SIGKILL cannot be caught
}

}  // namespace qxdbf
