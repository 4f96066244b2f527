/*
 * Builds the six legacy tables with one shared set of engine settings, lets the caller aim them at
 * a data directory, and names a table back from a reference. The constructor runs Configure on
 * each member, and the calls differ only in access mode and in whether deleted records are hidden.
 * PointAt only sets file names and opens nothing.
 */
#include "bridge/legacy_tables.h"

#include "bridge/legacy_paths.h"

namespace veltrix {

namespace {

// Every table gets the same settings. Only access_mode and hide_deleted come from the caller.
void Configure(qxdbf::TQxDBFNTX& table, uint32_t access_mode, bool hide_deleted) {
  table.SetDbfVersion(qxdbf::xBaseIII);
  table.SetLockProtocol(qxdbf::lpClipperLock);
  table.SetLobLockProtocol(qxdbf::lpClipperLock);
  table.SetBufferSize(4096);
  table.SetWaitBusyRes(3000);
  table.SetStorageType(qxdbf::pstFile);
  table.SetFastPostRecord(false);
  table.SetTrimInLocate(false);
  table.SetTrimCType(false);
  table.SetLobBlockSize(512);
  table.AccessMode().SetAccessMode(access_mode);
  table.SetSetDeleted(hide_deleted);
}

}  // namespace

LegacyTables::LegacyTables() {
  Configure(TableNumeracao, qxdbf::kReadWriteExclusive, false);
  Configure(TableReducao, qxdbf::kReadWriteShared, false);
  Configure(TableNFCE, qxdbf::kReadWriteShared, false);
  Configure(QxTableProduto, qxdbf::kReadWriteShared, true);
  Configure(QxTableVendas, qxdbf::kReadWriteExclusive, false);
  Configure(TableVendedorVeltrix, qxdbf::kReadWriteShared, false);
}

// Each member has a fixed file name, and LegacyPath builds each full path from `directory` and
// that name.
void LegacyTables::PointAt(const std::string& directory) {
  TableNumeracao.SetDBFFileName(LegacyPath(directory, "kq000022.dat"));
  TableReducao.SetDBFFileName(LegacyPath(directory, "kq000054.dat"));
  TableNFCE.SetDBFFileName(LegacyPath(directory, "kq000071.dat"));
  QxTableProduto.SetDBFFileName(LegacyPath(directory, "kq000006.dat"));
  QxTableVendas.SetDBFFileName(LegacyPath(directory, "kq000009.dat"));
  TableVendedorVeltrix.SetDBFFileName(LegacyPath(directory, "kq000017.dat"));
}

std::string LegacyTables::NameOf(const qxdbf::TQxDBFNTX& table) const {
  // Compares addresses, not contents, so only these exact member objects match. A copy of a
  // member, or any other table, gets the empty string.
  if (&table == &TableNumeracao) return "TableNumeracao";
  if (&table == &TableReducao) return "TableReducao";
  if (&table == &TableNFCE) return "TableNFCE";
  if (&table == &QxTableProduto) return "QxTableProduto";
  if (&table == &QxTableVendas) return "QxTableVendas";
  if (&table == &TableVendedorVeltrix) return "TableVendedorVeltrix";
  return "";
}

}  // namespace veltrix
