// qxdbf lookup TABLE FIELDS VALUES RESULTFIELDS [--partial] [--nocase]
// [--oem] [--raw] [--index FILE.ntx]...: the RESULTFIELDS of the record
// `locate` finds, as one CSV line in dump's forms. Status 0 found, 1 none
// (nothing printed), 2 refused.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "cli/command_table.h"
#include "cli/cli_commands.h"
#include "cli/cli_options.h"
#include "cli/csv_cell.h"
#include "cli/field_text.h"
#include "cli/index_files.h"
#include "cli/search_args.h"
#include "dbf/dbf_ntx.h"

namespace qxdbf_cli {

namespace {

constexpr const char* kUsage =
    "usage: qxdbf lookup TABLE FIELDS VALUES RESULTFIELDS [--partial] [--nocase] [--oem] [--raw]\n"
    "                    [--index FILE.ntx]...\n";

}  // namespace

int LookupCommand(std::vector<std::string> args) {
  try {
    const bool partial = TakeSearchFlag(args, "--partial");
    const std::vector<std::string> index_files = TakeIndexFiles(args);
    CliOptions options;
    if (!ParseOptions(args, {"--oem", "--raw", "--nocase"}, options) || options.operands.size() != 4) {
      std::fputs(kUsage, stderr);
      return 2;
    }
    qxdbf::TQxDBFNTX table;
    OpenForSearch(table, options.operands[0], index_files, options);
    const SearchArgs search = ReadSearchArgs(table, options.operands[1], options.operands[2], partial, options);
    const std::vector<qxdbf::TField*> results = NamedFields(table, options.operands[3], options);
    const qxdbf::TLocateOptions locate = static_cast<qxdbf::TLocateOptions>(
        (partial ? qxdbf::loPartialKey : 0) | (options.filter_nocase ? qxdbf::loCaseInsensitive : 0));
    // The record Lookup would read, shown in dump's forms from the record
    // itself (a variant cannot tell a null value from a record not found).
    const int32_t recno = table.LocateRecord(search.fields, search.values, locate);
    if (recno == 0) return 1;
    table.SetRecNo(recno);
    std::string line;
    for (size_t i = 0; i < results.size(); ++i) line += (i > 0 ? "," : "") + CsvCell(CellText(*results[i], options));
    std::printf("%s\n", line.c_str());
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "qxdbf lookup: %s\n", ShownMessage(e.what()).c_str());
    return 2;
  }
}

}  // namespace qxdbf_cli
