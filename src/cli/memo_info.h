// qxdbf info's lines about the memo file.
#pragma once

#include <cstdint>
#include <string>

#include "dbf/xbase_version.h"

namespace qxdbf_cli {

// Prints the memo file of the table at `table_path` (nothing when its
// version has none): its name, or that it is missing; its format, block
// size and next free block, or why they cannot be read.
void PrintMemoInfo(const std::string& table_path, uint8_t version_byte, qxdbf::xBaseVersion lob_version);

}  // namespace qxdbf_cli
