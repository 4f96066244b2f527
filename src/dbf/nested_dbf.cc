#include "dbf/nested_dbf.h"

#include "dbf/errors.h"
#include "dbf/field_def.h"

namespace qxdbf {

void TQxNestedDBF::SetDataSetField(TQxSmartDBF* parent, TField* field) {
  parent_ = parent;
  field_ = field;
  if (parent != nullptr) {
    SetDbfVersion(parent->DbfVersion());
    SetLobBlockSize(parent->LobBlockSize());
    SetOEM(parent->OEM());
    SetSetDeleted(parent->SetDeleted());
  }
}

void TQxNestedDBF::InternalOpen() {
  if (parent_ == nullptr || field_ == nullptr)
    throw EQxDBFError("TQxNestedDBF: no DataSetField to open from");
  const auto* def = static_cast<const TQxDBFFieldDef*>(field_->Tag());
  if (def == nullptr || def->field_type() != 'E' ||
      !IsNestedTableType(static_cast<TQxDBFType>(def->extend_type() & 0x7F)))
    throw EQxDBFError("TQxSmartDBF: Nested stream create error!");
  std::vector<uint8_t> content;
  if (parent_->LobContent(*field_, content) && !content.empty()) {
    TMemoryStream& inner = File().Proxy().InnerStream();
    inner.SetSize(0);
    inner.Seek(0, 0);
    inner.Write(content.data(), static_cast<int32_t>(content.size()));
  } else {
    // No stored table yet: an empty one of the parent field's children.
    DBFFieldDefs().Clear();
    for (int i = 0; i < def->DBFFieldDefs().Count(); ++i) def->DBFFieldDefs()[i].AssignTo(DBFFieldDefs().Add());
    WriteNewTable();
  }
  TQxSmartDBF::InternalOpen();
}

void TQxNestedDBF::SaveToParent() {
  const std::vector<uint8_t> bytes = File().Proxy().InnerStream().Data();
  const bool browsing = parent_->State() == dsBrowse;
  if (browsing) parent_->Edit();
  try {
    parent_->SaveLobContent(*field_, bytes, false);
    if (browsing) parent_->Post();
  } catch (...) {
    if (browsing) parent_->Cancel();
    throw;
  }
}

void TQxNestedDBF::InternalPost() {
  TQxSmartDBF::InternalPost();
  SaveToParent();
}

void TQxNestedDBF::MarkDeleted(bool flag) {
  TQxSmartDBF::MarkDeleted(flag);
  SaveToParent();
}

}  // namespace qxdbf
