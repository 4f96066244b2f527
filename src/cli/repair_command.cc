// qxdbf repair TABLE [--index FILE.ntx...] [--dry-run]: mends what can be
// mended without changing a value. Under an exclusive open, after a backup
// beside the table: the header count set from the whole records the file
// holds, a partial last record moved into TABLE.partial-<date-time>, the
// 0x1A written after the last record, the indexes given built anew. Values
// that do not read are listed and left as they are. --dry-run lists what
// would be done, changing nothing.
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "cli/maintenance_args.h"
#include "cli/maintenance_commands.h"
#include "cli/table_rewrite_run.h"
#include "dbf/errors.h"
#include "dbf/platform_file.h"

namespace qxdbf_cli {

namespace {

int Usage() {
  std::fprintf(stderr, "usage: qxdbf repair TABLE [--index FILE.ntx...] [--dry-run]\n");
  return 2;
}

// The bytes after the last whole record, the 0x1A at the end left out.
void WritePartial(qxdbf::TableCheck& check, const std::string& name) {
  const qxdbf::TableLayout& l = check.Layout();
  std::vector<uint8_t> bytes(static_cast<size_t>(l.partial_bytes));
  qxdbf::TProxyStream& in = check.File().Proxy();
  const int32_t size = static_cast<int32_t>(l.partial_bytes);
  if (in.Seek(static_cast<int32_t>(l.tail_offset), 0) != l.tail_offset || in.Read(bytes.data(), size) != size)
    throw qxdbf::EQxDBFIoError("can not read the partial record of \"" + check.Path() + "\"");
  qxdbf::PlatformFile out;
  if (!out.Create(name) || out.Write(bytes.data(), size) != size)
    throw qxdbf::EQxDBFIoError("can not write \"" + name + "\": " + out.LastErrorText());
}

}  // namespace

int RepairCommand(const std::vector<std::string>& in) {
  MaintenanceArgs args;
  if (!ParseMaintenanceArgs(in, {"--dry-run"}, args)) return Usage();
  const std::unique_ptr<qxdbf::TableCheck> held =
      args.dry_run ? std::make_unique<qxdbf::TableCheck>(args.table) : OpenForChange(args.table, args.indexes);
  qxdbf::TableCheck& check = *held;
  if (!check.RecordsReadable())
    throw qxdbf::EQxDBFCorruptFile("the field descriptors of \"" + args.table +
                                   "\" do not describe its records (see qxdbf check); nothing changed");
  // What is not mended is said: a value is never changed here.
  check.Run([&](const qxdbf::TableFinding& f) {
    if (f.mendable) return;
    const std::string where =
        f.recno == 0 ? "" : "record " + std::to_string(f.recno) + (f.field.empty() ? "" : ", " + f.field) + ": ";
    std::printf("left as it is: %s%s\n", where.c_str(), f.text.c_str());
  });
  const qxdbf::TableLayout& l = check.Layout();
  const std::string stamp = BackupStamp();
  const std::string partial = args.table + ".partial-" + stamp;
  std::vector<std::string> actions;
  if (l.stored_count != static_cast<uint32_t>(l.records))
    actions.push_back("set the header count from " + std::to_string(l.stored_count) + " to " +
                      std::to_string(l.records));
  if (l.partial_bytes > 0)
    actions.push_back("move the " + std::to_string(l.partial_bytes) + " bytes after record " +
                      std::to_string(l.records) + " into \"" + partial + "\"");
  if (!l.end_marker || l.partial_bytes > 0)
    actions.push_back("write the 0x1A after record " + std::to_string(l.records));
  if (!check.DateProblem().empty()) actions.push_back("set the date of last update to today");
  RequireIndexHeaders(args.indexes);
  for (const std::string& index : args.indexes) actions.push_back("build \"" + index + "\" anew");
  if (actions.empty()) {
    std::printf("nothing to repair\n");
    return 0;
  }
  if (args.dry_run) {
    for (const std::string& a : actions) std::printf("would %s\n", a.c_str());
    return 0;
  }
  std::printf("backup: %s\n", WriteBackup(args.table, stamp).c_str());
  qxdbf::FileSwap swap(args.table);
  try {
    if (l.partial_bytes > 0) WritePartial(check, swap.NewFileFor(partial));
    const std::string new_table = swap.NewFileFor(args.table);
    qxdbf::TableRewrite(check, args.table).Write(new_table, "", nullptr);
    BuildIndexesAside(new_table, args.indexes, swap);
    swap.Commit();
  } catch (...) {
    swap.Abandon();
    throw;
  }
  for (const std::string& a : actions) std::printf("%s\n", a.c_str());
  return 0;
}

}  // namespace qxdbf_cli
