/*
 * Builds the sales test tables and reads their headers. MakeNumbered writes an empty dBase III
 * file, then reopens it exclusively and appends SEQ values 1 to `records`, so the rows go through
 * the engine's own write path. OpenShared opens an existing file read-write shared. StoredCount
 * and HeaderDateIsToday read the raw file bytes, so they show what is on disk rather than what an
 * open table holds.
 */
#include "sales_table.h"

#include <algorithm>

#include "dbf/coding.h"
#include "dbf/table_creator.h"

namespace qxdbf_test {

using qxdbf::TQxDBFNTX;

std::string MakeNumbered(const std::string& path, qxdbf::TQxDBFFieldDefs& defs, int records) {
  qxdbf::TProxyStream proxy;
  proxy.SetFileName(path);
  qxdbf::TTableFlag flags;
  qxdbf::CreateTableFile(proxy, defs, qxdbf::xBaseIII, flags, false);
  // With zero records the table is never opened, and the file stays exactly as CreateTableFile
  // left it.
  if (records > 0) {
    TQxDBFNTX t;
    t.SetDBFFileName(path);
    t.AccessMode().SetAccessMode(qxdbf::kReadWriteExclusive);
    t.Open();
    for (int i = 1; i <= records; ++i) {
      t.Append();
      t.FieldByName("SEQ").SetAsInteger(i);
      t.Post();
    }
    t.Close();
  }
  return path;
}

std::string MakeSales(const TempDir& dir, int records) {
  qxdbf::TQxDBFFieldDefs defs;
  defs.Add("WRITER", 'N', 3);
  defs.Add("SEQ", 'N', 8);
  defs.Add("TEXT", 'C', 30);
  return MakeNumbered(dir.File("kq000009.dat"), defs, records);
}

std::unique_ptr<TQxDBFNTX> OpenShared(const std::string& path, int32_t attempts) {
  auto t = std::make_unique<TQxDBFNTX>();
  t->SetDBFFileName(path);
  t->AccessMode().SetAccessMode(qxdbf::kReadWriteShared);
  t->SetWaitBusyRes(attempts);
  t->Open();
  return t;
}

uint32_t StoredCount(const std::string& path) {
  const auto bytes = ReadAll(path);
  // The header keeps the record count as a little-endian 32-bit value at byte 4.
  return qxdbf::DecodeLE32(bytes.data() + 4);
}

bool HeaderDateIsToday(const std::string& path) {
  qxdbf::TableHeader today;
  today.SetDateToday();
  const auto bytes = ReadAll(path);
  // Only bytes 1 to 3, the update date, are compared against a header stamped with today's date.
  return bytes.size() >= 4 && std::equal(bytes.begin() + 1, bytes.begin() + 4, today.data() + 1);
}

}  // namespace qxdbf_test
