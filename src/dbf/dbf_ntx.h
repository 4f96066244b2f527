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

 protected:
  void InternalOpen() override;
  void InternalClose() override;
  // Refused while index files are open: their keys are not kept up to date
  // on writes yet, and other programs would then find records under keys
  // they no longer have.
  void InternalPost() override;

 private:
  std::unique_ptr<TTableIndexes> indexes_;
};
}  // namespace qxdbf
