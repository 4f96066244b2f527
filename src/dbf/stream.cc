// The memory stream behind inner and outer storage, and the shared open of
// files that are loaded into streams.
#include "dbf/stream.h"

#include <algorithm>
#include <cstring>

#include "dbf/errors.h"
#include "dbf/platform_file.h"

namespace qxdbf {

namespace {
// Positions are held in an int32_t, so this is the furthest a seek or write may reach; any that
// would go past it fails with -1 and leaves position_ as it was.
constexpr int64_t kMaxPosition = 2147483647;
}  // namespace

void OpenSourceFile(PlatformFile& file, const std::string& file_name) {
  // Packed 0x20 (read access, others may read) is a sharing open.
  if (!file.Open(file_name, kFileAccessRead, /*exclusive=*/false))
    throw EQxDBFIoError("Cannot open file \"" + file_name + "\". " + file.LastErrorText());
}

// Answers -1 for a negative count or a null buffer with bytes to read, and otherwise copies only
// what lies between the position and the end. For example, size 10, position 8 and count 5 copy 2
// bytes and leave the position at 10. A position at or past the end reads 0 bytes.
int32_t TMemoryStream::Read(void* buffer, int32_t count) {
  if (count < 0 || (buffer == nullptr && count > 0)) return -1;
  const int64_t available = std::max<int64_t>(0, Size() - static_cast<int64_t>(position_));
  const int32_t n = static_cast<int32_t>(std::min<int64_t>(count, available));
  if (n > 0) std::memcpy(buffer, data_.data() + position_, static_cast<size_t>(n));
  position_ += n;
  return n;
}

// The limit is checked before the zero-count case, so even an empty write fails at a position
// beyond kMaxPosition. Writing past the end grows the data with zero bytes in between: 3 bytes at
// position 12 of a 10-byte stream give 15 bytes, with bytes 10 and 11 zero.
int32_t TMemoryStream::Write(const void* buffer, int32_t count) {
  if (count < 0 || (buffer == nullptr && count > 0)) return -1;
  const int64_t end = static_cast<int64_t>(position_) + count;
  if (end > kMaxPosition) return -1;
  if (count == 0) return 0;
  if (end > Size()) data_.resize(static_cast<size_t>(end), 0);
  std::memcpy(data_.data() + position_, buffer, static_cast<size_t>(count));
  position_ = static_cast<int32_t>(end);
  return count;
}

// Answers the new position, or -1 with the position unchanged for an unknown origin or a target
// below 0 or beyond kMaxPosition.
int32_t TMemoryStream::Seek(int32_t offset, int origin) {
  if (!IsSeekOrigin(origin)) return -1;
  const int64_t target = SeekTarget(origin, offset, position_, Size());
  if (target < 0 || target > kMaxPosition) return -1;
  position_ = static_cast<int32_t>(target);
  return position_;
}

// Shrinking pulls a position that was past the new end back to it; growing fills with zeros.
bool TMemoryStream::SetSize(int32_t size) {
  if (size < 0) return false;
  data_.resize(static_cast<size_t>(size), 0);
  if (position_ > size) position_ = size;
  return true;
}

void TMemoryStream::LoadFromFile(const std::string& file_name) {
  PlatformFile file;
  OpenSourceFile(file, file_name);
  const int32_t size = file.GetSize();
  // The buffer is sized from max(size, 0), so a failed size query does not turn into a huge
  // allocation before the check below throws.
  std::vector<uint8_t> content(static_cast<size_t>(std::max(size, 0)));
  if (size < 0 || file.Read(content.data(), size) != size)
    throw EQxDBFIoError("TMemoryStream.LoadFromFile: Read error \"" + file_name +
                        "\": " + file.LastErrorText());
  // The stream's data and position change only after the whole file was read; a failed read leaves
  // them as they were.
  data_ = std::move(content);
  position_ = 0;
}

}  // namespace qxdbf
