// Arbitrary bytes opened as a table: the header, the field descriptors and
// every field of every record are read, deleted records included. Refusing
// the bytes with the engine's error is fine; any other exception, a crash or
// a sanitizer report is a fault.
#include <cstddef>
#include <cstdint>

#include "dbf/errors.h"
#include "dbf/smart_dbf.h"
#include "dbf/stream.h"

namespace {

void ReadEveryField(qxdbf::TQxSmartDBF& table) {
  for (table.First(); !table.Eof(); table.Next()) {
    (void)table.Deleted();
    for (int i = 0; i < table.FieldCount(); ++i) {
      qxdbf::TField& field = table.Fields(i);
      if (!field.IsNull()) (void)field.AsString();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  qxdbf::TMemoryStream stream;
  if (size > 0 && stream.Write(data, static_cast<int32_t>(size)) != static_cast<int32_t>(size)) return 0;
  qxdbf::TQxSmartDBF table;
  table.SetStorageType(qxdbf::pstOuterStream);
  table.SetOuterStream(&stream);
  table.AccessMode().SetAccessMode(qxdbf::kReadShared);  // read, shared
  try {
    table.Open();
    ReadEveryField(table);
    table.Close();
  } catch (const qxdbf::EQxDBFError&) {
  }
  return 0;
}
