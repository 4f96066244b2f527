// MemoCheck: whether a memo pointer of a record names a memo the memo file
// holds, for TableCheck. Reads only.
//
// A pointer is wrong when it lies inside the memo file's header, at or past
// its end, at or past the block where the next memo will be written
// (dBase III and FoxPro: that memo would overwrite it), inside a run of the
// dBase IV free list, or when the memo there does not read (a broken block
// header, a length past the end of the file).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dbf/dbf_file.h"
#include "dbf/memo_file.h"
#include "dbf/proxy_stream.h"

namespace qxdbf {

class MemoCheck {
 public:
  // Opens the memo file of the table `table_path` (read, shared). Answers
  // false, with the reason in `problem`, when the table has a memo file
  // that does not open or read; true also when it has none (Attached()
  // false then).
  bool Open(const std::string& table_path, DbfFile& file, std::string& problem);
  bool Attached() const { return memo_.Attached(); }
  const std::string& Name() const { return name_; }

  // What is wrong with the pointer `where` of a field of `kind`; empty when
  // nothing is. REQUIRES: Attached().
  std::string Problem(uint32_t where, const MemoKind& kind);
  // The memo file itself, for reading the memos. REQUIRES: Attached().
  MemoFile& Memo() { return memo_; }

 private:
  void ReadLimits();
  bool InFreeRun(uint32_t block) const;

  TProxyStream proxy_;
  MemoFile memo_{proxy_};
  std::string name_;
  int64_t size_ = 0;
  uint32_t next_free_ = 0;    // dBase III, FoxPro: where the next memo goes
  std::vector<std::pair<uint32_t, uint32_t>> free_runs_;  // dBase IV: first block, blocks
};

}  // namespace qxdbf
