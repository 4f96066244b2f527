// Memos written and read through the engine in each memo format, against
// the floor of a raw loop that writes the same bytes to a file with one
// write each and reads them back with one read each, in the same run.
//
//   memo_bench [MEMOS]     (default 100000 memos of 1 KiB)
//
// Engine runs: a new table ID N(7), TEXTO M opened shared (66) with the
// Clipper-compatible locks; every memo is saved (its memo lock, the memo,
// its header update) and its record appended, then every record is visited
// and its memo read. The program checks each memo read back and fails when
// one differs.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_util.h"
#include "dbf/access_mode.h"
#include "dbf/smart_dbf.h"

namespace qxdbf_bench {
namespace {

constexpr int64_t kDefaultMemos = 100000;
constexpr size_t kMemoSize = 1024;

std::vector<uint8_t> MemoBytes(int64_t i) {
  std::vector<uint8_t> memo(kMemoSize);
  for (size_t k = 0; k < kMemoSize; ++k) memo[k] = static_cast<uint8_t>('a' + (i + static_cast<int64_t>(k)) % 26);
  return memo;
}

struct Times {
  double write = 0;
  double read = 0;
};

Times RawLoop(const std::string& path, int64_t count) {
  Times t;
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) throw std::runtime_error("cannot create " + path);
  double start = NowSeconds();
  for (int64_t i = 0; i < count; ++i) {
    const std::vector<uint8_t> memo = MemoBytes(i);
    if (::pwrite(fd, memo.data(), memo.size(), static_cast<off_t>(i) * kMemoSize) != static_cast<ssize_t>(kMemoSize))
      throw std::runtime_error("raw write failed");
  }
  t.write = NowSeconds() - start;
  start = NowSeconds();
  std::vector<uint8_t> memo(kMemoSize);
  uint64_t sum = 0;
  for (int64_t i = 0; i < count; ++i) {
    if (::pread(fd, memo.data(), memo.size(), static_cast<off_t>(i) * kMemoSize) != static_cast<ssize_t>(kMemoSize))
      throw std::runtime_error("raw read failed");
    sum += memo[0];
  }
  t.read = NowSeconds() - start;
  ::close(fd);
  if (sum == 0) std::printf(" ");
  return t;
}

Times EngineRun(const std::string& path, qxdbf::xBaseVersion version, int64_t count) {
  {
    qxdbf::TQxSmartDBF table;
    table.SetDBFFileName(path);
    table.SetDbfVersion(version);
    table.DBFFieldDefs().Add("ID", 'N', 7);
    table.DBFFieldDefs().Add("TEXTO", 'M', 10);
    table.CreateTable();
  }
  qxdbf::TQxSmartDBF table;
  table.SetDBFFileName(path);
  table.AccessMode().SetAccessMode(qxdbf::kReadWriteShared);
  table.SetLockProtocol(qxdbf::lpClipperLock);
  table.SetLobLockProtocol(qxdbf::lpClipperLock);
  table.Open();
  Times t;
  double start = NowSeconds();
  for (int64_t i = 0; i < count; ++i) {
    table.Append();
    table.FieldByName("ID").SetAsInteger(static_cast<int32_t>(i));
    table.SaveLobContent(table.FieldByName("TEXTO"), MemoBytes(i), false);
    table.Post();
  }
  t.write = NowSeconds() - start;
  start = NowSeconds();
  std::vector<uint8_t> memo;
  int64_t seen = 0;
  for (table.First(); !table.Eof(); table.Next(), ++seen) {
    table.LobContent(table.FieldByName("TEXTO"), memo);
    if (memo != MemoBytes(table.FieldByName("ID").AsInteger()))
      throw std::runtime_error("memo of record " + std::to_string(table.RecNo()) + " read back wrong");
  }
  t.read = NowSeconds() - start;
  if (seen != count) throw std::runtime_error("records missing");
  table.Close();
  return t;
}

}  // namespace
}  // namespace qxdbf_bench

int main(int argc, char** argv) {
  using namespace qxdbf_bench;
  try {
    const int64_t count = CountArgument(argc, argv, 1, kDefaultMemos);
    ScratchDir dir;
    const Times raw = RawLoop(dir.File("raw.bin"), count);
    std::printf("%lld memos of %zu bytes\n", static_cast<long long>(count), kMemoSize);
    std::printf("%-22s %10s %10s %10s %10s\n", "", "write s", "read s", "write x", "read x");
    std::printf("%-22s %10.3f %10.3f %10s %10s\n", "raw pwrite/pread", raw.write, raw.read, "1.0", "1.0");
    struct Format {
      const char* name;
      qxdbf::xBaseVersion version;
    };
    for (const Format f : {Format{"dBase III (.dbt)", qxdbf::xBaseIII}, Format{"dBase IV (.dbt)", qxdbf::xBaseIV},
                           Format{"FoxPro (.fpt)", qxdbf::xFoxPro}}) {
      const Times t = EngineRun(dir.File(std::string("t") + std::to_string(f.version) + ".dbf"), f.version, count);
      std::printf("%-22s %10.3f %10.3f %10.1f %10.1f\n", f.name, t.write, t.read, t.write / raw.write, t.read / raw.read);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "memo_bench: %s\n", e.what());
    return 1;
  }
  return 0;
}
