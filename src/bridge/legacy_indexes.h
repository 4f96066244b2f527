// The legacy indexes after a killed run.
//
// A key change reaches an index after its record reached the table, and an
// index held alone keeps its changed pages in memory until the table
// closes: a run killed in between leaves an index short of a key, or with
// only some of its pages written. The repair list remembers the tables
// whose indexes were being changed, in a small file beside the legacy
// tables (veltrix-indices.pendentes, one table file name a line): a table
// is listed, on the disk, before the first change of an open reaches an
// index, and leaves the list once the close has written every change and
// flushed it. The tables still listed at the next start are checked, and
// their unsound indexes rebuilt from the table.
#pragma once

#include <set>
#include <string>

#include "bridge/legacy_table.h"

namespace veltrix {

inline constexpr const char* kIndexRepairListName = "veltrix-indices.pendentes";

class IndexRepairList {
 public:
  // Reads the list at `path` (empty when the file is absent); raises
  // EQxDBFIoError when it cannot be read.
  void Load(const std::string& path);
  // Lists `table` on the disk (nothing when listed already); raises
  // EQxDBFIoError with the system's reason.
  void Add(const std::string& table);
  void Remove(const std::string& table);
  bool Contains(const std::string& table) const { return tables_.count(table) != 0; }
  bool Empty() const { return tables_.empty(); }

 private:
  void Save() const;

  std::string path_;
  std::set<std::string> tables_;
};

// Checks each index open with the open table (VerifyIndex: every record's
// key once, in order) and rebuilds from the table each one the check finds
// unsound, or cannot vouch for (an index with a FOR condition or a unique
// one need not hold every record, so its check cannot tell a missing key):
// afterwards every index holds every record of the table exactly once.
// Answers a line for each index rebuilt; false in `done` when an index's
// lock was refused (another program holds it: try again later). Raises what
// a rebuild raises.
std::set<std::string> RepairOpenIndexes(LegacyTable& table, bool& done);

// Builds anew, from the expressions its header kept, each configured index
// of the open table that a rebuild in place left half done (it does not
// open as an index until rebuilt); the index is then open with the table.
// Answers a line for each.
std::set<std::string> RebuildHalfRebuiltIndexes(LegacyTable& table);

}  // namespace veltrix
