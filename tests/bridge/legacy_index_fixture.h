// Legacy NTX indexes for the bridge tests: built with the engine on a
// legacy table, named in the shop's veltrix.ini, and checked afterwards as
// a legacy program would find them.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "dbf/dbf_ntx.h"
#include "dbf/errors.h"
#include "ntx/ntx_indexes.h"
#include "sales_fixture.h"

namespace veltrix_test {

struct LegacyIndex {
  veltrix::LegacyFile table;
  std::string file;  // in the data directory
  std::string key;
};

// Product code and stock (the write-down moves its keys), sales order
// number, numbering counter.
inline std::vector<LegacyIndex> ShopIndexes() {
  return {{veltrix::LegacyFile::kProduto, "prodcod.ntx", "CODIGO"},
          {veltrix::LegacyFile::kProduto, "prodqt.ntx", "STR(QUANT,10,3)+CODIGO"},
          {veltrix::LegacyFile::kVendas, "vendnota.ntx", "NOTA+CODIGO"},
          {veltrix::LegacyFile::kNumeracao, "numped.ntx", "PEDIDO"}};
}

// Builds every index from its table as it stands.
inline void BuildIndexes(const SalesFixture& f, const std::vector<LegacyIndex>& indexes) {
  for (const LegacyIndex& i : indexes) {
    qxdbf::TQxDBFNTX table;
    SalesFixture::OpenShared(table, f.Legacy(i.table));
    qxntx::TQxNTXIndex& index = qxntx::Indexes(table).Add(f.data_dir + "/" + i.file);
    index.SetKeyExpresion(i.key);
    index.CreateIndex(false, 65536);
    table.Close();
  }
}

// veltrix.ini naming the indexes, one line per table, and the lines given.
inline void WriteIndexConfig(const SalesFixture& f, const std::vector<LegacyIndex>& indexes,
                             const std::vector<std::string>& more = {}) {
  std::ofstream out(f.data_dir + "/veltrix.ini");
  out << "; indexes of the legacy programs\n";
  for (veltrix::LegacyFile file : {veltrix::LegacyFile::kProduto, veltrix::LegacyFile::kVendas,
                                   veltrix::LegacyFile::kNumeracao}) {
    std::string list;
    for (const LegacyIndex& i : indexes)
      if (i.table == file) list += (list.empty() ? "" : ", ") + i.file;
    if (!list.empty()) out << veltrix::LegacyFileName(file) << " = " << list << "\n";
  }
  for (const std::string& line : more) out << line << "\n";
}

// The index as a legacy program opening it finds it: VerifyIndex's fault
// (empty when sound, which means every record's key once, in key order),
// and the record numbers in key order.
struct IndexState {
  std::string fault;
  std::vector<int> order;
};

inline IndexState ReadIndex(const SalesFixture& f, const LegacyIndex& i) {
  IndexState state;
  qxdbf::TQxDBFNTX table;
  SalesFixture::OpenShared(table, f.Legacy(i.table));
  qxntx::TQxNTXIndex& index = qxntx::Indexes(table).Add(f.data_dir + "/" + i.file);
  try {
    if (!index.Open()) state.fault = "not open";
    else if (!index.VerifyIndex()) state.fault = "locked";
  } catch (const std::exception& e) {
    state.fault = e.what();
  }
  if (state.fault.empty()) {
    index.SetActive(true);
    for (table.First(); !table.Eof(); table.Next()) state.order.push_back(table.RecNo());
  }
  table.Close();
  return state;
}

// Every index sound and holding every record of its table.
inline void ExpectIndexesSound(SalesFixture& f, const std::vector<LegacyIndex>& indexes) {
  for (const LegacyIndex& i : indexes) {
    const IndexState state = ReadIndex(f, i);
    EXPECT_EQ(state.fault, "") << i.file;
    EXPECT_EQ(state.order.size(), f.Records(i.table).size()) << i.file;
  }
}

}  // namespace veltrix_test
