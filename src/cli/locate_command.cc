// qxdbf locate TABLE FIELDS VALUES [--partial] [--nocase] [--oem] [--raw]
// [--index FILE.ntx]...: the number of the first record whose fields hold
// the values (through an index covering the fields, else by reading the
// table). Status 0 found, 1 none (nothing printed), 2 refused.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "cli/command_table.h"
#include "cli/cli_commands.h"
#include "cli/cli_options.h"
#include "cli/index_files.h"
#include "cli/search_args.h"
#include "dbf/dbf_ntx.h"

namespace qxdbf_cli {

namespace {

constexpr const char* kUsage =
    "usage: qxdbf locate TABLE FIELDS VALUES [--partial] [--nocase] [--oem] [--raw] [--index FILE.ntx]...\n";

}  // namespace

int LocateCommand(std::vector<std::string> args) {
  try {
    const bool partial = TakeSearchFlag(args, "--partial");
    const std::vector<std::string> index_files = TakeIndexFiles(args);
    CliOptions options;
    if (!ParseOptions(args, {"--oem", "--raw", "--nocase"}, options) || options.operands.size() != 3) {
      std::fputs(kUsage, stderr);
      return 2;
    }
    qxdbf::TQxDBFNTX table;
    OpenForSearch(table, options.operands[0], index_files, options);
    const SearchArgs search = ReadSearchArgs(table, options.operands[1], options.operands[2], partial, options);
    const qxdbf::TLocateOptions locate = static_cast<qxdbf::TLocateOptions>(
        (partial ? qxdbf::loPartialKey : 0) | (options.filter_nocase ? qxdbf::loCaseInsensitive : 0));
    const int32_t recno = table.LocateRecord(search.fields, search.values, locate);
    if (recno == 0) return 1;
    std::printf("%d\n", recno);
    return 0;
  } catch (const std::exception& e) {
    // Status 1 says "not found" alone: every failure is a refusal.
    std::fprintf(stderr, "qxdbf locate: %s\n", ShownMessage(e.what()).c_str());
    return 2;
  }
}

}  // namespace qxdbf_cli
