// The standard CRC-32 (reflected polynomial 0xEDB88320, start 0xFFFFFFFF,
// result complemented), and its 256-entry table, which the table cipher
// also uses as a source of constants.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qxdbf {

// Entry i is the CRC register after shifting the byte i through it.
const std::array<uint32_t, 256>& Crc32Table();

// The CRC-32 of `bytes` (0 for no bytes).
uint32_t Crc32(std::string_view bytes);

}  // namespace qxdbf
