#include "cli/index_dump.h"

#include "ntx/ntx_indexes.h"

namespace qxdbf_cli {

bool TakeIndexDumpOption(const std::vector<std::string>& args, size_t& i, IndexDumpOptions& o) {
  const std::string& arg = args[i];
  const size_t left = args.size() - i - 1;
  if (arg == "--index" && left >= 1) {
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
  return !o.index.empty() || (!o.seek && !o.soft && !o.partial && !o.range);
}

void PrepareIndexDump(qxdbf::TQxDBFNTX& table, const IndexDumpOptions& o) {
  if (o.index.empty()) return;
  qxntx::TQxNTXIndex& index = qxntx::Indexes(table).Add(o.index);
  table.SetIndexName(index.Name());
}

bool StartIndexDump(qxdbf::TQxDBFNTX& table, const IndexDumpOptions& o) {
  if (o.index.empty()) {
    table.First();
    return true;
  }
  qxntx::TQxNTXIndex& index = *qxntx::Indexes(table).ActiveIndex();
  if (o.range) index.SetRange(o.lo, o.hi);
  table.First();
  if (!o.seek) return true;
  // A whole key is compared with its blanks: "CAFE" finds the name "CAFE"
  // and not "CAFETERIA".
  std::string key = o.key;
  if (!o.partial && key.size() < index.Header().key_size) key.resize(index.Header().key_size, ' ');
  return index.SeekAndGoPartial(key, o.soft, o.partial);
}

}  // namespace qxdbf_cli
