// What an index asks of the collection that owns it (TIndexes): to become
// the active index, and the table's index files. The index sees its owner
// through this alone, so that it needs nothing of the collection's header.
#pragma once

namespace qxntx {

class TQxDBFIndexDefs;
class TQxNTXIndex;

class TIndexOwner {
 public:
  // Makes `index` the only active index (null: none) and moves an open
  // table as TQxNTXIndex::SetActive says.
  virtual void Activate(TQxNTXIndex* index) = 0;
  // The index files the table is configured with.
  virtual TQxDBFIndexDefs& DBFIndexDefs() = 0;

 protected:
  ~TIndexOwner() = default;
};

}  // namespace qxntx
