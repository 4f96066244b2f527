// TQxNestedDBF: a whole table kept as the memo of one field of a parent
// table (an E field of the nested-table types, whose child definitions are
// the nested table's fields). The table's file lives in memory (its proxy's
// inner stream): opening loads it from the parent's memo, or creates it
// empty from the child definitions when the parent's record has none; every
// post, deletion mark or recall saves it back as a new memo of the parent
// record, which is then posted (the memo first, the parent record after).
// The nested table has no memo file of its own: its memo fields live in the
// parent's memo file.
//
// It follows its parent: before the parent leaves its record a pending
// edit is posted into it; after the parent moves or opens the nested table
// is opened again on the record the parent now shows; it closes when the
// parent closes. A field written in the nested table is a change of the
// parent's field.
#pragma once

#include <string>

#include "dbf/smart_dbf.h"

namespace qxdbf {

class TQxNestedDBF : public TQxSmartDBF {
 public:
  TQxNestedDBF() { SetStorageType(pstInnerStream); }
  ~TQxNestedDBF() override;

  // Binds to `field` of `parent` (null: unbinds); takes the parent's
  // DbfVersion, LobBlockSize, OEM and SetDeleted. REQUIRES: the nested
  // table is closed.
  void SetDataSetField(TQxSmartDBF* parent, TField* field);
  // The parent's field the table lives in; null while the parent is closed.
  TField* DataSetField() const;
  TQxSmartDBF* Parent() const { return parent_; }

  void MarkDeleted(bool flag) override;
  TQxSmartDBF& MemoHost() override { return parent_ != nullptr ? parent_->MemoHost() : *this; }

 protected:
  void InternalOpen() override;
  void InternalPost() override;
  void CreateLobHandler(uint8_t, bool) override {}
  void OpenLobHandler(uint8_t) override {}
  void CloseLobHandler() override {}
  void ParentChanged(TParentEvent event) override;
  void FieldChanged(TField& field) override;

 private:
  // Writes the table's bytes as the parent field's memo and posts the
  // parent record.
  void SaveToParent();
  // Closes and opens again, on the parent's current record.
  void Reopen();
  // The parent's field, raising when the parent is closed or lacks it.
  TField& ParentField() const;

  TQxSmartDBF* parent_ = nullptr;
  // By name: the parent's field objects are made anew by each of its opens.
  std::string field_name_;
  bool open_with_parent_ = false;  // was open when the parent closed
};

}  // namespace qxdbf
