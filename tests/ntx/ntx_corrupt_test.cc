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
      {"half page above half of max items",
       [](auto& b, uint32_t) { EncodeLE16(b.data() + 20, qxdbf::DecodeLE16(b.data() + 18) / 2 + 1); }},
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

// Files that open and walk but do not hold what they should: VerifyIndex
// names the fault, and keys added to and deleted from them give errors,
// never a crash or a write outside a page.
TEST(NtxCorrupt, VerifyIndexReportsDamageThatWalksDoNotMeet) {
  struct Case {
    const char* what;
    const char* fault;
    std::function<void(std::vector<uint8_t>&, uint32_t root)> apply;
  };
  // Key size 250: two entries a page, half page 1, so a tree of 2 a page
  // is sound. Pages: leaves at 1024.., the root last; slots in their
  // initial order.
  const auto slot = [](std::vector<uint8_t>& b, uint32_t page, int i) {
    return b.data() + page + qxdbf::DecodeLE16(b.data() + page + 2 + 2 * i);
  };
  const Case cases[] = {
      {"free list into the tree", "is linked more than once", [](auto& b, uint32_t) { EncodeLE32(b.data() + 8, 1024); }},
      {"free page linking itself", "is linked more than once",
       [&](auto& b, uint32_t) {
         b.resize(b.size() + 1024);
         const uint32_t free_page = static_cast<uint32_t>(b.size()) - 1024;
         qxntx::NtxHeader h = qxntx::DecodeHeader(b.data(), "x");
         qxntx::InitEmptyPage(b.data() + free_page, h);
         EncodeLE32(slot(b, free_page, 0), free_page);
         EncodeLE32(b.data() + 8, free_page);
       }},
      {"record number beyond the table", "For recNo = 99 there is no record",
       [&](auto& b, uint32_t) { EncodeLE32(slot(b, 1024, 0) + 4, 99); }},
      {"keys out of order", "must be lager then", [&](auto& b, uint32_t) { slot(b, 1024, 1)[8] = '0'; }},
      {"a stored key unlike the record's", "key must be", [&](auto& b, uint32_t) { slot(b, 1024, 0)[9] = 'x'; }},
      {"a leaf entry with a child", "item.page must be null",
       [&](auto& b, uint32_t) { EncodeLE32(slot(b, 1024, 1), 2048); }},
      {"a page not counted", "Page count in index", [](auto& b, uint32_t) { b.resize(b.size() + 1024); }},
      {"slot table past its entries out of the page", "ok",
       [](auto& b, uint32_t root) { EncodeLE16(b.data() + root + 2 + 2 * 2, 1020); }},
  };
  for (const Case& c : cases) {
    ntx_test::KeyTable t({"A", "B", "C", "D", "E", "F", "G", "H", "I"}, 250, 2);
    std::vector<uint8_t> bytes = qxdbf_test::ReadAll(t.ntx_path());
    c.apply(bytes, qxdbf::DecodeLE32(bytes.data() + 4));
    qxdbf_test::WriteAll(t.ntx_path(), bytes);
    t.Open();
    std::string fault = "ok";
    try {
      t.index().VerifyIndex();
    } catch (const qxdbf::EQxDBFError& e) {
      fault = e.what();
    }
    EXPECT_NE(fault.find(c.fault), std::string::npos) << c.what << ": " << fault;
    try {
      for (int i = 0; i < 12; ++i) t.index().AddKey(ntx_test::Pad("K" + std::to_string(i), 250), 20 + i);
      for (int i = 0; i < 12; ++i) t.index().DeleteKey(ntx_test::Pad("K" + std::to_string(i), 250), 20 + i);
      t.index().DeleteKey(ntx_test::Pad("A", 250), 1);
    } catch (const qxdbf::EQxDBFError&) {
    }
  }
}

}  // namespace
