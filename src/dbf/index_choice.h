// Which index serves a search or a range over a list of fields: every
// index is asked how many leading names of the list its key covers, and the
// first with the highest count is taken; it serves only when it covers
// every name.
#pragma once

#include <string>

#include "dbf/table_indexes.h"

namespace qxdbf {

// The position of the index covering all names of `fields`, or -1.
int ChooseIndex(const TTableIndexes& indexes, const std::string& fields);

}  // namespace qxdbf
