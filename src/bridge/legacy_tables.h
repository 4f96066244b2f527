// The six legacy table objects and the settings they share.
//
// Every table is a dBase III file with Clipper locks, a 4096-byte read
// window and 3000 lock attempts; the sales and numbering tables are opened
// exclusively (kReadWriteExclusive), the others read-write shared with everybody (kReadWriteShared). Only
// the product table hides deleted records.
#pragma once

#include <string>

#include "bridge/legacy_table.h"

namespace veltrix {

struct LegacyTables {
  LegacyTable TableNumeracao;        // kq000022.dat, numbering
  LegacyTable TableReducao;          // kq000054.dat, Z-reductions
  LegacyTable TableNFCE;             // kq000071.dat, NFC-e
  LegacyTable QxTableProduto;        // kq000006.dat, products
  LegacyTable QxTableVendas;         // kq000009.dat, sales
  LegacyTable TableVendedorVeltrix;  // kq000017.dat sellers (kq000003.dat users)

  LegacyTables();
  // Points every table at its file under `directory`.
  void PointAt(const std::string& directory);
  // The member's name ("QxTableProduto"), shown while it is being opened.
  std::string NameOf(const qxdbf::TQxDBFNTX& table) const;
};

}  // namespace veltrix
