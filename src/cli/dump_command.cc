// qxdbf dump FILE [--deleted] [--oem] [--raw] [--hex] [--filter EXPR [--nocase] [--no-partial]]
// [--index FILE.ntx [--recno] [--seek KEY [--soft] [--partial]] [--range LO HI] [--raw-key]]:
// the records as CSV.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/cli_cipher.h"
#include "cli/cli_commands.h"
#include "cli/cli_options.h"
#include "cli/csv_cell.h"
#include "cli/field_text.h"
#include "cli/index_dump.h"
#include "cli/memo_text.h"
#include "dbf/dbf_ntx.h"

namespace qxdbf_cli {

namespace {

constexpr const char* kUsage =
    "usage: qxdbf dump FILE [--deleted] [--oem] [--raw] [--hex] [--filter EXPR [--nocase] [--no-partial]]\n"
    "                 [--index FILE.ntx [--recno] [--seek KEY [--soft] [--partial]] [--range LO HI]\n"
    "                 [--raw-key]]\n";

}  // namespace

int DumpCommand(const std::vector<std::string>& args) {
  // The index options first; the rest are the options every command shares.
  IndexDumpOptions index_options;
  std::vector<std::string> rest;
  bool hex = false;  // binary memos as hexadecimal digits
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--hex")
      hex = true;
    else if (!TakeIndexDumpOption(args, i, index_options))
      rest.push_back(args[i]);
  }
  CliOptions options;
  if (!ParseOptions(rest, {"--deleted", "--oem", "--raw", "--filter", "--nocase", "--no-partial"},
                    options) || options.operands.size() != 1 || !IndexDumpOptionsValid(index_options)) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  qxdbf::TQxDBFNTX table;
  table.SetDBFFileName(options.operands[0]);
  ApplyCipher(table);
  table.AccessMode().SetAccessMode(qxdbf::kReadShared);  // read, shared with everybody
  // Raw output keeps the engine's own code page translation; otherwise the
  // text is converted here, straight from the table's code page.
  table.SetOEM(options.raw && options.oem);
  table.SetSetDeleted(!options.deleted);
  PrepareIndexDump(table, index_options);
  table.Open();
  options.UseTablePage(table.CodePageByte());
  // The filter's texts are compared with the table's bytes: they go into
  // the table's code page like any value given here.
  if (!options.filter.empty()) {
    table.SetFilter(options.raw ? options.filter
                                : ToTableText(options.filter, options.Page(), "the filter"));
    table.SetFilterOptions(static_cast<qxdbf::TFilterOptions>(
        (options.filter_nocase ? qxdbf::foCaseInsensitive : 0) |
        (options.filter_no_partial ? qxdbf::foNoPartialCompare : 0)));
    table.SetFiltered(true);
  }

  // Keys are compared with the table's bytes too.
  if (!options.raw) {
    for (std::string* key : {&index_options.key, &index_options.lo, &index_options.hi})
      *key = ToTableText(*key, options.Page(), "the key");
  }
  if (!StartIndexDump(table, index_options)) return 1;

  std::string line;
  if (index_options.recno) line += "RECNO,";
  if (options.deleted) line += '*';
  for (int i = 0; i < table.FieldCount(); ++i) {
    if (i > 0 || options.deleted) line += ",";
    line += CsvCell(ShownFieldName(table.Fields(i).FieldName(), options));
  }
  std::printf("%s\n", line.c_str());
  bool memo_damaged = false;  // some memo could not be read: status 1
  for (; !table.Eof(); table.Next()) {
    line.clear();
    if (index_options.recno) line += std::to_string(table.RecNo()) + ",";
    if (options.deleted && table.Deleted()) line += '*';
    for (int i = 0; i < table.FieldCount(); ++i) {
      if (i > 0 || options.deleted) line += ",";
      qxdbf::TField& field = table.Fields(i);
      line += CsvCell(HandlesMemo(table, field) ? MemoCellText(table, field, options, hex, memo_damaged)
                                              : CellText(field, options));
    }
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
  }
  table.Close();
  return memo_damaged ? 1 : 0;
}

}  // namespace qxdbf_cli
