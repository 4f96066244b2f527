// A writer in the manner of the legacy programs, for the tests of writing
// beside them: classic process-owned POSIX locks at the Clipper positions
// (record n at 1000000000 + n, the header at 1000000000), waiting for each,
// and plain pread/pwrite of whole records; no engine code.
//
//   legacy_writer_child append FILE COUNT
//       appends COUNT records under the header lock, each a live record
//       whose bytes after the flag hold its sequence number right-aligned;
//       writes the record, then the 0x1A after it, then the header's count
//   legacy_writer_child append-bare FILE COUNT
//       the same without the 0x1A, as some writers leave it out
//   legacy_writer_child increment FILE RECNO OFFSET WIDTH COUNT
//       COUNT times: locks record RECNO, reads it, adds 1 to the number in
//       bytes [OFFSET, OFFSET + WIDTH) of the record and writes it back
//
// Exit status 0 when done, 1 on a failed system call, 2 on wrong arguments.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr off_t kClipperLockBase = 1000000000;

bool SetLock(int fd, off_t offset, short type) {
  struct flock request;
  std::memset(&request, 0, sizeof(request));
  request.l_type = type;
  request.l_whence = SEEK_SET;
  request.l_start = offset;
  request.l_len = 1;
  return ::fcntl(fd, type == F_UNLCK ? F_SETLK : F_SETLKW, &request) == 0;
}

struct Layout {
  uint32_t header_length;
  uint32_t record_length;
};

bool ReadLayout(int fd, Layout* layout) {
  uint8_t header[12];
  if (::pread(fd, header, sizeof(header), 0) != static_cast<ssize_t>(sizeof(header))) return false;
  layout->header_length = header[8] | (header[9] << 8);
  layout->record_length = header[10] | (header[11] << 8);
  return layout->record_length > 0;
}

bool AppendOne(int fd, const Layout& layout, int sequence, bool marker_after) {
  if (!SetLock(fd, kClipperLockBase, F_WRLCK)) return false;
  struct stat st;
  if (::fstat(fd, &st) != 0) return false;
  const uint32_t count =
      st.st_size > layout.header_length ? (st.st_size - layout.header_length) / layout.record_length : 0;
  const uint32_t recno = count + 1;
  if (!SetLock(fd, kClipperLockBase + recno, F_WRLCK)) return false;
  std::vector<uint8_t> record(layout.record_length, ' ');
  const std::string digits = std::to_string(sequence);
  if (digits.size() < layout.record_length)
    std::memcpy(record.data() + layout.record_length - digits.size(), digits.data(), digits.size());
  const off_t position = layout.header_length + static_cast<off_t>(count) * layout.record_length;
  uint8_t stored_count[4] = {static_cast<uint8_t>(recno), static_cast<uint8_t>(recno >> 8),
                             static_cast<uint8_t>(recno >> 16), static_cast<uint8_t>(recno >> 24)};
  const uint8_t marker = 0x1A;
  const bool written =
      ::pwrite(fd, record.data(), record.size(), position) == static_cast<ssize_t>(record.size()) &&
      (!marker_after || ::pwrite(fd, &marker, 1, position + layout.record_length) == 1) &&
      ::pwrite(fd, stored_count, 4, 4) == 4;
  SetLock(fd, kClipperLockBase + recno, F_UNLCK);
  SetLock(fd, kClipperLockBase, F_UNLCK);
  return written;
}

bool IncrementOne(int fd, const Layout& layout, uint32_t recno, uint32_t offset, uint32_t width) {
  if (!SetLock(fd, kClipperLockBase + recno, F_WRLCK)) return false;
  std::vector<char> record(layout.record_length);
  const off_t position = layout.header_length + static_cast<off_t>(recno - 1) * layout.record_length;
  bool done = ::pread(fd, record.data(), record.size(), position) == static_cast<ssize_t>(record.size());
  if (done) {
    const long value = std::strtol(std::string(record.data() + offset, width).c_str(), nullptr, 10);
    char text[32];
    std::snprintf(text, sizeof(text), "%*ld", static_cast<int>(width), value + 1);
    std::memcpy(record.data() + offset, text, width);
    done = ::pwrite(fd, record.data(), record.size(), position) == static_cast<ssize_t>(record.size());
  }
  SetLock(fd, kClipperLockBase + recno, F_UNLCK);
  return done;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  const std::string mode = argv[1];
  const int fd = ::open(argv[2], O_RDWR);
  Layout layout{};
  if (fd < 0 || !ReadLayout(fd, &layout)) return 1;
  if ((mode == "append" || mode == "append-bare") && argc == 4) {
    const int count = std::atoi(argv[3]);
    for (int i = 1; i <= count; ++i)
      if (!AppendOne(fd, layout, i, mode == "append")) return 1;
    return 0;
  }
  if (mode == "increment" && argc == 7) {
    const uint32_t recno = static_cast<uint32_t>(std::atoi(argv[3]));
    const uint32_t offset = static_cast<uint32_t>(std::atoi(argv[4]));
    const uint32_t width = static_cast<uint32_t>(std::atoi(argv[5]));
    const int count = std::atoi(argv[6]);
    if (recno < 1 || width < 1 || width > 20 || offset + width > layout.record_length) return 2;
    for (int i = 0; i < count; ++i)
      if (!IncrementOne(fd, layout, recno, offset, width)) return 1;
    return 0;
  }
  return 2;
}
