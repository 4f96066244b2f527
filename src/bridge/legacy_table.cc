#include "bridge/legacy_table.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "bridge/durable_file.h"
#include "dbf/coding.h"
#include "dbf/errors.h"

namespace veltrix {

namespace {

constexpr off_t kHeaderCountOffset = 4;

}  // namespace

std::string LegacyTable::StoredText(const std::string& name) {
  const qxdbf::TQxDBFFieldDef* def = DBFFieldDefs().Find(name);
  const uint8_t* record = GetActiveRecBuf();
  if (def == nullptr || record == nullptr) throw qxdbf::EQxDBFError("Field '" + name + "' not found");
  return std::string(reinterpret_cast<const char*>(record) + def->Offset(), static_cast<size_t>(def->Width()));
}

bool LegacyTable::UnreadableNumber(const std::string& name) {
  if (StoredText(name).find_first_not_of(' ') == std::string::npos) return false;
  // The field's reader answers false for a text it cannot take as a number
  // (the value readers then give 0).
  alignas(8) uint8_t value[64];
  return !GetFieldData(FieldByName(name), value);
}

uint32_t LegacyTable::HeaderRecordCount() const {
  const int fd = open(DBFFileName().c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "open " + DBFFileName());
  uint8_t bytes[4] = {0, 0, 0, 0};
  const ssize_t n = pread(fd, bytes, sizeof bytes, kHeaderCountOffset);
  const int saved = errno;
  close(fd);
  if (n != static_cast<ssize_t>(sizeof bytes))
    throw std::system_error(n < 0 ? saved : EIO, std::generic_category(), "read " + DBFFileName());
  return qxdbf::DecodeLE32(bytes);
}

void LegacyTable::SyncToDisk() const { SyncFile(DBFFileName()); }

}  // namespace veltrix
