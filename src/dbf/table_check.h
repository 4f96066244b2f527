// TableCheck: what is wrong with a table file and its memo file, found by
// reading them, never writing.
//
// The checks, in the order they run:
//   the file    the header's record count against the whole records the
//               file holds, a record cut short at the end, the 0x1A after
//               the last record, the header length against the end of the
//               descriptors and their 0x0D terminator, the record length
//               against the fields' widths, the date of last update, the
//               journal of a repair, pack or zap that was killed
//               (file_swap.h)
//   each record its deletion flag (a blank or "*"), every value that the
//               field codec cannot read, every memo pointer that lies past
//               the memo file, inside its header or in its free list, or
//               whose memo does not read
//
// A file the engine cannot take as a table at all (too short for a header,
// an unknown version byte, descriptors without a terminator) raises; the
// damage the descriptors show (the header length ending inside them, fields
// wider than the record) is a finding, after which the records are not
// read, since their layout is not known.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "dbf/access_mode.h"
#include "dbf/dbf_file.h"
#include "dbf/field_codec.h"

namespace qxdbf {

struct TableFinding {
  int32_t recno = 0;   // the record concerned; 0 for the file as a whole
  std::string field;   // the field concerned; empty for none
  std::string text;    // what is wrong, one line
  bool mendable = false;  // a rewrite of the file mends it (TableRewrite)
};

// Where the records of a table file end, measured from its size.
struct TableLayout {
  int64_t file_size = 0;
  int32_t header_length = 0;
  int32_t record_length = 0;
  uint32_t stored_count = 0;   // the count the header holds
  int32_t records = 0;         // whole records in the file
  int64_t tail_offset = 0;     // where the bytes after the last whole record start
  int64_t partial_bytes = 0;   // bytes after it that are not the end marker
  bool end_marker = false;     // the file ends with 0x1A after its records
};

class TableCheck {
 public:
  using Sink = std::function<void(const TableFinding&)>;

  // Opens `path` for reading, shared with everybody, and reads its header
  // and descriptors. Raises EQxDBFIoError when the file does not open and
  // EQxDBFError (the open's message) when it is no table at all.
  // `access_mode` (access_mode.h) opens it otherwise: exclusively, for a
  // change. Raises EQxDBFIoError also when another program holds it.
  explicit TableCheck(const std::string& path, uint32_t access_mode = kReadShared);

  const TableLayout& Layout() const { return layout_; }
  DbfFile& File() { return file_; }
  // Whether the descriptors describe the records (else only the file's
  // findings are known).
  bool RecordsReadable() const { return descriptor_fault_.empty(); }

  // What is wrong with the date of last update (no date, or a day after
  // today); empty when nothing is.
  std::string DateProblem() const;
  // How the field codec reads this table's records.
  CodecContext Codec();
  const std::string& Path() const { return path_; }

  // Every finding, file first, then record by record; answers how many.
  int64_t Run(const Sink& sink);

 private:
  void MeasureLayout();
  void CheckFile(const Sink& sink);
  // Where the descriptors' terminator lies; -1 when not known.
  int32_t TerminatorOffset();
  void CheckDescriptorEnd(const Sink& sink);
  void CheckDate(const Sink& sink);
  void CheckRecords(const Sink& sink);

  std::string path_;
  DbfFile file_;
  TableLayout layout_;
  std::string descriptor_fault_;  // why the descriptors cannot be used
  int64_t count_ = 0;
};

}  // namespace qxdbf
