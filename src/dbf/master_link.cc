/*
 * Keeps a detail table in step with its master dataset: each link callback either renews the
 * detail's key range from the master's current values of MasterFields or replays the master's
 * movement on the detail. MasterValues switches off the master's text trimming while it reads and
 * restores it afterwards. Every callback first checks that the detail is open and not being
 * opened.
 */
#include "dbf/master_link.h"

#include "dbf/field_list.h"
#include "dbf/field_variant.h"
#include "dbf/smart_dbf.h"

namespace qxdbf {

namespace {

// The master's values of `fields`, its text fields read with their
// trailing blanks: a range key built from a cut text would take in every
// key that merely begins with it.
TVariant MasterValues(TDataSet& master, const std::string& fields) {
  // Only a TQxSmartDBF trims its text fields, so any other master is read as it is; the Restore
  // guard turns trimming back on even when reading a field throws.
  auto* smart = dynamic_cast<TQxSmartDBF*>(&master);
  const bool trimmed = smart != nullptr && smart->TrimCType();
  if (trimmed) smart->SetTrimCType(false);
  struct Restore {
    TQxSmartDBF* smart;
    bool trimmed;
    ~Restore() {
      if (trimmed) smart->SetTrimCType(true);
    }
  } restore{smart, trimmed};
  std::vector<TVariant> values;
  for (TField* field : ResolveFieldList(master, fields)) values.push_back(FieldAsVariant(*field));
  return TVariant(std::move(values));
}

}  // namespace

bool TQxDataLink::TableReady() const { return table_.Active() && table_.State() != dsOpening; }

void TQxDataLink::SetMasterFields(const std::string& fields) {
  if (fields == master_fields_) return;
  // The old range is cancelled before the list changes, so an empty new list leaves the detail
  // with no range.
  if (KeepsRange() && TableReady()) table_.CancelRange();
  master_fields_ = fields;
  if (TableReady()) ApplyMasterRange();
}

void TQxDataLink::ApplyMasterRange() {
  if (!KeepsRange() || !table_.Active() || !Active()) return;
  table_.SetRange(master_fields_, MasterValues(*DataSet(), master_fields_));
}

void TQxDataLink::ActiveChanged() {
  if (KeepsRange() && TableReady()) ApplyMasterRange();
}

void TQxDataLink::DataSetChanged() {
  if (!TableReady() || !Active()) return;
  if (KeepsRange()) {
    ApplyMasterRange();
    return;
  }
  TDataSet& master = *DataSet();
  if (master.Bof())
    table_.First();
  else if (master.Eof())
    table_.Last();
}

void TQxDataLink::DataSetScrolled(int distance) {
  if (!TableReady() || !Active()) return;
  if (KeepsRange())
    ApplyMasterRange();
  else
    table_.MoveBy(distance);
}

}  // namespace qxdbf
