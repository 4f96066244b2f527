/*
 * Keeps the on-disk list of tables whose indexes may be unsound, and repairs such indexes. The
 * list is held in a set, and each change rewrites the whole file, removing it once the set is
 * empty. RepairOpenIndexes checks and rebuilds the indexes open with a table;
 * RebuildHalfRebuiltIndexes adds each configured, unopened index whose first page marks an
 * interrupted rebuild and creates it anew.
 */
#include "bridge/legacy_indexes.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <vector>

#include "bridge/durable_file.h"
#include "ntx/ntx_format.h"
#include "ntx/ntx_indexes.h"

namespace veltrix {

void IndexRepairList::Load(const std::string& path) {
  path_ = path;
  tables_.clear();
  std::string text;
  if (!ReadWholeFile(path, text)) return;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line))
    if (!line.empty()) tables_.insert(line);
}

void IndexRepairList::Add(const std::string& table) {
  // An insert that fails to reach the disk is undone, so the set never claims a listing the file
  // lacks.
  if (!tables_.insert(table).second) return;
  try {
    Save();
  } catch (...) {
    tables_.erase(table);
    throw;
  }
}

void IndexRepairList::Remove(const std::string& table) {
  if (tables_.erase(table) == 0) return;
  Save();
}

void IndexRepairList::Save() const {
  if (tables_.empty()) {
    RemoveFileDurably(path_);
    return;
  }
  std::string text;
  for (const std::string& table : tables_) text += table + "\n";
  WriteFileDurably(path_, text);
}

std::set<std::string> RepairOpenIndexes(LegacyTable& table, bool& done) {
  std::set<std::string> rebuilt;
  done = true;
  auto* set = dynamic_cast<qxntx::TIndexes*>(table.TableIndexes());
  if (set == nullptr) return rebuilt;
  for (int i = 0; i < set->Count(); ++i) {
    qxntx::TQxNTXIndex& index = set->Items(i);
    if (!index.IsOpen()) continue;
    std::string fault;
    if (index.HasFor() || index.Unique()) {
      fault = "índice com condição FOR ou UNIQUE";
    } else {
      try {
        // A false check means the lock was refused: done turns false and the index stays as it is
        // for a later try.
        if (!index.VerifyIndex()) {
          done = false;
          continue;
        }
      } catch (const std::exception& e) {
        fault = e.what();
      }
    }
    if (fault.empty()) continue;
    // Reached only with a fault text, which comes from a FOR or UNIQUE index or from the check's
    // exception.
    index.Reindex(false);
    rebuilt.insert(index.NTXFileName() + ": " + fault);
  }
  return rebuilt;
}

namespace {

// The header of a file a rebuild in place left half done; false for any
// other file.
bool HalfRebuiltHeader(const std::string& path, qxntx::NtxHeader& header) {
  std::ifstream file(path, std::ios::binary);
  std::vector<uint8_t> bytes(qxntx::kNtxPageSize);
  if (!file.read(reinterpret_cast<char*>(bytes.data()), qxntx::kNtxPageSize)) return false;
  if (!qxntx::IsHalfRebuilt(bytes.data())) return false;
  header = qxntx::DecodeHeader(bytes.data(), path);
  return true;
}

}  // namespace

std::set<std::string> RebuildHalfRebuiltIndexes(LegacyTable& table) {
  std::set<std::string> rebuilt;
  const std::vector<std::string> open = table.OpenIndexFiles();
  for (const std::string& path : table.IndexFiles()) {
    qxntx::NtxHeader header;
    // Skips indexes already open and files that are missing, shorter than one page, or not marked
    // half rebuilt.
    if (std::find(open.begin(), open.end(), path) != open.end() || !HalfRebuiltHeader(path, header)) continue;
    qxntx::TQxNTXIndex& index = qxntx::Indexes(table).Add(path);
    index.SetDefinitionOf(header);
    // A new file takes the name: the half-done one is no index anybody
    // has open.
    index.CreateIndex(false, 65536);
    rebuilt.insert(path + ": reconstrução interrompida");
  }
  return rebuilt;
}

}  // namespace veltrix
