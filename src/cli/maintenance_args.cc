/*
 * Parses the maintenance commands' arguments in one left-to-right pass. --index starts collecting
 * the operands that follow as index files until the next switch.
 */
#include "cli/maintenance_args.h"

namespace qxdbf_cli {

namespace {

bool Allowed(const std::string& arg, std::initializer_list<const char*> allowed) {
  for (const char* a : allowed)
    if (arg == a) return true;
  return false;
}

}  // namespace

bool ParseMaintenanceArgs(const std::vector<std::string>& args, std::initializer_list<const char*> allowed,
                          MaintenanceArgs& out) {
  bool in_indexes = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--index") {
      // --index must be followed by a file, not by the end of the arguments or another switch.
      if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0) return false;
      in_indexes = true;
    } else if (a.rfind("--", 0) == 0) {
      if (!Allowed(a, allowed)) return false;
      if (a == "--json") out.json = true;
      if (a == "--dry-run") out.dry_run = true;
      // Any switch ends the index list, so an operand after it is taken as the table.
      in_indexes = false;
    } else if (in_indexes) {
      out.indexes.push_back(a);
    } else if (out.table.empty()) {
      out.table = a;
    } else {
      return false;
    }
  }
  return !out.table.empty();
}

}  // namespace qxdbf_cli
