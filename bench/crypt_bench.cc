// Walking a large product table enciphered with each built-in method of
// the table cipher, against the same walk of the plain table in the same
// run: First/Next over every record, reading CODIGO and QUANT.
//
//   crypt_bench [RECORDS]      (default 1000000)
//
// The plain table is generated once; each enciphered copy is written from
// it record by record (the records read through the engine, enciphered
// under their numbers). Every timing is the best of three walks over the
// same (page-cached) file; every walk must see the same totals.
#include <cstdio>
#include <exception>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_util.h"
#include "dbf/dbf_ntx.h"
#include "product_table.h"

namespace qxdbf_bench {
namespace {

constexpr int64_t kDefaultRecords = 1000000;
constexpr int kRuns = 3;

struct Method {
  const char* name;
  qxdbf::TCryptMethod method;
};

// Plain must stay first: Run takes the baseline time and the expected totals from its walks, and
// every later method is divided by and compared against them.
constexpr Method kMethods[] = {{"plain", qxdbf::cmNone}, {"xor", qxdbf::cmXOR}, {"gost", qxdbf::cmGost},
                               {"gost1", qxdbf::cmGost1}};

// The password is set for every method, but the cipher is active only for methods other than
// cmNone, so the plain walk reads the records unchanged.
void SetCrypt(qxdbf::TQxDBFCrypt& crypt, qxdbf::TCryptMethod method) {
  crypt.SetCryptMethod(method);
  crypt.SetPassword("bench password");
  crypt.SetActive(method != qxdbf::cmNone);
}

// Copies the header bytes unchanged, then enciphers the records in chunks of 1024, each under its
// 1-based record number, and ends the copy with the 0x1A end-of-file byte.
void Encipher(const std::string& plain, const std::string& copy, const TableShape& shape,
              qxdbf::TCryptMethod method) {
  qxdbf::TQxDBFNTX table;
  table.SetDBFFileName(plain);
  table.AccessMode().SetAccessMode(qxdbf::kReadShared);
  table.Open();
  std::ifstream in(plain, std::ios::binary);
  std::ofstream out(copy, std::ios::binary | std::ios::trunc);
  std::vector<char> header(static_cast<size_t>(shape.header_length));
  in.read(header.data(), shape.header_length);
  out.write(header.data(), shape.header_length);
  qxdbf::TQxDBFCrypt crypt;
  SetCrypt(crypt, method);
  const int32_t count = table.RecordCount();
  constexpr int32_t kChunk = 1024;
  std::vector<uint8_t> records(static_cast<size_t>(kChunk) * shape.record_length);
  for (int32_t first = 1; first <= count; first += kChunk) {
    // The last chunk is the remainder: with 2500 records the chunks start at 1, 1025 and 2049 with
    // n = 1024, 1024 and 452.
    const int32_t n = std::min(kChunk, count - first + 1);
    if (table.ReadRecords(first, n, records.data()) != n) throw std::runtime_error("short read of " + plain);
    for (int32_t i = 0; i < n; ++i)
      crypt.Encrypt(static_cast<uint32_t>(first + i), records.data() + static_cast<size_t>(i) * shape.record_length,
                    shape.record_length);
    out.write(reinterpret_cast<const char*>(records.data()), static_cast<std::streamsize>(n) * shape.record_length);
  }
  out.put('\x1A');
  // The stream state is checked once, after all writes, so any earlier failed write shows here.
  if (!out) throw std::runtime_error("can not write " + copy);
}

// Defaulted equality compares quant_sum exactly, which holds because every walk adds the same
// values in the same record order.
struct Totals {
  int64_t records = 0;
  int64_t text_check = 0;
  double quant_sum = 0;
  bool operator==(const Totals&) const = default;
};

Totals Walk(const std::string& path, qxdbf::TCryptMethod method) {
  qxdbf::TQxDBFNTX table;
  table.SetDBFFileName(path);
  table.AccessMode().SetAccessMode(qxdbf::kReadShared);
  SetCrypt(table.Crypt(), method);
  table.Open();
  qxdbf::TField& codigo = table.FieldByName("CODIGO");
  qxdbf::TField& quant = table.FieldByName("QUANT");
  Totals totals;
  for (table.First(); !table.Eof(); table.Next()) {
    const std::string text = codigo.AsString();
    ++totals.records;
    // Record length plus the last character's code: a cheap check that changes if deciphering
    // yields other bytes.
    totals.text_check += static_cast<int64_t>(text.size()) + (text.empty() ? 0 : text.back());
    totals.quant_sum += quant.AsFloat();
  }
  return totals;
}

int Run(int argc, char** argv) {
  const int64_t records = CountArgument(argc, argv, 1, kDefaultRecords);
  ScratchDir dir;
  const std::string plain = dir.File("plain.dbf");
  const TableShape shape = WriteProductTable(plain, records);
  std::printf("crypt_bench: %lld records of %d bytes\n", static_cast<long long>(records), shape.record_length);
  double baseline = 0;
  Totals expected;
  for (const Method& m : kMethods) {
    std::string path = plain;
    if (m.method != qxdbf::cmNone) {
      path = dir.File(std::string(m.name) + ".dbf");
      Encipher(plain, path, shape, m.method);
    }
    double best = 1e30;
    for (int run = 0; run < kRuns; ++run) {
      const double start = NowSeconds();
      const Totals totals = Walk(path, m.method);
      best = std::min(best, NowSeconds() - start);
      // Only the first plain walk sets the expected totals; it then compares equal to itself, and
      // every later walk must match it.
      if (m.method == qxdbf::cmNone && run == 0) expected = totals;
      if (!(totals == expected)) throw std::runtime_error(std::string(m.name) + " walk saw other records");
    }
    // Set before the print, so the plain row shows a ratio of 1.00.
    if (m.method == qxdbf::cmNone) baseline = best;
    std::printf("  %-6s %8.3f s  %6.2fx plain  %8.0f records/s\n", m.name, best, best / baseline,
                static_cast<double>(records) / best);
  }
  return 0;
}

}  // namespace
}  // namespace qxdbf_bench

int main(int argc, char** argv) {
  try {
    return qxdbf_bench::Run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "crypt_bench: %s\n", e.what());
    // Any exception, such as a walk that saw other totals, ends the program with status 1.
    return 1;
  }
}
