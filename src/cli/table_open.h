// Steps the reading commands share once their table is open.
#pragma once

#include "cli/cli_options.h"
#include "dbf/dbf_ntx.h"

namespace qxdbf_cli {

// Installs --filter (with --nocase and --no-partial) on the open table. The
// filter's texts are compared with the table's bytes: they go into the
// table's code page like any value given on the command line.
void ApplyFilter(qxdbf::TQxDBFNTX& table, const CliOptions& options);

}  // namespace qxdbf_cli
