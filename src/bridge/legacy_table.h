// The bridge's legacy table object: the engine's table with the few looks
// at the stored bytes that the transfers need to tell an unreadable value
// from an empty one and a cut-short file from a whole one.
#pragma once

#include <cstdint>
#include <string>

#include "dbf/dbf_ntx.h"

namespace veltrix {

class LegacyTable : public qxdbf::TQxDBFNTX {
 public:
  // The stored bytes of field `name` in the current record; raises when
  // the table has no such field or no current record.
  std::string StoredText(const std::string& name);
  // True when field `name` of the current record holds something that is
  // not a number (a blank field holds none and counts as 0).
  bool UnreadableNumber(const std::string& name);
  // The record count the file's header states, read from the file through
  // the table's own stream.
  uint32_t HeaderRecordCount();
  // Flushes what was written into the table file to the disk.
  void SyncToDisk() const;
};

}  // namespace veltrix
