// The bridge's legacy table object: the engine's table with the few looks
// at the stored bytes that the transfers need to tell an unreadable value
// from an empty one and a cut-short file from a whole one, and the legacy
// programs' NTX indexes kept current by its writes.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "dbf/dbf_ntx.h"

namespace veltrix {

class LegacyTable : public qxdbf::TQxDBFNTX {
 public:
  // The stored bytes of field `name` in the current record; raises when
  // the table has no such field or no current record.
  std::string StoredText(const std::string& name);
  // True when field `name` of the current record holds something that is
  // not a number (a blank field holds none and counts as 0).
  bool UnreadableNumber(const std::string& name);
  // The record count the file's header states, read from the file through
  // the table's own stream.
  uint32_t HeaderRecordCount();
  // Flushes what was written into the table file to the disk.
  void SyncToDisk() const;

  // ---- the legacy programs' indexes (legacy_table_indexes.cc) ----
  // The NTX files opened with the table from its next open on (key and FOR
  // expressions from their headers) and kept current by every write, under
  // the index lock the legacy programs take. None is active: the table is
  // read in record order. An index that does not open, or that fails to
  // take a change, is reported to OnIndexFault and left out until the next
  // open; the writes go on without it.
  void SetIndexFiles(std::vector<std::string> paths) { index_files_ = std::move(paths); }
  const std::vector<std::string>& IndexFiles() const { return index_files_; }
  // The index files open with the table now.
  std::vector<std::string> OpenIndexFiles() const;
  std::function<void(const std::string& file, const std::string& reason)> OnIndexFault;
  // Called before the first change of an open reaches an index (a kill from
  // then on may leave an index short of a key) and after the close that
  // wrote every change back and flushed it to the disk. Raising from the
  // first refuses the write.
  std::function<void()> OnIndexWritesBegin;
  std::function<void()> OnIndexWritesEnd;

 protected:
  void InternalOpen() override;
  void InternalClose() override;
  bool LockKeys() override;
  int32_t KeysAppended(const uint8_t* record, int32_t recno) override;
  int32_t KeysPosted(const uint8_t* before, const uint8_t* after, int32_t recno) override;

 private:
  // The indexes named by a failed key change leave the table.
  void DropFailedIndexes();
  // Reports the indexes `failure` names and marks them to be dropped.
  void NoteFailedIndexes(const std::exception& failure);

  std::vector<std::string> index_files_;
  std::set<std::string> failed_indexes_;
  bool index_writes_begun_ = false;
};

}  // namespace veltrix
