// The indexes a TQxDBFNTX table carries, seen from the engine.
//
// The engine opens and closes them with the table and hands them the
// IndexName property; how they are stored is the index engine's business
// (src/ntx installs its collection on a table). A table without an
// installed set behaves as one without indexes.
#pragma once

#include <string>

namespace qxdbf {

class TTableIndexes {
 public:
  virtual ~TTableIndexes() = default;
  // Called once the table file is open; installs the active index as the
  // table's active order. Raising abandons the table's open (the table then
  // closes its file and calls CloseIndexes).
  virtual void OpenIndexes() = 0;
  // Called before the table file closes. Never raises.
  virtual void CloseIndexes() noexcept = 0;
  // IndexName written: activates the index of that name (none for empty).
  virtual void ApplyIndexName(const std::string& name) = 0;
  // IndexName read: the active index's name, empty when none.
  virtual std::string ActiveIndexName() const = 0;
  // Whether any index file is open with the table.
  virtual bool AnyOpen() const = 0;
};

}  // namespace qxdbf
