// TQxDBFNTX: the table class the bridge uses, with Clipper's lock layout
// and a place for the NTX indexes of an index engine.
//
// The engine knows indexes only through TTableIndexes (table_indexes.h);
// the index engine (src/ntx) installs its set on the table. Kept apart from
// smart_dbf.h so that the base table depends on nothing of indexes.
#pragma once

#include <memory>
#include <string>

#include "dbf/smart_dbf.h"
#include "dbf/table_indexes.h"

namespace qxdbf {

// The class of the bridge's tables: Clipper-compatible locks by default,
// and the table that carries NTX indexes once an index engine installs its
// set (without one it reads in record order).
class TQxDBFNTX : public TQxSmartDBF {
 public:
  TQxDBFNTX();
  ~TQxDBFNTX() override;

  // Takes ownership. Replacing an earlier set closes the table first; a
  // first set installed on an open table opens its indexes at the next open.
  void SetTableIndexes(std::unique_ptr<TTableIndexes> indexes);
  TTableIndexes* TableIndexes() const { return indexes_.get(); }

  std::string IndexName() const override;
  void SetIndexName(const std::string& name) override;

  // Through the index that covers every field (dbf_ntx_search.cc); raises
  // "TQxSmartDBF: There is no suitable index!" when none does.
  using TQxSmartDBF::SetRange;
  void SetRange(const std::string& fields, const TVariant& low, const TVariant& high) override;
  void CancelRange() override;

 protected:
  void InternalOpen() override;
  // Writes back what the indexes kept, then closes them and the table.
  void InternalClose() override;
  int32_t KeysAppended(const uint8_t* record, int32_t recno) override;
  int32_t KeysPosted(const uint8_t* before, const uint8_t* after, int32_t recno) override;
  bool IndexLocate(const std::string& fields, const std::vector<TVariant>& values, bool partial,
                   int32_t& recno) override;
  bool KeepsKeys() const override { return indexes_ && indexes_->AnyOpen(); }
  bool LockKeys() override { return !KeepsKeys() || indexes_->LockForWrite(); }
  void UnlockKeys() noexcept override {
    if (KeepsKeys()) indexes_->UnlockAfterWrite();
  }
  void FileLockTaken() override;
  bool FileLockEnding() override;

 private:
  std::unique_ptr<TTableIndexes> indexes_;
};

}  // namespace qxdbf
