// The index options of `qxdbf dump`: walk in the order of an NTX file,
// start at a key, keep to a key range.
#pragma once

#include <string>
#include <vector>

#include "dbf/dbf_ntx.h"
#include "ntx/ntx_index.h"

namespace qxdbf_cli {

struct IndexDumpOptions {
  std::string index;    // --index FILE.ntx; empty: record order
  bool recno = false;   // --recno: the record number first on each line
  bool seek = false;    // --seek KEY
  std::string key;
  bool soft = false;     // --soft: from the first key not below KEY
  bool partial = false;  // --partial: KEY may be a prefix of the key
  bool range = false;    // --range LO HI
  std::string lo, hi;
  bool raw_key = false;  // --raw-key: KEY, LO and HI are stored-key texts, not values
};

// Takes the index option at args[i] with its values, advancing i past
// them; false when args[i] is no index option (or lacks its values).
bool TakeIndexDumpOption(const std::vector<std::string>& args, size_t& i, IndexDumpOptions& options);
// Whether the other index options were given without --index.
bool IndexDumpOptionsValid(const IndexDumpOptions& options);
// Before the open: installs the index and makes it the table's order.
void PrepareIndexDump(qxdbf::TQxDBFNTX& table, const IndexDumpOptions& options);
// After the open: the range, then the first record to print. False when
// a seek finds nothing: nothing is to be printed. KEY, LO and HI are in the
// table's code page.
bool StartIndexDump(qxdbf::TQxDBFNTX& table, const IndexDumpOptions& options);
// Sets the range of LO to HI on `index`: keys built from values (see
// value_key.h) unless --raw-key, the lower of the two keys first, so that a
// range on a descending key (DESCEND(DATA)) may be given either way round.
void SetIndexRange(qxntx::TQxNTXIndex& index, const IndexDumpOptions& options);

}  // namespace qxdbf_cli
