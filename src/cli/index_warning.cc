/*
 * Finds the NTX files in the table's directory whose stem matches the table's stem and that none
 * of the given paths refers to, then warns about each on standard error. IndexesLeftBehind lists
 * the directory once and compares lower-cased stems and extensions. It checks each candidate
 * against `given` by file identity rather than by spelling, so "./produto.ntx" and "PRODUTO.NTX"
 * can name the same file. WarnOfIndexesLeftBehind only prints that sorted list.
 */
#include "cli/index_warning.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>

#include "dbf/ascii.h"

namespace qxdbf_cli {

namespace {

namespace fs = std::filesystem;

std::string Lower(std::string text) {
  qxdbf::AsciiLowerInPlace(text);
  return text;
}

// The error_code form of fs::equivalent does not throw, so a given path that does not exist
// matches nothing.
bool SameFile(const fs::path& a, const std::string& b) {
  std::error_code error;
  return fs::equivalent(a, b, error) && !error;
}

}  // namespace

std::vector<std::string> IndexesLeftBehind(const std::string& table, const std::vector<std::string>& given) {
  std::vector<std::string> left;
  const fs::path path(table);
  const std::string stem = Lower(path.stem().string());
  const fs::path directory = path.has_parent_path() ? path.parent_path() : fs::path(".");
  std::error_code error;
  // A directory that cannot be listed, or an error partway through, ends the loop with what was
  // found so far instead of raising.
  for (fs::directory_iterator it(directory, error), end; !error && it != end; it.increment(error)) {
    const fs::path& candidate = it->path();
    if (Lower(candidate.extension().string()) != ".ntx" || Lower(candidate.stem().string()) != stem) continue;
    if (std::any_of(given.begin(), given.end(), [&](const std::string& g) { return SameFile(candidate, g); }))
      continue;
    // Names follow the form of the table argument: a bare table name gives bare file names, and a
    // table with a path gives paths into that directory.
    left.push_back((path.has_parent_path() ? candidate : candidate.filename()).string());
  }
  std::sort(left.begin(), left.end());
  return left;
}

void WarnOfIndexesLeftBehind(const std::string& table, const std::vector<std::string>& given) {
  for (const std::string& index : IndexesLeftBehind(table, given))
    std::fprintf(stderr,
                 "qxdbf: warning: the index %s beside the table is not given with --index and goes stale "
                 "(rebuild it with qxdbf reindex; --no-index-warning silences this)\n",
                 index.c_str());
}

}  // namespace qxdbf_cli
