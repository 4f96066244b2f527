/*
 * Parses the index configuration text line by line into a map from upper-case table name to index
 * list, collecting a numbered problem for each unreadable line, and resolves table and index names
 * against it. Lookups strip any directory and upper-case the name, so they match however the table
 * was given.
 */
#include "bridge/legacy_index_config.h"

#include <sstream>

#include "bridge/legacy_paths.h"
#include "dbf/text_functions.h"

namespace veltrix {

namespace {

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  const size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The names of a ", "-separated list; false when one is empty.
bool SplitList(const std::string& list, std::vector<std::string>& names) {
  std::string item;
  std::istringstream in(list);
  while (std::getline(in, item, ',')) {
    item = Trimmed(item);
    if (item.empty()) return false;
    names.push_back(item);
  }
  // A list ending in "," would otherwise pass, since getline yields no empty last item: "a.ntx,"
  // splits to the one name "a.ntx". An empty list gives no names and is refused before back() is
  // read.
  return !names.empty() && list.back() != ',';
}

}  // namespace

std::vector<std::string> LegacyIndexConfig::IndexesOf(const std::string& table_file) const {
  const auto it = indexes.find(qxdbf::UpperAscii(BaseName(table_file)));
  return it == indexes.end() ? std::vector<std::string>{} : it->second;
}

LegacyIndexConfig ParseLegacyIndexConfig(const std::string& text) {
  LegacyIndexConfig config;
  std::istringstream in(text);
  std::string line;
  // number counts every line, skipped ones included, so a problem names the line as the file shows
  // it.
  for (int number = 1; std::getline(in, line); ++number) {
    line = Trimmed(line);
    // Comment and section lines are tested after trimming, so indented ones are skipped too.
    if (line.empty() || line[0] == ';' || line[0] == '#' || line[0] == '[') continue;
    const auto problem = [&](const std::string& reason) {
      config.problems.push_back("linha " + std::to_string(number) + ": " + reason);
    };
    const size_t equals = line.find('=');
    if (equals == std::string::npos) {
      problem("falta '=' em '" + line + "'");
      continue;
    }
    const std::string table = Trimmed(line.substr(0, equals));
    std::vector<std::string> names;
    if (table.empty()) {
      problem("falta a tabela em '" + line + "'");
    } else if (!SplitList(Trimmed(line.substr(equals + 1)), names)) {
      problem("lista de índices inválida em '" + line + "'");
    } else {
      // A table named twice keeps the indexes of both lines.
      std::vector<std::string>& kept = config.indexes[qxdbf::UpperAscii(table)];
      kept.insert(kept.end(), names.begin(), names.end());
    }
  }
  return config;
}

std::string LegacyIndexPath(const std::string& directory, const std::string& name) {
  // A name starting with "/" is kept whole; any other, even one with its own directory, goes
  // through LegacyPath under directory.
  return !name.empty() && name[0] == '/' ? name : LegacyPath(directory, name);
}

}  // namespace veltrix
