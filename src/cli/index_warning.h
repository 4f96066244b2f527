// The warning a write gives about indexes it leaves behind: an NTX file
// beside the table with the table's name stem (PRODUTO.NTX beside
// PRODUTO.DBF) is most likely an index of it, which a write not given it
// with --index does not keep current.
#pragma once

#include <string>
#include <vector>

namespace qxdbf_cli {

// The index files beside `table` with its name stem (either case of the
// extension) that `given` does not name.
std::vector<std::string> IndexesLeftBehind(const std::string& table, const std::vector<std::string>& given);

// Prints a warning on standard error for each of IndexesLeftBehind.
void WarnOfIndexesLeftBehind(const std::string& table, const std::vector<std::string>& given);

}  // namespace qxdbf_cli
