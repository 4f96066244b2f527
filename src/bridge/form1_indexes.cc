// The legacy programs' indexes: read from the configuration, installed on
// the tables the bridge writes, and put right after a killed run.
#include <exception>
#include <string>
#include <vector>

#include "bridge/durable_file.h"
#include "bridge/form1.h"
#include "bridge/ignoring_errors.h"
#include "bridge/legacy_index_config.h"
#include "bridge/legacy_paths.h"
#include "dbf/text_functions.h"

namespace veltrix {

std::vector<LegacyTable*> TForm1::IndexedTables() {
  // The sellers' table is only read (and changes its file between two
  // tables): it keeps no index.
  return {&tables_.TableNumeracao, &tables_.TableReducao, &tables_.TableNFCE, &tables_.QxTableProduto,
          &tables_.QxTableVendas};
}

std::string TForm1::RepairName(const LegacyTable& table) {
  const std::string& path = table.DBFFileName();
  return qxdbf::UpperAscii(path.substr(path.find_last_of('/') + 1));
}

void TForm1::ConfigureIndexes() {
  const std::string path =
      index_config_path_.empty() ? LegacyPath(dir_veltrix_, kIndexConfigName) : index_config_path_;
  LegacyIndexConfig config;
  try {
    std::string text;
    if (ReadWholeFile(path, text)) config = ParseLegacyIndexConfig(text);
    else if (!index_config_path_.empty()) config.problems.push_back("arquivo não encontrado");
  } catch (const std::exception& e) {
    config.problems.push_back(e.what());
  }
  // The lines that cannot be read are left out; the others still apply.
  for (const std::string& problem : config.problems) RejectRow("indices", path, problem);
  try {
    index_repairs_.Load(dir_veltrix_ + "/" + kIndexRepairListName);
  } catch (const std::exception& e) {
    RejectRow("indices", kIndexRepairListName, e.what());
  }
  indexes_to_check_.clear();
  for (LegacyTable* table : IndexedTables()) {
    const std::string name = RepairName(*table);
    // Listed by the last run: checked before anything is written, whatever
    // the configuration says now (a table no longer configured is dropped).
    if (index_repairs_.Contains(name)) indexes_to_check_.insert(name);
    std::vector<std::string> files;
    for (const std::string& file : config.IndexesOf(name)) files.push_back(LegacyIndexPath(dir_veltrix_, file));
    table->SetIndexFiles(std::move(files));
    table->OnIndexFault = [this](const std::string& file, const std::string& reason) {
      RejectRow("indices", file, reason);
    };
    table->OnIndexWritesBegin = [this, name] { index_repairs_.Add(name); };
    table->OnIndexWritesEnd = [this, name] {
      // A table still to be checked stays listed until the check is done.
      if (indexes_to_check_.count(name) == 0) index_repairs_.Remove(name);
    };
  }
}

void TForm1::RepairIndexes() {
  for (LegacyTable* table : IndexedTables()) {
    const std::string name = RepairName(*table);
    if (indexes_to_check_.count(name) == 0 || table->Active()) continue;
    try {
      bool done = true;
      if (!table->IndexFiles().empty()) {
        table->Open();
        std::set<std::string> rebuilt;
        try {
          rebuilt = RebuildHalfRebuiltIndexes(*table);
          for (const std::string& line : RepairOpenIndexes(*table, done)) rebuilt.insert(line);
        } catch (...) {
          IgnoringErrors([&] { table->Close(); });
          throw;
        }
        table->Close();
        for (const std::string& line : rebuilt) ui_.AppendLog("Recuperação: índice reconstruído: " + line);
      }
      // An index held by another program is checked at a later tick.
      if (!done) continue;
      indexes_to_check_.erase(name);
      index_repairs_.Remove(name);
    } catch (const std::exception& e) {
      RejectRow("indices", name, e.what());
    }
  }
}

}  // namespace veltrix
