/*
 * Decides which fields keep their content in the memo file and how that content is stored, and
 * converts a record's memo pointer between its value bytes and a number. MemoKindOf may only be
 * called on a field IsMemoKindField accepts. A four-byte value is a little-endian binary number;
 * any other width holds right-aligned decimal text padded with spaces.
 */
#include "dbf/memo_pointer.h"

#include <cstdio>
#include <cstring>

#include "dbf/coding.h"
#include "dbf/contract.h"

namespace qxdbf {

namespace {

TQxDBFType ExtendedType(const TQxDBFFieldDef& def) {
  // The top bit of the extended type is masked off, so only the low seven bits choose the type.
  return static_cast<TQxDBFType>(def.extend_type() & 0x7F);
}

bool IsNbType(TQxDBFType t) {
  return t == dbftClob_NB || t == dbftBlob_NB || t == dbftGraphic_NB || t == dbftFmtMemo_NB ||
         t == dbftDBFDataSet_NB;
}

}  // namespace

bool IsMemoKindField(const TQxDBFFieldDef& def, xBaseVersion dbf) {
  switch (def.field_type()) {
    case 'M': case 'G': case 'P': case 'W': return true;
    case 'B': return dbf != xVisualFoxPro;
    case 'E': return IsMemoExtendedType(ExtendedType(def));
    default: return false;
  }
}

MemoKind MemoKindOf(const TQxDBFFieldDef& def, xBaseVersion dbf) {
  QX_REQUIRE(IsMemoKindField(def, dbf));
  MemoKind kind;
  if (def.field_type() == 'M') {
    // An M field is text except in Visual FoxPro when its flag marks a binary column.
    kind.text = !(dbf == xVisualFoxPro && def.FieldFlag().BinaryColumn());
    return kind;
  }
  if (def.field_type() != 'E') {
    kind.text = false;
    return kind;
  }
  const TQxDBFType t = ExtendedType(def);
  kind.text = t == dbftClob || t == dbftFmtMemo || t == dbftClob_NB || t == dbftFmtMemo_NB;
  kind.extended = true;
  // Only the _NB types store a byte offset instead of a block number.
  kind.byte_offset = IsNbType(t);
  return kind;
}

std::optional<uint32_t> ParseMemoPointer(const std::vector<uint8_t>& bytes) {
  if (bytes.size() == 4) return DecodeLE32(bytes.data());
  uint64_t value = 0;
  bool digits = false;
  for (const uint8_t b : bytes) {
    // Only leading blanks are skipped: "  12" gives 12, while "12 " fails at the trailing blank,
    // which is below '0'.
    if (b == ' ' && !digits) continue;
    if (b < '0' || b > '9') return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(b - '0');
    // Checked after each digit, so the value never exceeds UINT32_MAX * 10 + 9 and cannot overflow
    // the 64-bit sum.
    if (value > UINT32_MAX) return std::nullopt;
    digits = true;
  }
  // A value of only blanks, or an empty one, holds no pointer.
  if (!digits) return std::nullopt;
  return static_cast<uint32_t>(value);
}

std::vector<uint8_t> MemoPointerBytes(uint32_t where, int32_t width) {
  std::vector<uint8_t> bytes(static_cast<size_t>(width), ' ');
  if (width == 4) {
    EncodeLE32(bytes.data(), where);
    return bytes;
  }
  char text[16];
  const int n = std::snprintf(text, sizeof(text), "%u", where);
  // For 1234 in a width of 10 this gives six blanks and then "1234"; a number longer than the
  // width leaves the value all blanks.
  if (n > 0 && n <= width) std::memcpy(bytes.data() + (width - n), text, static_cast<size_t>(n));
  return bytes;
}

}  // namespace qxdbf
