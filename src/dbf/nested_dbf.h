// TQxNestedDBF: a whole table kept as the memo of one field of a parent
// table (an E field of the nested-table types, whose child definitions are
// the nested table's fields). The table's file lives in memory (its proxy's
// inner stream): opening loads it from the parent's memo, or creates it
// empty from the child definitions when the parent's record has none; every
// post, deletion mark or recall saves it back as a new memo of the parent
// record, which is then posted (the memo first, the parent record after).
// The nested table has no memo file of its own.
#pragma once

#include "dbf/smart_dbf.h"

namespace qxdbf {

class TQxNestedDBF : public TQxSmartDBF {
 public:
  TQxNestedDBF() { SetStorageType(pstInnerStream); }

  // Binds to `field` of `parent`; takes the parent's DbfVersion,
  // LobBlockSize, OEM and SetDeleted. REQUIRES: the nested table is closed.
  void SetDataSetField(TQxSmartDBF* parent, TField* field);
  TField* DataSetField() const { return field_; }

  void MarkDeleted(bool flag) override;

 protected:
  void InternalOpen() override;
  void InternalPost() override;
  void CreateLobHandler(uint8_t, bool) override {}
  void OpenLobHandler(uint8_t) override {}
  void CloseLobHandler() override {}

 private:
  // Writes the table's bytes as the parent field's memo and posts the
  // parent record.
  void SaveToParent();

  TQxSmartDBF* parent_ = nullptr;
  TField* field_ = nullptr;
};

}  // namespace qxdbf
