/*
 * Picks the index whose key covers all names of a field list. Each index is asked through
 * AcceptsFields, and the first one with the highest count is kept.
 */
#include "dbf/index_choice.h"

#include "dbf/field_list.h"

namespace qxdbf {

int ChooseIndex(const TTableIndexes& indexes, const std::string& fields) {
  const int names = static_cast<int>(SplitFieldList(fields).size());
  int best = -1, best_count = 0;
  for (int i = 0; i < indexes.IndexCount(); ++i) {
    const int count = indexes.AcceptsFields(i, fields);
    if (count > best_count) {
      best = i;
      best_count = count;
    }
  }
  return best_count > 0 && best_count == names ? best : -1;
}

}  // namespace qxdbf
