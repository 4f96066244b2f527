#include "dbf/dbt_stream.h"

#include "dbf/smart_dbf.h"

namespace qxdbf {

TQxDBTStream::~TQxDBTStream() {
  try {
    Save();
  } catch (...) {
    // A destructor cannot raise; Save() is the way to learn of a failure.
  }
}

int32_t TQxDBTStream::Write(const void* buffer, int32_t count) {
  modified_ = true;
  return TMemoryStream::Write(buffer, count);
}

bool TQxDBTStream::SetSize(int32_t size) {
  modified_ = true;
  return TMemoryStream::SetSize(size);
}

void TQxDBTStream::Save() {
  if (!modified_) return;
  table_.SaveLob(*this, field_);
  modified_ = false;
}

}  // namespace qxdbf
