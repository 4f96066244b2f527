// TIndexes: the NTX indexes of one TQxDBFNTX table.
//
// Installed on the table as its qxdbf::TTableIndexes (Indexes() does that
// on first use), so the table opens every index with itself, abandons its
// open when one fails, and follows IndexName. At most one index is active:
// the table's read window then walks in its key order.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "dbf/dbf_ntx.h"
#include "dbf/table_indexes.h"
#include "ntx/ntx_bags.h"
#include "ntx/ntx_index.h"
#include "ntx/ntx_index_owner.h"

namespace qxntx {

class TIndexes : public qxdbf::TTableIndexes, public TIndexOwner {
 public:
  explicit TIndexes(qxdbf::TQxDBFNTX& table) : table_(table), index_defs_(&table) {}
  // The collection's kind code, from its item class.
  uint8_t Kind() const { return IndexKindCode("TQxNTXIndex"); }
  ~TIndexes() override;

  // A new index of this table, closed and inactive.
  TQxNTXIndex& Add();
  // An index for `ntx_file_name` (Name from the file name).
  TQxNTXIndex& Add(const std::string& ntx_file_name);
  int Count() const { return static_cast<int>(items_.size()); }
  TQxNTXIndex& Items(int i) { return *items_.at(static_cast<size_t>(i)); }
  // The index of that name (without case), or null.
  TQxNTXIndex* Find(const std::string& name);
  // Closes and removes one index.
  void Remove(TQxNTXIndex& index);
  TQxNTXIndex* ActiveIndex() const { return active_; }
  // The same count of indexes, each IsEqual to the one at its position.
  bool IsEqual(const TIndexes& other) const;
  // The index files the table is configured with.
  TQxDBFIndexDefs& DBFIndexDefs() override { return index_defs_; }

  // Makes `index` the only active index (null: none) and moves an open
  // table as TQxNTXIndex::SetActive says.
  void Activate(TQxNTXIndex* index) override;

  // ---- qxdbf::TTableIndexes ----
  // Opens every index, then adds and opens an index for every bag no
  // index opened. Raises the index's error, or "TQxNTXIndex.Open: Open
  // error "<file>"" when an index does not open.
  void OpenIndexes() override;
  void CloseIndexes() noexcept override;
  void ApplyIndexName(const std::string& name) override;
  std::string ActiveIndexName() const override;
  bool AnyOpen() const override;
  int32_t RecordAppended(const uint8_t* record, int32_t recno) override;
  int32_t RecordPosted(const uint8_t* before, const uint8_t* after, int32_t recno) override;
  bool LockForWrite() override;
  void UnlockAfterWrite() noexcept override;
  void TableLocked() override;
  void TableUnlocking() override;
  // Searches and ranges by field values (ntx_indexes_search.cc); closed
  // and temporary indexes cover no field.
  int IndexCount() const override { return Count(); }
  int AcceptsFields(int i, const std::string& fields) const override;
  int32_t SeekFields(int i, const std::string& fields, const std::vector<qxdbf::TVariant>& values,
                     bool partial) override;
  void SetRange(int i, const std::string& fields, const std::vector<qxdbf::TVariant>& low,
                const std::vector<qxdbf::TVariant>& high) override;
  void CancelRange() override;

 private:
  bool TableBrowsing() const;
  // Where the cursor goes after a write of `recno` under `key` (the
  // active index's key of the record).
  int32_t PlaceAfterWrite(TQxNTXIndex& index, const std::string& key, int32_t recno);

  qxdbf::TQxDBFNTX& table_;
  TQxDBFIndexDefs index_defs_;
  std::vector<std::unique_ptr<TQxNTXIndex>> items_;
  TQxNTXIndex* active_ = nullptr;
};

// The table's NTX indexes, installed on first use.
TIndexes& Indexes(qxdbf::TQxDBFNTX& table);

}  // namespace qxntx
