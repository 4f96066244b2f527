/*
 * Installs the --filter expression on an open table, converting its texts into the table's code
 * page unless --raw is given.
 */
#include "cli/table_open.h"

#include "cli/expression_pointer.h"
#include "cli/terminal_text.h"

namespace qxdbf_cli {

void ApplyFilter(qxdbf::TQxDBFNTX& table, const CliOptions& options) {
  if (options.filter.empty()) return;
  // Under --raw, PointingAtErrors gets an empty converter, matching the unconverted filter that is
  // set.
  const TableTextOf table_text =
      options.raw ? TableTextOf() : [&](const std::string& c) { return ToTableText(c, options.Page(), "the filter"); };
  PointingAtErrors(options.filter, table_text, [&] {
    table.SetFilter(options.raw ? options.filter : ToTableText(options.filter, options.Page(), "the filter"));
    table.SetFilterOptions(static_cast<qxdbf::TFilterOptions>(
        (options.filter_nocase ? qxdbf::foCaseInsensitive : 0) |
        (options.filter_no_partial ? qxdbf::foNoPartialCompare : 0)));
    table.SetFiltered(true);
  });
}

}  // namespace qxdbf_cli
