// The index part of `qxdbf check`: an NTX file against its table.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace qxdbf_cli {

// Reports (record number or 0, text) for: an index that does not open, the
// first fault VerifyIndex finds, every entry for a record the table does
// not hold and, for an index without a FOR condition that is not unique,
// every record without an entry. Opens the table and the index for
// reading, shared with everybody.
void CheckIndexFile(const std::string& table, const std::string& index,
                    const std::function<void(int32_t recno, const std::string& text)>& report);

}  // namespace qxdbf_cli
