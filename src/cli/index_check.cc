/*
 * Checks one NTX file against its table. It opens the table read-shared with the index attached
 * and runs VerifyIndex. It then walks every entry in key order, marking which record numbers
 * appear, and finally reports records with no entry. Faults go to the report callback instead of
 * being thrown; a table that fails to open or entries that fail to read end the check early.
 */
#include "cli/index_check.h"

#include <exception>
#include <vector>

#include "dbf/access_mode.h"
#include "dbf/dbf_ntx.h"
#include "ntx/ntx_indexes.h"

namespace qxdbf_cli {

void CheckIndexFile(const std::string& table_path, const std::string& index_path,
                    const std::function<void(int32_t recno, const std::string& text)>& report) {
  qxdbf::TQxDBFNTX table;
  table.SetDBFFileName(table_path);
  table.AccessMode().SetAccessMode(qxdbf::kReadShared);
  // Added before Open so the index opens together with the table.
  qxntx::TQxNTXIndex& index = qxntx::Indexes(table).Add(index_path);
  try {
    table.Open();
  } catch (const std::exception& e) {
    report(0, std::string("does not open: ") + e.what());
    return;
  }
  try {
    // False means another program holds a lock. A fault it finds arrives as an exception and is
    // reported, and the entry walk still runs.
    if (!index.VerifyIndex()) report(0, "is locked by another program; not verified");
  } catch (const std::exception& e) {
    report(0, e.what());
  }
  const int32_t records = table.RecordCount();
  // Indexed by record number, with slot 0 unused: 3 records give 4 slots.
  std::vector<bool> listed(static_cast<size_t>(records) + 1, false);
  try {
    for (int code = index.GoFirst(); code == qxntx::kOnEntry; code = index.GoNext()) {
      const int32_t recno = index.GetCurrentRecNo();
      // Out-of-range numbers are reported, not marked, so they never index past the vector.
      if (recno < 1 || recno > records)
        report(recno, "the index has an entry for record " + std::to_string(recno) + ", which the table does not hold");
      else
        listed[static_cast<size_t>(recno)] = true;
    }
  } catch (const std::exception& e) {
    report(0, std::string("the entries do not read: ") + e.what());
    return;
  }
  // An index with a FOR condition or a unique one lists some records only.
  if (index.HasFor() || index.Unique()) return;
  for (int32_t recno = 1; recno <= records; ++recno)
    if (!listed[static_cast<size_t>(recno)]) report(recno, "the record has no entry in the index");
}

}  // namespace qxdbf_cli
