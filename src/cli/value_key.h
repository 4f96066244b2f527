// Search keys from values as dump prints them: "23948.77", "2001-11-30",
// text (in the table's code page), T or F. The value is taken as the value
// of the first field the index's key expression names, and the key is
// built through that expression, as a Clipper program's SEEK does for a
// number or a date: "--seek 5" on STR(GRUPO, 3) + UPPER(NOME) searches
// "  5", on DESCEND(DATA) the descending key of the date.
#pragma once

#include <string>

#include "ntx/ntx_index.h"

namespace qxdbf_cli {

struct ValueKey {
  std::string key;
  // Built as a prefix: asked for, or the expression names more fields than
  // the one value fills.
  bool partial = false;
};

// The key of `text` for `index` (open with its table). An expression that
// names no field takes `text` as the key itself. Raises EQxDBFBadArgument
// for a text the field cannot take, naming the field and --raw-key.
ValueKey KeyOfValueText(qxntx::TQxNTXIndex& index, const std::string& text, bool partial);

}  // namespace qxdbf_cli
