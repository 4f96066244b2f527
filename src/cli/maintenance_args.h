// The arguments the maintenance commands share: the table, the index files
// after --index (one or more, and --index may be repeated), and switches.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

namespace qxdbf_cli {

struct MaintenanceArgs {
  std::string table;
  std::vector<std::string> indexes;
  bool json = false;     // --json
  bool dry_run = false;  // --dry-run
};

// Answers false for a missing or second table, an --index without a file,
// or a switch not among `allowed` ("--json", "--dry-run").
bool ParseMaintenanceArgs(const std::vector<std::string>& args, std::initializer_list<const char*> allowed,
                          MaintenanceArgs& out);

}  // namespace qxdbf_cli
