// qxdbf check TABLE [--index FILE.ntx...] [--json]: what is wrong with a
// table, its memo file and its indexes, one finding a line:
//
//   TABLE: the header counts 12 records, the file holds 11
//   TABLE, record 7, PRECO: the value "1x.5" does not read as a N field
//   FILE.ntx, record 9: the record has no entry in the index
//
// or with --json one object a line: {"file":..,"record":..,"field":..,
// "finding":..} (record 0 and field "" when they do not apply). Opens
// everything for reading, shared with everybody.
#include <cstdio>
#include <exception>
#include <string>

#include "cli/index_check.h"
#include "cli/maintenance_args.h"
#include "cli/maintenance_commands.h"
#include "dbf/table_check.h"

namespace qxdbf_cli {

namespace {

std::string JsonText(const std::string& text) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out = "\"";
  for (const unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7F) {
      // The bytes are the table's code page, not UTF-8: escaped one by one.
      out += "\\u00";
      out += kDigits[c >> 4];
      out += kDigits[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

struct Printer {
  bool json;
  int64_t count = 0;

  void operator()(const std::string& file, int32_t recno, const std::string& field, const std::string& text) {
    ++count;
    std::string line;
    if (json) {
      line = "{\"file\":" + JsonText(file) + ",\"record\":" + std::to_string(recno) + ",\"field\":" + JsonText(field) +
             ",\"finding\":" + JsonText(text) + "}";
    } else {
      line = file;
      if (recno != 0) line += ", record " + std::to_string(recno);
      if (!field.empty()) line += ", " + field;
      line += ": " + text;
    }
    std::printf("%s\n", line.c_str());
  }
};

}  // namespace

int CheckCommand(const std::vector<std::string>& in) {
  MaintenanceArgs args;
  if (!ParseMaintenanceArgs(in, {"--json"}, args)) {
    std::fprintf(stderr, "usage: qxdbf check TABLE [--index FILE.ntx...] [--json]\n");
    return 2;
  }
  Printer print{args.json};
  try {
    qxdbf::TableCheck check(args.table);
    check.Run([&](const qxdbf::TableFinding& f) { print(args.table, f.recno, f.field, f.text); });
  } catch (const std::exception& e) {
    std::fprintf(stderr, "qxdbf: %s\n", e.what());
    return 2;
  }
  for (const std::string& index : args.indexes)
    CheckIndexFile(args.table, index,
                   [&](int32_t recno, const std::string& text) { print(index, recno, "", text); });
  std::fflush(stdout);
  return print.count == 0 ? 0 : 1;
}

}  // namespace qxdbf_cli
