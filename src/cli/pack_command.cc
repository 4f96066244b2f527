// qxdbf pack TABLE [--index FILE.ntx...] and qxdbf zap TABLE [--index
// FILE.ntx...]: the deleted records (pack) or all of them (zap) removed,
// under an exclusive open, after a backup of the table and its memo file
// beside them. The memo file is written anew with the memos of the records
// kept (pack: compacted; zap: empty), the indexes given are built anew,
// and all of it goes in place in one step a kill cannot split (FileSwap).
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "cli/maintenance_args.h"
#include "cli/maintenance_commands.h"
#include "cli/table_rewrite_run.h"
#include "dbf/errors.h"
#include "dbf/table_header.h"

namespace qxdbf_cli {

namespace {

int Remove(const std::vector<std::string>& in, const char* command, bool all) {
  MaintenanceArgs args;
  if (!ParseMaintenanceArgs(in, {}, args)) {
    std::fprintf(stderr, "usage: qxdbf %s TABLE [--index FILE.ntx...]\n", command);
    return 2;
  }
  const std::unique_ptr<qxdbf::TableCheck> held = OpenForChange(args.table, args.indexes);
  qxdbf::TableCheck& check = *held;
  if (!check.RecordsReadable())
    throw qxdbf::EQxDBFCorruptFile("the field descriptors of \"" + args.table +
                                   "\" do not describe its records (see qxdbf check); nothing changed");
  // The rewrite copies whole records only; repair keeps the rest aside.
  if (!all && check.Layout().partial_bytes > 0)
    throw qxdbf::EQxDBFCorruptFile("\"" + args.table + "\" ends with a partial record: qxdbf repair moves it aside; "
                                   "nothing changed");
  RequireIndexHeaders(args.indexes);
  qxdbf::TableRewrite rewrite(check, args.table);
  const std::string memo = rewrite.HasMemoFile() ? rewrite.MemoFileName() : std::string();
  const std::string stamp = BackupStamp();
  std::printf("backup: %s\n", WriteBackup(args.table, stamp).c_str());
  if (!memo.empty()) std::printf("backup: %s\n", WriteBackup(memo, stamp).c_str());
  qxdbf::FileSwap swap(args.table);
  int32_t kept = 0;
  try {
    const std::string new_table = swap.NewFileFor(args.table);
    const std::string new_memo = memo.empty() ? std::string() : swap.NewFileFor(memo);
    kept = rewrite.Write(new_table, new_memo, [all](int32_t, const uint8_t* record) {
      return !all && record[0] != qxdbf::kDeletedRecordFlag;
    });
    BuildIndexesAside(new_table, args.indexes, swap);
    swap.Commit();
  } catch (...) {
    swap.Abandon();
    throw;
  }
  const int32_t records = check.Layout().records;
  std::printf("%d records kept, %d removed\n", kept, records - kept);
  return 0;
}

}  // namespace

int PackCommand(const std::vector<std::string>& args) { return Remove(args, "pack", false); }

int ZapCommand(const std::vector<std::string>& args) { return Remove(args, "zap", true); }

}  // namespace qxdbf_cli
