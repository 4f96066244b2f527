#include "dbf/dbf_ntx.h"

#include "dbf/errors.h"

namespace qxdbf {

TQxDBFNTX::TQxDBFNTX() {
  SetLockProtocol(lpClipperLock);
  SetLobLockProtocol(lpClipperLock);
}

TQxDBFNTX::~TQxDBFNTX() {
  try {
    Close();
  } catch (...) {
  }
  // The set may hold the active order the window points at.
  SetActiveOrder(nullptr);
  indexes_.reset();
}

void TQxDBFNTX::SetTableIndexes(std::unique_ptr<TTableIndexes> indexes) {
  // The set being replaced may hold the order the window follows.
  if (indexes_) {
    Close();
    SetActiveOrder(nullptr);
  }
  indexes_ = std::move(indexes);
}

std::string TQxDBFNTX::IndexName() const {
  return indexes_ ? indexes_->ActiveIndexName() : TQxSmartDBF::IndexName();
}

void TQxDBFNTX::SetIndexName(const std::string& name) {
  TQxSmartDBF::SetIndexName(name);
  if (indexes_) indexes_->ApplyIndexName(name);
}

void TQxDBFNTX::InternalOpen() {
  // The table's own open reads in record order; the indexes install their
  // active order once they are open.
  SetActiveOrder(nullptr);
  TQxSmartDBF::InternalOpen();
  if (!indexes_) {
    ApplyMasterRange();
    return;
  }
  // Raising here abandons the open: the dataset closes the table again.
  indexes_->OpenIndexes();
  if (!TQxSmartDBF::IndexName().empty()) indexes_->ApplyIndexName(TQxSmartDBF::IndexName());
  ApplyMasterRange();
  if (ActiveOrder() != nullptr) Window().InternalFirst();
}

void TQxDBFNTX::InternalClose() {
  std::exception_ptr failure;
  if (indexes_) {
    try {
      indexes_->TableUnlocking();
    } catch (...) {
      failure = std::current_exception();
    }
    indexes_->CloseIndexes();
  }
  SetActiveOrder(nullptr);
  TQxSmartDBF::InternalClose();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace qxdbf
