/*
 * Splits a semicolon-separated name list into trimmed, non-empty names and looks each one up in a
 * dataset, keeping list order.
 */
#include "dbf/field_list.h"

#include "dbf/text_functions.h"

namespace qxdbf {

std::vector<std::string> SplitFieldList(const std::string& list) {
  std::vector<std::string> names;
  size_t at = 0;
  // Using <= also reads the piece after the last ';': "A; ;B" yields "A" and "B", and an empty
  // list yields no names.
  while (at <= list.size()) {
    const size_t end = list.find(';', at);
    const size_t stop = end == std::string::npos ? list.size() : end;
    const std::string_view name = Trim(std::string_view(list).substr(at, stop - at), Blanks::kControl);
    if (!name.empty()) names.emplace_back(name);
    at = stop + 1;
  }
  return names;
}

std::vector<TField*> ResolveFieldList(TDataSet& dataset, const std::string& list) {
  std::vector<TField*> fields;
  for (const std::string& name : SplitFieldList(list)) fields.push_back(&dataset.FieldByName(name));
  return fields;
}

}  // namespace qxdbf
