/*
 * Checks the memo pointers of a table against its memo file, reading only. Open finds the memo
 * file and opens it shared for reading, trying the other case of extension when the first name
 * fails. It then attaches a MemoFile and reads the limits a pointer must stay within: the file
 * size, plus the next free block for dBase III and FoxPro, or the free-list runs for dBase IV.
 * Problem tests a pointer against these limits before it tries to read the memo.
 */
#include "dbf/memo_check.h"

#include <set>

#include "dbf/access_mode.h"
#include "dbf/coding.h"
#include "dbf/contract.h"
#include "dbf/errors.h"
#include "dbf/memo_format.h"

namespace qxdbf {

namespace {

// A free list longer than this is taken as a loop.
constexpr size_t kMaxFreeRuns = 1 << 20;

}  // namespace

bool MemoCheck::Open(const std::string& table_path, DbfFile& file, std::string& problem) {
  const MemoFormat format = MemoFormatOf(file.LobVersion());
  name_ = MemoFileName(table_path, file.Header().VersionByte(), file.LobVersion());
  // A table without a memo file is not a failure: Open answers true and Attached() stays false.
  if (format == MemoFormat::kNone || name_.empty()) return true;
  proxy_.AccessMode().SetAccessMode(kReadShared);
  proxy_.SetFileName(name_);
  proxy_.Open();
  if (!proxy_.IsOpen()) {
    // Copied from a system whose names ignore case.
    proxy_.SetFileName(MemoFileNameOtherCase(name_));
    proxy_.Open();
    if (proxy_.IsOpen()) name_ = proxy_.FileName();
  }
  if (!proxy_.IsOpen()) {
    problem = "the memo file \"" + name_ + "\" does not open: " + proxy_.LastErrorText();
    return false;
  }
  try {
    memo_.Attach(format, name_);
    ReadLimits();
  } catch (const EQxDBFError& e) {
    memo_.Detach();
    problem = e.what();
    return false;
  }
  return true;
}

void MemoCheck::ReadLimits() {
  size_ = proxy_.GetSize();
  const MemoHeader header = memo_.ReadHeader();
  if (memo_.Format() != MemoFormat::kDBase4) {
    next_free_ = header.next_free;
    return;
  }
  // dBase IV has no next free block, so UINT32_MAX keeps Problem's next-free test from ever firing
  // and leaves the free runs to decide.
  next_free_ = UINT32_MAX;
  const int64_t block = memo_.BlockSize();
  std::set<uint32_t> seen;
  // The walk stops at the first run at or past the end of the file, where the list ends. Example:
  // with 512-byte blocks and a 4096-byte file, a run at block 8 ends it.
  for (uint32_t run = header.next_free; static_cast<int64_t>(run) * block < size_;) {
    if (!seen.insert(run).second || seen.size() > kMaxFreeRuns)
      throw EQxDBFCorruptFile("the free list of the memo file \"" + name_ + "\" runs in a loop");
    uint8_t link[8];
    if (proxy_.Seek(static_cast<int32_t>(run * block), 0) != run * block || proxy_.Read(link, 8) != 8)
      throw EQxDBFCorruptFile("the free list of the memo file \"" + name_ + "\" leaves the file");
    // Each run begins with the next run's block in bytes 0-3 and its own length in blocks in bytes
    // 4-7.
    free_runs_.emplace_back(run, DecodeLE32(link + 4));
    run = DecodeLE32(link);
  }
}

bool MemoCheck::InFreeRun(uint32_t block) const {
  for (const auto& [first, count] : free_runs_)
    if (block >= first && block - first < count) return true;
  return false;
}

std::string MemoCheck::Problem(uint32_t where, const MemoKind& kind) {
  QX_REQUIRE(Attached());
  const int64_t block_size = memo_.BlockSize();
  const bool offset = kind.byte_offset && memo_.Format() == MemoFormat::kDBase3;
  const int64_t at = offset ? where : static_cast<int64_t>(where) * block_size;
  const uint32_t block = static_cast<uint32_t>(at / block_size);
  const std::string named = "memo pointer " + std::to_string(where);
  if (at < kMemoHeaderSize) return named + " points into the memo file's header";
  if (at >= size_) return named + " lies past the end of the memo file (" + std::to_string(size_) + " bytes)";
  if (block >= next_free_)
    return named + " lies at or past the next free block " + std::to_string(next_free_) +
           ", where the next memo will be written";
  if (InFreeRun(block)) return named + " points into the memo file's free list";
  try {
    memo_.Read(where, kind);
  } catch (const EQxDBFError& e) {
    return named + ": " + e.what();
  }
  return "";
}

}  // namespace qxdbf
