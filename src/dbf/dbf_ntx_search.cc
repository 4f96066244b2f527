// TQxDBFNTX: searches and key ranges through the index that covers the
// fields (index_choice.h).
#include "dbf/dbf_ntx.h"
#include "dbf/errors.h"
#include "dbf/field_list.h"
#include "dbf/index_choice.h"

namespace qxdbf {

namespace {

// The names in one form for every index: ";"-separated, no blanks.
std::string NormalFieldList(const std::string& fields) {
  std::string list;
  for (const std::string& name : SplitFieldList(fields)) list += (list.empty() ? "" : ";") + name;
  return list;
}

}  // namespace

bool TQxDBFNTX::IndexLocate(const std::string& fields, const std::vector<TVariant>& values, bool partial,
                            int32_t& recno) {
  if (!indexes_ || !indexes_->AnyOpen()) return false;
  const std::string list = NormalFieldList(fields);
  const int chosen = ChooseIndex(*indexes_, list);
  if (chosen < 0) return false;
  recno = indexes_->SeekFields(chosen, list, values, partial);
  return true;
}

void TQxDBFNTX::SetRange(const std::string& fields, const TVariant& low, const TVariant& high) {
  const std::string list = NormalFieldList(fields);
  const int chosen = indexes_ && indexes_->AnyOpen() ? ChooseIndex(*indexes_, list) : -1;
  if (chosen < 0) throw EQxDBFError("TQxSmartDBF: There is no suitable index!");
  indexes_->SetRange(chosen, list, SearchValues(list, low), SearchValues(list, high));
}

void TQxDBFNTX::CancelRange() {
  if (indexes_) indexes_->CancelRange();
}

}  // namespace qxdbf
