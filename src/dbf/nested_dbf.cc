/*
 * Binds a table kept in memory to one field of a parent table and follows the parent's life.
 * SetDataSetField, called while closed, records the parent and the field's name and registers for
 * the parent's events. Opening loads the table's bytes from the parent's memo or builds an empty
 * table from the field's child definitions; each post or deletion mark writes the bytes back and
 * posts the parent. ParentChanged reopens, closes or forgets the parent as the parent scrolls,
 * opens, closes or goes away.
 */
#include "dbf/nested_dbf.h"

#include "dbf/contract.h"
#include "dbf/errors.h"
#include "dbf/field_def.h"

namespace qxdbf {

TQxNestedDBF::~TQxNestedDBF() {
  // Unregisters so the parent never sends events to a destroyed object.
  if (parent_ != nullptr) parent_->DetachNestedDataSet(this);
}

void TQxNestedDBF::SetDataSetField(TQxSmartDBF* parent, TField* field) {
  QX_REQUIRE(!Active());
  // Leaves the previous parent first, so a rebind does not leave it sending events here.
  if (parent_ != nullptr) parent_->DetachNestedDataSet(this);
  // A null field unbinds even when a parent is given.
  parent_ = field != nullptr ? parent : nullptr;
  field_name_ = parent_ != nullptr ? field->FieldName() : std::string();
  if (parent_ == nullptr) return;
  parent_->AttachNestedDataSet(this);
  SetDbfVersion(parent_->DbfVersion());
  SetLobBlockSize(parent_->LobBlockSize());
  SetOEM(parent_->OEM());
  SetSetDeleted(parent_->SetDeleted());
}

TField* TQxNestedDBF::DataSetField() const {
  return parent_ != nullptr && parent_->Active() ? parent_->FindField(field_name_) : nullptr;
}

TField& TQxNestedDBF::ParentField() const {
  if (parent_ == nullptr) throw EQxDBFError("TQxNestedDBF: no DataSetField to open from");
  if (!parent_->Active())
    throw EQxDBFError("TQxNestedDBF: the table holding field \"" + field_name_ + "\" is closed");
  return parent_->FieldByName(field_name_);
}

void TQxNestedDBF::InternalOpen() {
  TField& field = ParentField();
  // The parent field's tag carries its definition; only an E field of a nested-table type can hold
  // a table.
  const auto* def = static_cast<const TQxDBFFieldDef*>(field.Tag());
  if (def == nullptr || def->field_type() != 'E' ||
      !IsNestedTableType(static_cast<TQxDBFType>(def->extend_type() & 0x7F)))
    throw EQxDBFError("TQxSmartDBF: Nested stream create error!");
  SetOEM(parent_->OEM());
  std::vector<uint8_t> content;
  if (parent_->LobContent(field, content) && !content.empty()) {
    TMemoryStream& inner = File().Proxy().InnerStream();
    // The stored bytes replace whatever the in-memory file held before.
    inner.SetSize(0);
    inner.Seek(0, 0);
    inner.Write(content.data(), static_cast<int32_t>(content.size()));
  } else {
    // No stored table yet: an empty one of the parent field's children.
    DBFFieldDefs().Clear();
    // Copies each child definition of the parent field as a field of the new table.
    for (int i = 0; i < def->DBFFieldDefs().Count(); ++i) def->DBFFieldDefs()[i].AssignTo(DBFFieldDefs().Add());
    WriteNewTable();
  }
  TQxSmartDBF::InternalOpen();
}

void TQxNestedDBF::SaveToParent() {
  TField& field = ParentField();
  const std::vector<uint8_t> bytes = File().Proxy().InnerStream().Data();
  // A parent already in edit or insert keeps its state and is not posted here; its caller posts
  // it.
  const bool browsing = parent_->State() == dsBrowse;
  if (browsing) parent_->Edit();
  try {
    parent_->SaveLobContent(field, bytes, false);
    if (browsing) parent_->Post();
  } catch (...) {
    // Undoes the edit begun above, so a failed save never leaves the parent in edit mode.
    if (browsing) parent_->Cancel();
    throw;
  }
}

void TQxNestedDBF::InternalPost() {
  // The record is posted first, so the bytes saved to the parent already contain it.
  TQxSmartDBF::InternalPost();
  SaveToParent();
}

void TQxNestedDBF::MarkDeleted(bool flag) {
  TQxSmartDBF::MarkDeleted(flag);
  SaveToParent();
}

void TQxNestedDBF::Reopen() {
  Close();
  // Stays closed when the parent has gone or is closed.
  if (parent_ == nullptr || !parent_->Active()) return;
  SetSetDeleted(parent_->SetDeleted());
  Open();
}

void TQxNestedDBF::ParentChanged(TParentEvent event) {
  switch (event) {
    case peBeforeScroll:
      // What is being edited belongs to the record the parent is leaving.
      if (Active()) CheckBrowseMode();
      break;
    case peAfterScroll:
      if (Active()) Reopen();
      break;
    case peOpened:
      // The parent's fields are new; a table that was open shows the
      // record the parent opened on.
      if (Active() || open_with_parent_) Reopen();
      open_with_parent_ = false;
      break;
    case peClosing:
      // Remembered before Close so that the next peOpened opens this table again.
      open_with_parent_ = Active();
      Close();
      break;
    case peGone:
      open_with_parent_ = false;
      Close();
      // Forgotten so the destructor does not detach from a parent that no longer exists.
      parent_ = nullptr;
      break;
  }
}

void TQxNestedDBF::FieldChanged(TField& field) {
  (void)field;
  // The change is reported as a change of the parent's holding field; nothing is reported while
  // the parent is closed.
  if (TField* holder = DataSetField()) parent_->DataChanged(*holder);
}

}  // namespace qxdbf
