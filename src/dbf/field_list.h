// Field lists as searches, ranges and the master-detail link take them: the
// names separated by ";" (blanks around a name do not count, an empty name
// is skipped), resolved against a dataset's fields without case.
#pragma once

#include <string>
#include <vector>

#include "dbf/dataset.h"

namespace qxdbf {

// The names of `list`, in order.
std::vector<std::string> SplitFieldList(const std::string& list);

// The fields `list` names in `dataset`. Raises "Field '<name>' not found"
// (EQxDBFBadArgument) for a name the dataset has no field of.
std::vector<TField*> ResolveFieldList(TDataSet& dataset, const std::string& list);

}  // namespace qxdbf
