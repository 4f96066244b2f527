/*
 * Parses dump's index options and applies them to a walk in an NTX file's order. Calls come in
 * order: TakeIndexDumpOption for each argument, then IndexDumpOptionsValid, then PrepareIndexDump
 * before the table opens, then StartIndexDump after it opens. Keys given as values become stored
 * keys through KeyOfValueText unless raw_key is set.
 */
#include "cli/index_dump.h"

#include <utility>

#include "cli/usage_error.h"
#include "cli/value_key.h"
#include "ntx/ntx_indexes.h"

namespace qxdbf_cli {

bool TakeIndexDumpOption(const std::vector<std::string>& args, size_t& i, IndexDumpOptions& o) {
  const std::string& arg = args[i];
  // Counts the arguments after args[i]; an option short of its values falls through to false
  // instead of reading past the end.
  const size_t left = args.size() - i - 1;
  if (arg == "--index" && left >= 1) {
    // A walk follows one order: a second index would be silently ignored.
    if (!o.index.empty()) throw CliUsageError("--index given twice; dump walks in the order of one index");
    o.index = args[++i];
  } else if (arg == "--recno") {
    o.recno = true;
  } else if (arg == "--seek" && left >= 1) {
    o.seek = true;
    o.key = args[++i];
  } else if (arg == "--soft") {
    o.soft = true;
  } else if (arg == "--partial") {
    o.partial = true;
  } else if (arg == "--raw-key") {
    o.raw_key = true;
  } else if (arg == "--range" && left >= 2) {
    o.range = true;
    o.lo = args[++i];
    o.hi = args[++i];
  } else {
    return false;
  }
  return true;
}

bool IndexDumpOptionsValid(const IndexDumpOptions& o) {
  // Without --index, only --recno may be given.
  return !o.index.empty() || (!o.seek && !o.soft && !o.partial && !o.range && !o.raw_key);
}

void PrepareIndexDump(qxdbf::TQxDBFNTX& table, const IndexDumpOptions& o) {
  if (o.index.empty()) return;
  qxntx::TQxNTXIndex& index = qxntx::Indexes(table).Add(o.index);
  table.SetIndexName(index.Name());
}

void SetIndexRange(qxntx::TQxNTXIndex& index, const IndexDumpOptions& o) {
  std::string lo = o.lo, hi = o.hi;
  if (!o.raw_key) {
    lo = KeyOfValueText(index, o.lo, true).key;
    hi = KeyOfValueText(index, o.hi, true).key;
  }
  // Puts the lower key first, for example "20240101" and "20230101" are swapped; the swap is
  // skipped when either side is empty.
  if (!lo.empty() && !hi.empty() && hi < lo) std::swap(lo, hi);
  index.SetRange(lo, hi);
}

bool StartIndexDump(qxdbf::TQxDBFNTX& table, const IndexDumpOptions& o) {
  if (o.index.empty()) {
    table.First();
    return true;
  }
  // The active index is the one PrepareIndexDump made the table's order.
  qxntx::TQxNTXIndex& index = *qxntx::Indexes(table).ActiveIndex();
  if (o.range) SetIndexRange(index, o);
  // Positions at the start of the ranged order; without a seek, the walk begins here.
  table.First();
  if (!o.seek) return true;
  std::string key = o.key;
  bool partial = o.partial;
  if (o.raw_key) {
    // A whole key is compared with its blanks: "CAFE" finds the name
    // "CAFE" and not "CAFETERIA".
    if (!partial && key.size() < index.Header().key_size) key.resize(index.Header().key_size, ' ');
  } else {
    const ValueKey built = KeyOfValueText(index, o.key, o.partial);
    key = built.key;
    partial = built.partial;
  }
  // False when the seek finds nothing, so the caller prints nothing.
  return index.SeekAndGoPartial(key, o.soft, partial);
}

}  // namespace qxdbf_cli
