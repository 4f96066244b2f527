#include "dbf/temp_file.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "dbf/mem_mgr.h"
#include "dbf/platform_file.h"

namespace qxdbf {

namespace {

constexpr char kPrefix[] = "QxT";
constexpr char kUniqueTail[] = "XXXXXX";  // replaced by CreateUniqueFile
// The path buffers historically held a 260-character path and its zero; the
// buffer grows beyond that when a longer directory is given, rather than
// failing on a path the file system accepts.
constexpr int32_t kMinPathBuffer = 261;

std::string SystemTempDirectory() {
  const char* env = std::getenv("TMPDIR");
  std::string dir = (env != nullptr && *env != '\0') ? env : "/tmp";
  // Cut at the first blank or control character, keeping a separator there.
  for (size_t i = 0; i < dir.size(); ++i) {
    if (static_cast<unsigned char>(dir[i]) < 33) {
      dir.resize(i);
      dir += '/';
      break;
    }
  }
  return dir;
}

std::string CurrentDirectory() {
  std::error_code error;
  std::filesystem::path cwd = std::filesystem::current_path(error);
  return error ? std::string() : cwd.string();
}

// The directory a directory word stands for, ending in "/"; "" when none.
std::string ResolveDirectory(const std::string& directory) {
  std::string dir;
  if (directory == kSystemTempPath)
    dir = SystemTempDirectory();
  else if (directory.empty())
    dir = CurrentDirectory();
  else
    dir = directory;
  if (dir.empty() || dir.find('\0') != std::string::npos) return std::string();
  if (dir.back() != '/') dir += '/';
  return dir;
}

// The file name part of a path.
std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "<owner's file name>.QxT": what every temporary name of the owner starts with.
std::string OwnerStem(const std::string& owner) { return BaseName(owner) + "." + kPrefix; }

// The writer's process number in `name`, a temporary file name of the owner
// whose stem is `stem` (stem, digits, ".", six characters); 0 when `name`
// is not one.
int WriterOf(const std::string& name, const std::string& stem) {
  const size_t tail = std::strlen(kUniqueTail);
  if (name.size() < stem.size() + 2 + tail || name.compare(0, stem.size(), stem) != 0) return 0;
  const size_t dot = name.size() - tail - 1;
  if (name[dot] != '.') return 0;
  const std::string digits = name.substr(stem.size(), dot - stem.size());
  // Process numbers on Linux have at most seven digits.
  if (digits.size() > 7 || digits.find_first_not_of("0123456789") != std::string::npos) return 0;
  return std::stoi(digits);
}

}  // namespace

std::string MakeTempFileName(const std::string& directory) { return MakeTempFileName(directory, std::string()); }

std::string MakeTempFileName(const std::string& directory, const std::string& owner) {
  const std::string dir = ResolveDirectory(directory);
  if (dir.empty()) return std::string();
  const std::string prefix =
      owner.empty() ? std::string(kPrefix) : OwnerStem(owner) + std::to_string(CurrentProcessId()) + ".";
  const std::string pattern = dir + prefix + kUniqueTail;
  const size_t needed = pattern.size() + 1;
  if (needed > static_cast<size_t>(INT32_MAX)) return std::string();
  // The name is made unique in place, so it is built in a tracked buffer.
  TrackedBuffer name("MakeTempFileName",
                     std::max<int32_t>(kMinPathBuffer, static_cast<int32_t>(needed)));
  char* text = reinterpret_cast<char*>(name.data());
  std::memset(text, 0, static_cast<size_t>(name.size()));
  std::memcpy(text, pattern.data(), pattern.size());

  if (!CreateUniqueFile(text)) return std::string();
  return std::string(text);
}

std::vector<std::string> RemoveStaleTempFiles(const std::string& directory, const std::string& owner) {
  std::vector<std::string> removed;
  const std::string dir = ResolveDirectory(directory);
  if (dir.empty() || owner.empty()) return removed;
  const std::string stem = OwnerStem(owner);
  for (const std::string& name : DirectoryEntries(dir)) {
    const int pid = WriterOf(name, stem);
    if (pid == 0 || pid == CurrentProcessId() || ProcessAlive(pid)) continue;
    if (DeleteFile(dir + name)) removed.push_back(dir + name);
  }
  return removed;
}

}  // namespace qxdbf
