// Merging an edit into the record as it stands in the file now.
//
// Other programs change the same records while an edit is open. When the
// edit is posted, the record is read again under its lock and only what the
// edit changed is laid over it, so another program's change to a different
// field is kept. A field changed by both takes the edit's value.
#pragma once

#include <cstdint>

#include "dbf/field_def.h"

namespace qxdbf {

// `original` is the record image as it was when the edit began, `edited`
// the image the edit produced and `fresh` the record as just re-read; all
// `record_size` bytes. Copies into `fresh` every field (by its offset and
// width) whose bytes differ between `original` and `edited`, and the
// deletion flag likewise. The null flags of a Visual FoxPro record are
// merged bit by bit, since each bit belongs to a different field.
void MergeEditedFields(const TQxDBFFieldDefs& defs, int32_t record_size, const uint8_t* original,
                       const uint8_t* edited, uint8_t* fresh);

}  // namespace qxdbf
