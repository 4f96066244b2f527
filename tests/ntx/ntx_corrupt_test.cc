// Damaged index files give a clear error naming the file, never a crash, an
// endless walk or a read outside a page.
#include <gtest/gtest.h>

#include <functional>

#include "dbf/coding.h"
#include "dbf/errors.h"
#include "ntx/ntx_format.h"
#include "ntx_test_table.h"

namespace {

using qxdbf::EncodeLE16;
using qxdbf::EncodeLE32;

// A three-level tree of 9 keys, two a page: root at the last page.
struct Damage {
  const char* what;
  std::function<void(std::vector<uint8_t>&, uint32_t root)> apply;
};

TEST(NtxCorrupt, DamagedFilesRaiseNamingTheFile) {
  const Damage cases[] = {
      {"root not a page offset", [](auto& b, uint32_t) { EncodeLE32(b.data() + 4, 1000); }},
      {"root beyond the end", [](auto& b, uint32_t) { EncodeLE32(b.data() + 4, 1024 * 500); }},
      {"root offset 0", [](auto& b, uint32_t) { EncodeLE32(b.data() + 4, 0); }},
      {"count above max items", [](auto& b, uint32_t root) { EncodeLE16(b.data() + root, 51); }},
      {"slot offset outside the page",
       [](auto& b, uint32_t root) { EncodeLE16(b.data() + root + 2, 1020); }},
      {"slot offset inside the slot table", [](auto& b, uint32_t root) { EncodeLE16(b.data() + root + 2, 3); }},
      {"child pointing at the root (a cycle)",
       [](auto& b, uint32_t root) {
         const uint16_t slot = qxdbf::DecodeLE16(b.data() + root + 2);
         EncodeLE32(b.data() + root + slot, root);
       }},
      {"key size 0", [](auto& b, uint32_t) { EncodeLE16(b.data() + 14, 0); }},
      {"item not fitting a page",
       [](auto& b, uint32_t) {
         EncodeLE16(b.data() + 14, 600);
         EncodeLE16(b.data() + 12, 608);
       }},
      {"file shorter than a header", [](auto& b, uint32_t) { b.resize(100); }},
  };
  for (const Damage& d : cases) {
    ntx_test::KeyTable t({"A", "B", "C", "D", "E", "F", "G", "H", "I"}, 10, 2);
    std::vector<uint8_t> bytes = qxdbf_test::ReadAll(t.ntx_path());
    d.apply(bytes, qxdbf::DecodeLE32(bytes.data() + 4));
    qxdbf_test::WriteAll(t.ntx_path(), bytes);
    try {
      t.Open();
      t.Forward();
      t.Backward();
      ADD_FAILURE() << d.what << ": no error";
    } catch (const qxdbf::EQxDBFError& e) {
      EXPECT_NE(std::string(e.what()).find(t.ntx_path()), std::string::npos) << d.what << ": " << e.what();
    }
  }
}

}  // namespace
