// The legacy programs' NTX indexes per table, as the shop configures them in
// a small text file beside the legacy tables (veltrix.ini), one line per
// table:
//
//   kq000006.dat = prodcod.ntx, prodnome.ntx
//   ; a comment (also "#"); blank lines and "[section]" lines are skipped
//
// Table names are matched without regard to case. An index named without a
// directory lives in the legacy data directory (its case taken from the file
// there, see legacy_paths.h); one with a leading "/" is taken as it is.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace veltrix {

// The file's name in the data directory.
inline constexpr const char* kIndexConfigName = "veltrix.ini";

struct LegacyIndexConfig {
  // Upper-case table file name -> its index files, as written.
  std::map<std::string, std::vector<std::string>> indexes;
  // One text per line that could not be read: "linha N: <reason>".
  std::vector<std::string> problems;

  // The index files of `table_file` (a name or a path), as written.
  std::vector<std::string> IndexesOf(const std::string& table_file) const;
};

// Reads the configuration text; bad lines are left out and listed in
// `problems`.
LegacyIndexConfig ParseLegacyIndexConfig(const std::string& text);

// The index file `name` of the configuration as a path: under `directory`
// unless it is absolute.
std::string LegacyIndexPath(const std::string& directory, const std::string& name);

}  // namespace veltrix
