// TableRewrite: a new table file, and with it a new memo file, made from a
// table held open (TableCheck's open): the header bytes as the file holds
// them up to the header length, with the count of the records written and
// today's date; the whole records that `keep` accepts, byte for byte; then
// the 0x1A. A partial record after the last whole one is not copied (the
// caller keeps it aside).
//
// With a new memo file, the memos of the records written are copied into
// it one after the other, from its first block, and their pointers changed
// to their new places: the free runs and the memos of the records left out
// stay behind. A memo that does not read stops the rewrite (EQxDBFCorrupt-
// File naming the record and field): no record loses its memo.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "dbf/table_check.h"

namespace qxdbf {

class TableRewrite {
 public:
  using Keep = std::function<bool(int32_t recno, const uint8_t* record)>;

  // `check`: the table, opened and measured.
  TableRewrite(TableCheck& check, const std::string& table_path) : check_(check), path_(table_path) {}

  // Whether the table keeps memos in a memo file that opens.
  bool HasMemoFile();
  // The memo file's name (empty when none).
  std::string MemoFileName();

  // Writes the new table into `new_table` (created, or emptied) and, when
  // `new_memo` is not empty, the new memo file there; answers the records
  // written. Raises EQxDBFIoError when a file cannot be written (a full
  // disk among the reasons), having written nothing in place of the old
  // files.
  int32_t Write(const std::string& new_table, const std::string& new_memo, const Keep& keep);

 private:
  TableCheck& check_;
  std::string path_;
};

}  // namespace qxdbf
