// The FIELDS and VALUES operands of `qxdbf locate` and `qxdbf lookup`:
// ";"-separated field names and their values, given as `dump` prints them.
#pragma once

#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "dbf/dbf_ntx.h"
#include "dbf/variant.h"

namespace qxdbf_cli {

// Takes `flag` (--partial) out of `args`; answers whether it was there.
bool TakeSearchFlag(std::vector<std::string>& args, const std::string& flag);

struct SearchArgs {
  std::string fields;   // the table's names, ";"-separated
  qxdbf::TVariant values;
};

// Reads FIELDS and VALUES for the open `table`. Texts go into the table's
// code page; an exact search pads them to their field, so that they compare
// as `dump` shows them (without trailing blanks). Raises EQxDBFBadArgument,
// naming the field, for a name the table lacks, a different count of
// values, a text longer than its field, a number wider than its field or
// with more decimals than it keeps, and a field of stored bytes (memo
// pointers) as search key. Numbers, dates and logicals are then read by
// the table (TQxSmartDBF::SearchValue); an empty one finds nothing.
SearchArgs ReadSearchArgs(qxdbf::TQxDBFNTX& table, const std::string& fields, const std::string& values,
                          bool partial, const CliOptions& options);

// The fields `names` (";"-separated) lists; raises naming the first the
// table lacks.
std::vector<qxdbf::TField*> NamedFields(qxdbf::TQxDBFNTX& table, const std::string& names,
                                        const CliOptions& options);

// The table opened read-only and shared for a search, with SetDeleted on
// (the records `dump` shows) and the index files of --index.
void OpenForSearch(qxdbf::TQxDBFNTX& table, const std::string& path, const std::vector<std::string>& index_files,
                   CliOptions& options);

}  // namespace qxdbf_cli
