#include "pos/row_set.h"

#include "pos/latin1_text.h"

namespace veltrix {

namespace {

// What every field of a cursor without a row reads as.
const TIBValue kNullValue;

}  // namespace

int TRowSet::IndexOf(const std::string& name) const {
  for (size_t i = 0; i < names.size(); ++i) {
    if (SameTextLatin1(names[i], name)) return static_cast<int>(i);
  }
  return -1;
}

const TIBValue* TRowCursor::Field(const TRowSet& rows, const std::string& name) const {
  const int index = rows.IndexOf(name);
  if (index < 0) return nullptr;
  if (current_ < 0) return &kNullValue;
  return &rows.rows[static_cast<size_t>(current_)][static_cast<size_t>(index)];
}

}  // namespace veltrix
