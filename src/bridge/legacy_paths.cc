/*
 * Resolves legacy file paths, falling back to a case-insensitive match in the directory, and
 * reports why a data directory is unusable.
 */
#include "bridge/legacy_paths.h"

#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <filesystem>
#include <system_error>

namespace veltrix {

std::string LegacyPath(const std::string& directory, const std::string& name) {
  const std::string exact = directory + "/" + name;
  std::error_code error;
  if (std::filesystem::exists(exact, error)) return exact;
  // A directory that cannot be listed sets error and yields no entries, so the exact path is
  // answered.
  for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
    const std::string candidate = entry.path().filename().string();
    if (strcasecmp(candidate.c_str(), name.c_str()) == 0) return directory + "/" + candidate;
  }
  return exact;
}

std::string DataDirectoryProblem(const std::string& directory) {
  const std::string what = "diretório de dados do Veltrix " + directory + " inacessível: ";
  std::error_code error;
  std::filesystem::directory_iterator listing(directory, error);
  if (error) return what + error.message();
  // Listing alone does not prove write access, so access checks read, write and enter rights for
  // this process.
  if (::access(directory.c_str(), R_OK | W_OK | X_OK) != 0) return what + std::strerror(errno);
  return "";
}

std::string ArgumentOr(int argc, char** argv, int index, const std::string& fallback) {
  if (index < argc && argv[index] != nullptr && argv[index][0] != '\0') return argv[index];
  return fallback;
}

}  // namespace veltrix
