// One CSV cell as the tool prints it: as it is, or between double quotes
// (doubled inside) when it holds a comma, a quote or a line end.
#pragma once

#include <string>

namespace qxdbf_cli {

std::string CsvCell(const std::string& text);

}  // namespace qxdbf_cli
