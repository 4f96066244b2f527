// Visual FoxPro varchar (V) and varbinary (Q) fields.
//
// The field keeps its full width in every record. When the value is shorter
// than the field, the field's length bit in _NULLFLAGS is set and the last
// byte of the field holds the value's length (the bytes between are zero);
// when the bit is clear the value fills the whole field.
//
// Value buffers: V as text is zero-terminated like a C field; V with the
// binary flag and Q are a 16-bit little-endian length followed by the bytes.
#include <cstring>

#include "dbf/coding.h"
#include "dbf/field_codec_internal.h"

namespace qxdbf::codec_detail {

namespace {

bool AsBytes(const TQxDBFFieldDef& def) { return def.Layout().data_type == ftVarBytes; }

// Position of the _NULLFLAGS byte holding the field's length bit, -1 when
// the table has none for it.
int32_t LengthBitPosition(const TQxDBFFieldDef& def, const CodecContext& ctx) {
  if (def.VarLengthByte() < 0 || def.VarLengthByte() >= ctx.null_flags_width ||
      ctx.null_flags_offset <= 0)
    return -1;
  return ctx.null_flags_offset + def.VarLengthByte();
}

}  // namespace

int32_t StoredVarLength(const TQxDBFFieldDef& def, const uint8_t* record, const CodecContext& ctx) {
  const int32_t width = def.Width();
  const int32_t position = LengthBitPosition(def, ctx);
  if (position < 0 || width <= 0 || !(record[position] & def.VarLengthMask())) return width;
  const int32_t length = record[def.Offset() + width - 1];
  // The length byte cannot describe itself; a larger value is damage and
  // is read as the longest value the field can hold.
  return length < width ? length : width - 1;
}

bool ReadVarLengthField(const TQxDBFFieldDef& def, const uint8_t* record, const CodecContext& ctx,
                        void* buffer) {
  const int32_t length = StoredVarLength(def, record, ctx);
  const uint8_t* field = record + def.Offset();
  auto* out = static_cast<uint8_t*>(buffer);
  if (AsBytes(def)) {
    EncodeLE16(out, static_cast<uint16_t>(length));
    std::memcpy(out + 2, field, static_cast<size_t>(length));
    return true;
  }
  std::memcpy(out, field, static_cast<size_t>(length));
  out[length] = 0;
  return length > 0;
}

void WriteVarLengthField(const TQxDBFFieldDef& def, uint8_t* record, const CodecContext& ctx,
                         const void* buffer) {
  const int32_t width = def.Width();
  const auto* in = static_cast<const uint8_t*>(buffer);
  int32_t length = 0;
  if (AsBytes(def)) {
    length = DecodeLE16(in);
    in += 2;
  } else {
    const void* zero = std::memchr(in, 0, static_cast<size_t>(width));
    length = zero ? static_cast<int32_t>(static_cast<const uint8_t*>(zero) - in) : width;
  }
  // Longer values keep their first `width` bytes, as text fields cut them.
  if (length > width) length = width;
  uint8_t* field = record + def.Offset();
  std::memset(field, 0, static_cast<size_t>(width));
  std::memcpy(field, in, static_cast<size_t>(length));
  const int32_t position = LengthBitPosition(def, ctx);
  if (position < 0) return;
  if (length < width) {
    field[width - 1] = static_cast<uint8_t>(length);
    record[position] |= def.VarLengthMask();
  } else {
    record[position] &= static_cast<uint8_t>(~def.VarLengthMask());
  }
}

}  // namespace qxdbf::codec_detail
