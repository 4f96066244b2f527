// The memo pointer a record keeps for a memo field, as the field's value
// gives it (field_codec.h): ten bytes of right-aligned decimal block number,
// blank for none, or a 32-bit little-endian number, 0 (or, for the _NB
// types, a clear top bit) for none.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "dbf/field_def.h"
#include "dbf/memo_file.h"
#include "dbf/xbase_version.h"

namespace qxdbf {

// Whether the field keeps its content in the memo file: M, G, P, W; B
// outside Visual FoxPro; E of the memo and nested-table types.
bool IsMemoKindField(const TQxDBFFieldDef& def, xBaseVersion dbf);
// How the field's memo is stored. REQUIRES: IsMemoKindField.
MemoKind MemoKindOf(const TQxDBFFieldDef& def, xBaseVersion dbf);

// The block number (or byte offset) in the value `bytes` (the field's
// value bytes, width as the field's buffer), or none when the text is not a
// number.
std::optional<uint32_t> ParseMemoPointer(const std::vector<uint8_t>& bytes);
// The value bytes that store `where` in a field whose value is `width`
// bytes long.
std::vector<uint8_t> MemoPointerBytes(uint32_t where, int32_t width);

}  // namespace qxdbf
