// The indexes a TQxDBFNTX table carries, seen from the engine.
//
// The engine opens and closes them with the table and hands them the
// IndexName property; how they are stored is the index engine's business
// (src/ntx installs its collection on a table). A table without an
// installed set behaves as one without indexes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dbf/variant.h"

namespace qxdbf {

class TTableIndexes {
 public:
  virtual ~TTableIndexes() = default;
  // Called once the table file is open; installs the active index as the
  // table's active order. Raising abandons the table's open (the table then
  // closes its file and calls CloseIndexes).
  virtual void OpenIndexes() = 0;
  // Called before the table file closes. Never raises.
  virtual void CloseIndexes() noexcept = 0;
  // IndexName written: activates the index of that name (none for empty).
  virtual void ApplyIndexName(const std::string& name) = 0;
  // IndexName read: the active index's name, empty when none.
  virtual std::string ActiveIndexName() const = 0;
  // Whether any index file is open with the table.
  virtual bool AnyOpen() const = 0;

  // ---- keeping keys current; called by the table's writes ----
  // Record `recno` was appended with the bytes `record`: adds its keys.
  // Answers the record the cursor should show: `recno`, another record the
  // active index shows in its place (a unique or FOR index that did not
  // take it), or 0 for the active order's first record. The record is in
  // the file already: an index that cannot take the key (a damaged index,
  // a full disk) does not stop the others, and EQxDBFIndexNotUpdated names
  // those that failed afterwards.
  virtual int32_t RecordAppended(const uint8_t* record, int32_t recno) = 0;
  // Record `recno` changed from `before` (as it stood in the file under
  // the record lock) to `after`: moves every key that changed. Answers and
  // fails as RecordAppended.
  virtual int32_t RecordPosted(const uint8_t* before, const uint8_t* after, int32_t recno) = 0;
  // Takes the lock of every open index before a record is written, so that
  // a refused lock leaves the record unwritten rather than unindexed;
  // false (holding none) when one is refused. It also takes the disk space
  // the indexes' pages may need for the change, and raises EQxDBFIoError
  // (holding none) when the disk is full: nothing is written then.
  virtual bool LockForWrite() = 0;
  virtual void UnlockAfterWrite() noexcept = 0;
  // The table took its file lock: nobody else changes the indexes until
  // it goes, so they keep their headers and pages meanwhile.
  virtual void TableLocked() = 0;
  // The table's file lock is about to go (or the table closes): the
  // indexes write what they kept back. Raises when a write fails.
  virtual void TableUnlocking() = 0;

  // ---- searches and ranges by field values (index_choice.h chooses) ----
  // A set that offers none answers as one without indexes.
  // The open indexes, by position.
  virtual int IndexCount() const { return 0; }
  // How many leading names of `fields` (";"-separated) index `i`'s key
  // covers; 0 for an index that cannot serve searches.
  virtual int AcceptsFields(int i, const std::string& fields) const {
    (void)i, (void)fields;
    return 0;
  }
  // The record number of index `i`'s first visible entry whose key is
  // built from `values` (one per name of `fields`; a prefix of the key
  // with `partial`), 0 when none. Reads no record but the one it answers.
  virtual int32_t SeekFields(int i, const std::string& fields, const std::vector<TVariant>& values, bool partial) {
    (void)i, (void)fields, (void)values, (void)partial;
    return 0;
  }
  // Makes index `i` active with the key range from `low` to `high` (keys
  // built as prefixes from values of `fields`), moving the table to its
  // first record.
  virtual void SetRange(int i, const std::string& fields, const std::vector<TVariant>& low,
                        const std::vector<TVariant>& high) {
    (void)i, (void)fields, (void)low, (void)high;
  }
  // Switches the active index's range off.
  virtual void CancelRange() {}
};

}  // namespace qxdbf
