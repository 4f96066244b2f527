#include "bridge/legacy_table.h"

#include "bridge/durable_file.h"
#include "dbf/errors.h"

namespace veltrix {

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

uint32_t LegacyTable::HeaderRecordCount() { return StoredRecordCount(); }

void LegacyTable::SyncToDisk() const { SyncFile(DBFFileName()); }

}  // namespace veltrix
