/*
 * Lays a posted edit over a freshly re-read record one field at a time. A field's byte range is
 * copied into the fresh image only when the edit changed it, so another program's change to
 * another field survives. The null-flag bytes of a Visual FoxPro record are merged bit by bit
 * instead, because their bits belong to different fields.
 */
#include "dbf/record_merge.h"

#include <cstring>

namespace qxdbf {

namespace {

// Copies bytes [offset, offset + width) when the edit changed any of them.
void MergeRange(int32_t offset, int32_t width, int32_t record_size, const uint8_t* original,
                const uint8_t* edited, uint8_t* fresh) {
  // A range starting outside the record is skipped and one running past its end is clipped, so a
  // bad definition never touches bytes beyond record_size.
  if (offset < 0 || width <= 0 || offset >= record_size) return;
  if (width > record_size - offset) width = record_size - offset;
  const size_t n = static_cast<size_t>(width);
  if (std::memcmp(original + offset, edited + offset, n) != 0)
    std::memcpy(fresh + offset, edited + offset, n);
}

void MergeBits(int32_t offset, int32_t width, int32_t record_size, const uint8_t* original,
               const uint8_t* edited, uint8_t* fresh) {
  for (int32_t i = offset; i < offset + width && i < record_size; ++i) {
    const uint8_t changed = static_cast<uint8_t>(original[i] ^ edited[i]);
    // Bits the edit changed take the edit's value and the rest keep the fresh record's: original
    // 0101 and edited 0110 give changed 0011, so fresh 1000 becomes 1010.
    fresh[i] = static_cast<uint8_t>((fresh[i] & ~changed) | (edited[i] & changed));
  }
}

}  // namespace

void MergeEditedFields(const TQxDBFFieldDefs& defs, int32_t record_size, const uint8_t* original,
                       const uint8_t* edited, uint8_t* fresh) {
  if (record_size <= 0) return;
  // The deletion flag is a field of its own.
  if (original[0] != edited[0]) fresh[0] = edited[0];
  const int32_t null_offset = defs.NullFlagsOffset();
  const int32_t null_width = defs.NullFlagsWidth();
  for (int i = 0; i < defs.Count(); ++i) {
    const TQxDBFFieldDef& def = defs[i];
    // The null-flags field is skipped here and left to MergeBits, because a whole-range copy would
    // overwrite flags for fields the edit never touched.
    if (null_width > 0 && def.Offset() == null_offset) continue;
    MergeRange(def.Offset(), def.Width(), record_size, original, edited, fresh);
  }
  if (null_width > 0) MergeBits(null_offset, null_width, record_size, original, edited, fresh);
}

}  // namespace qxdbf
