/*
 * Loads an NTX fixture for comparison. The key size and key expression come from the index file's
 * header, and the expected keys come from a companion text file. Each line of that file holds a
 * record number and a hex key separated by a tab. Every key is stored three ways: by record
 * number, in a set, and in file order.
 */
#include "ntx_fixture.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "test_util.h"

namespace expr_test {

const char* const kNtxFixtures = VELTRIX_NTX_FIXTURES;

namespace {

// NTX header: signature, version, root, next free page, item size (2
// bytes each, pointers 4), then the key size at 14 and the key expression
// at 22 (256 bytes, zero-terminated).
constexpr size_t kKeySizeOffset = 14;
constexpr size_t kKeyExprOffset = 22;
constexpr size_t kKeyExprLength = 256;

std::string FromHex(const std::string& hex) {
  std::string bytes;
  // Two hex digits make one byte, so 4142 gives AB; an odd trailing digit is ignored.
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return bytes;
}

}  // namespace

NtxKeys LoadNtxKeys(const std::string& name) { return LoadNtxKeys(kNtxFixtures, name); }

NtxKeys LoadNtxKeys(const std::string& folder, const std::string& name) {
  NtxKeys index;
  const std::string base = folder + "/" + name;
  const std::vector<uint8_t> header = qxdbf_test::ReadAll(base + ".ntx");
  // Little-endian, so bytes 0x0A, 0x00 give 10; at() raises when the header is too short.
  index.key_size = header.at(kKeySizeOffset) | header.at(kKeySizeOffset + 1) << 8;
  const char* text = reinterpret_cast<const char*>(header.data() + kKeyExprOffset);
  // Stops at the first NUL or after 256 bytes, whichever comes first.
  index.expression.assign(text, ::strnlen(text, kKeyExprLength));
  std::ifstream keys(base + ".keys");
  std::string line;
  // A missing keys file yields no lines and empty collections; a repeated record number keeps its
  // last key in by_record but every entry in in_order.
  while (std::getline(keys, line)) {
    std::istringstream fields(line);
    std::string recno, hex;
    std::getline(fields, recno, '\t');
    std::getline(fields, hex, '\t');
    index.by_record[std::stoi(recno)] = FromHex(hex);
    index.keys.insert(FromHex(hex));
    index.in_order.emplace_back(std::stoi(recno), FromHex(hex));
  }
  return index;
}

}  // namespace expr_test
