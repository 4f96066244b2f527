// LegacyTable: the legacy programs' NTX indexes opened with the table and
// kept current by its writes.
//
// The engine's index set raises when one index of a table does not open,
// and abandons the table's open with it. The legacy indexes are a service
// to the legacy programs, which rebuild a missing or damaged one with their
// own reindex: here each is opened on its own after the table, and one that
// does not open (or later fails to take a change) is reported and left out,
// so that the transfers never stop for it.
#include <algorithm>

#include "bridge/durable_file.h"
#include "bridge/ignoring_errors.h"
#include "bridge/legacy_table.h"
#include "dbf/errors.h"
#include "ntx/ntx_indexes.h"

namespace veltrix {

std::vector<std::string> LegacyTable::OpenIndexFiles() const {
  std::vector<std::string> files;
  auto* set = dynamic_cast<qxntx::TIndexes*>(TableIndexes());
  if (set == nullptr) return files;
  for (int i = 0; i < set->Count(); ++i)
    if (set->Items(i).IsOpen()) files.push_back(set->Items(i).NTXFileName());
  return files;
}

void LegacyTable::InternalOpen() {
  index_writes_begun_ = false;
  failed_indexes_.clear();
  if (index_files_.empty() && TableIndexes() == nullptr) {
    TQxDBFNTX::InternalOpen();
    return;
  }
  // The set starts empty at every open, so that the engine's own open of
  // the set has nothing to refuse; the configured files follow one by one.
  qxntx::TIndexes& set = qxntx::Indexes(*this);
  while (set.Count() > 0) set.Remove(set.Items(0));
  TQxDBFNTX::InternalOpen();
  for (const std::string& path : index_files_) {
    qxntx::TQxNTXIndex& index = set.Add(path);
    std::string reason;
    try {
      if (!index.Open()) reason = "o índice não abriu";
    } catch (const std::exception& e) {
      reason = e.what();
    }
    if (reason.empty()) continue;
    set.Remove(index);
    if (OnIndexFault) OnIndexFault(path, reason);
  }
}

void LegacyTable::InternalClose() {
  const bool written = index_writes_begun_;
  const std::vector<std::string> files = OpenIndexFiles();
  // Writes back the pages the indexes kept; a failure raises here, and the
  // writes count as unfinished.
  TQxDBFNTX::InternalClose();
  index_writes_begun_ = false;
  failed_indexes_.clear();
  if (!written) return;
  // What is not flushed is not finished: the end is only told once every
  // index is on the disk. A failure leaves it untold (the indexes are then
  // checked again at the next start).
  IgnoringErrors([&] {
    for (const std::string& file : files) SyncFile(file);
    if (OnIndexWritesEnd) OnIndexWritesEnd();
  });
}

bool LegacyTable::LockKeys() {
  DropFailedIndexes();
  if (!KeepsKeys()) return true;
  if (!index_writes_begun_) {
    if (OnIndexWritesBegin) OnIndexWritesBegin();
    index_writes_begun_ = true;
  }
  return TQxDBFNTX::LockKeys();
}

int32_t LegacyTable::KeysAppended(const uint8_t* record, int32_t recno) {
  try {
    return TQxDBFNTX::KeysAppended(record, recno);
  } catch (const qxdbf::EQxDBFIndexNotUpdated& e) {
    // The record is in the table: the write has succeeded.
    NoteFailedIndexes(e);
    return recno;
  }
}

int32_t LegacyTable::KeysPosted(const uint8_t* before, const uint8_t* after, int32_t recno) {
  try {
    return TQxDBFNTX::KeysPosted(before, after, recno);
  } catch (const qxdbf::EQxDBFIndexNotUpdated& e) {
    NoteFailedIndexes(e);
    return recno;
  }
}

void LegacyTable::NoteFailedIndexes(const std::exception& failure) {
  // The failure names each index it did not reach by its quoted file name.
  const std::string text = failure.what();
  for (const std::string& file : OpenIndexFiles()) {
    if (text.find("\"" + file + "\"") == std::string::npos) continue;
    failed_indexes_.insert(file);
    if (OnIndexFault) OnIndexFault(file, text);
  }
}

void LegacyTable::DropFailedIndexes() {
  if (failed_indexes_.empty()) return;
  auto* set = dynamic_cast<qxntx::TIndexes*>(TableIndexes());
  for (int i = set != nullptr ? set->Count() - 1 : -1; i >= 0; --i)
    if (failed_indexes_.count(set->Items(i).NTXFileName()) != 0) set->Remove(set->Items(i));
  failed_indexes_.clear();
}

}  // namespace veltrix
