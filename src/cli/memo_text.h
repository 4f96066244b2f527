// Memo fields on the command line: what dump prints for them and what
// set and append take.
//
// dump: a text memo as text (in the terminal's character set, like other
// text), a binary one as "<N bytes>" or, with --hex, as hexadecimal digits;
// "<missing memo>" when the record points into a memo file that is missing,
// "<damaged memo>" when the memo cannot be read.
// set/append: FIELD=@PATH stores the bytes of file PATH unchanged,
// FIELD=TEXT a text (converted like other text), FIELD= makes it empty.
#pragma once

#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "dbf/smart_dbf.h"

namespace qxdbf_cli {

// Whether `field` is a memo whose content the commands show and take: a
// memo field of a table whose version has a memo file. The memo pointers
// of a table without one stay the stored bytes (field_text.h).
bool HandlesMemo(qxdbf::TQxSmartDBF& table, qxdbf::TField& field);

// The cell of memo field `field` of the current record. `damaged` is set
// (and the reason printed on standard error) when the memo is unreadable.
std::string MemoCellText(qxdbf::TQxSmartDBF& table, qxdbf::TField& field, const CliOptions& options,
                         bool hex, bool& damaged);

// Saves `value` into memo field `field` of the record being edited or
// appended. Raises EQxDBFBadArgument when file PATH cannot be read.
void AssignMemo(qxdbf::TQxSmartDBF& table, qxdbf::TField& field, const std::string& value,
                const CliOptions& options);

// The bytes a cell of an imported row gives memo field `field`: a text
// memo's text, converted like other text (never a file, whatever its first
// character), or a binary memo's hexadecimal digits as dump --hex writes
// them. Raises EQxDBFBadArgument for a value the memo cannot take.
std::vector<uint8_t> MemoCellBytes(qxdbf::TQxSmartDBF& table, qxdbf::TField& field, const std::string& cell,
                                  const CliOptions& options);

}  // namespace qxdbf_cli
