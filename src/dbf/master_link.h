// TQxDataLink: the master-detail link of a table, the link through which a
// table (the detail) follows another dataset (the master).
//
// With MasterFields the detail keeps a key range equal to the master's
// current values of those fields (";"-separated; the detail's fields of the
// same names): SetRange(MasterFields, values), renewed when the link or
// MasterFields is set while the master is open, at the detail's open, and
// whenever the master opens, changes or scrolls. An empty master gives
// null values, whose range holds no record. Without MasterFields the
// detail follows the master's movements instead: First when the master
// changed and stands at its beginning, Last at its end, MoveBy(n) when the
// master stepped n records.
#pragma once

#include <string>

#include "dbf/data_link.h"

namespace qxdbf {

class TQxSmartDBF;

class TQxDataLink : public TDataLink {
 public:
  explicit TQxDataLink(TQxSmartDBF& table) : table_(table) {}

  const std::string& MasterFields() const { return master_fields_; }
  // A different list first cancels the old range; an empty one leaves the
  // detail without range. Applied at once while both tables are open.
  void SetMasterFields(const std::string& fields);
  // Whether the detail keeps a range from the master.
  bool KeepsRange() const { return !master_fields_.empty(); }
  // Sets the detail's range from the master's current values; nothing
  // unless both are open and MasterFields is set. Raises the detail's
  // SetRange error ("TQxSmartDBF: There is no suitable index!").
  void ApplyMasterRange();

 protected:
  void ActiveChanged() override;
  void DataSetChanged() override;
  void DataSetScrolled(int distance) override;

 private:
  // Whether the detail can be moved now (open, not being opened).
  bool TableReady() const;

  TQxSmartDBF& table_;
  std::string master_fields_;
};

}  // namespace qxdbf
