// qxdbf dump FILE [--deleted] [--oem] [--filter EXPR [--nocase] [--no-partial]]:
// the records as CSV.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/cli_commands.h"
#include "cli/index_dump.h"
#include "dbf/field_def.h"
#include "dbf/smart_dbf.h"

namespace qxdbf_cli {

namespace {

using qxdbf::TField;

std::string CsvCell(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

std::string RightTrimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The value as the dump shows it: text without trailing blanks, numbers
// with "." and their stored decimals, dates as YYYY-MM-DD, T or F.
std::string CellText(TField& field) {
  if (field.IsNull()) return {};
  const auto* def = static_cast<const qxdbf::TQxDBFFieldDef*>(field.Tag());
  if (field.DataType() == qxdbf::ftFloat && def != nullptr && def->Layout().precision > 0 &&
      (def->field_type() == 'N' || def->field_type() == 'F')) {
    char buf[400];
    std::snprintf(buf, sizeof(buf), "%.*f", def->Layout().precision, field.AsFloat());
    return buf;
  }
  return RightTrimmed(field.AsString());
}

}  // namespace

int DumpCommand(const std::vector<std::string>& args) {
  std::string path;
  bool with_deleted = false, oem = false;
  std::string filter;
  qxdbf::TFilterOptions filter_options = 0;
  IndexDumpOptions index_options;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (TakeIndexDumpOption(args, i, index_options)) {
    } else if (arg == "--filter" && i + 1 < args.size()) {
      filter = args[++i];
    } else if (arg == "--nocase") {
      filter_options |= qxdbf::foCaseInsensitive;
    } else if (arg == "--no-partial") {
      filter_options |= qxdbf::foNoPartialCompare;
    } else if (arg == "--deleted") {
      with_deleted = true;
    } else if (arg == "--oem") {
      oem = true;
    } else if (path.empty() && arg.rfind("--", 0) != 0) {
      path = arg;
    } else {
      std::fprintf(stderr, "usage: qxdbf dump FILE [--deleted] [--oem] [--filter EXPR [--nocase] [--no-partial]]\n");
      return 2;
    }
  }
  if (path.empty() || !IndexDumpOptionsValid(index_options)) {
    std::fprintf(stderr, "usage: qxdbf dump FILE [--deleted] [--oem] [--filter EXPR [--nocase] [--no-partial]]\n");
    return 2;
  }
  qxdbf::TQxDBFNTX table;
  table.SetDBFFileName(path);
  table.AccessMode().SetAccessMode(0x40);  // read, shared with everybody
  table.SetOEM(oem);
  table.SetSetDeleted(!with_deleted);
  table.SetFilter(filter);
  table.SetFilterOptions(filter_options);
  table.SetFiltered(!filter.empty());
  PrepareIndexDump(table, index_options);
  table.Open();
  if (!StartIndexDump(table, index_options)) return 1;

  std::string line;
  if (index_options.recno) line += "RECNO,";
  if (with_deleted) line += '*';
  for (int i = 0; i < table.FieldCount(); ++i) {
    if (i > 0 || with_deleted) line += ",";
    line += CsvCell(table.Fields(i).FieldName());
  }
  std::printf("%s\n", line.c_str());
  for (; !table.Eof(); table.Next()) {
    line.clear();
    if (index_options.recno) line += std::to_string(table.RecNo()) + ",";
    if (with_deleted && table.Deleted()) line += '*';
    for (int i = 0; i < table.FieldCount(); ++i) {
      if (i > 0 || with_deleted) line += ",";
      line += CsvCell(CellText(table.Fields(i)));
    }
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
  }
  table.Close();
  return 0;
}

}  // namespace qxdbf_cli
