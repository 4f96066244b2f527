#include "cli/table_rewrite_run.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "cli/index_build.h"
#include "dbf/access_mode.h"
#include "dbf/dbf_ntx.h"
#include "dbf/errors.h"
#include "dbf/platform_file.h"
#include "ntx/ntx_build.h"
#include "ntx/ntx_indexes.h"

namespace qxdbf_cli {

namespace {

// The table is read in pieces this big while indexes are built.
constexpr int32_t kReadBuffer = 1 << 20;
// Backups of one file named within one second before the name is refused.
constexpr int kMaxBackupsASecond = 100;

}  // namespace

std::string BackupStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  return text;
}

std::string WriteBackup(const std::string& path, const std::string& stamp) {
  // A second change within the same second gets "-2", "-3"...
  std::string name = path + ".bak-" + stamp;
  for (int n = 2; qxdbf::FileExists(name) && n < kMaxBackupsASecond; ++n)
    name = path + ".bak-" + stamp + "-" + std::to_string(n);
  const std::string part = name + ".part";
  std::error_code error;
  std::filesystem::copy_file(path, part, std::filesystem::copy_options::overwrite_existing, error);
  if (error)
    throw qxdbf::EQxDBFIoError("can not write the backup \"" + part + "\": " + error.message() + "; nothing changed");
  qxdbf::CopyFileMode(path, part);
  if (!qxdbf::RenameFile(part, name)) {
    qxdbf::DeleteFile(part);
    throw qxdbf::EQxDBFIoError("can not put the backup \"" + name +
                               "\" in place (it exists already?); nothing changed");
  }
  return name;
}

void RequireIndexHeaders(const std::vector<std::string>& indexes) {
  for (const std::string& path : indexes) {
    qxntx::NtxHeader header;
    if (!ReadIndexHeader(path, header))
      throw qxdbf::EQxDBFBadArgument("\"" + path +
                                     "\" has no readable key expression: build it with qxdbf index create");
  }
}

void BuildIndexesAside(const std::string& new_table, const std::vector<std::string>& indexes, qxdbf::FileSwap& swap) {
  if (indexes.empty()) return;
  qxdbf::TQxDBFNTX table;
  table.SetDBFFileName(new_table);
  table.AccessMode().SetAccessMode(qxdbf::kReadWriteExclusive);
  table.SetBufferSize(kReadBuffer);
  table.Open();
  for (const std::string& path : indexes) {
    qxntx::NtxHeader header;
    if (!ReadIndexHeader(path, header))
      throw qxdbf::EQxDBFBadArgument("\"" + path + "\" has no readable key expression");
    const std::string aside = swap.NewFileFor(path);
    qxdbf::DeleteFile(aside);
    // Added to the open table, the index is not opened: the build writes
    // a new file under its name.
    qxntx::TQxNTXIndex& index = qxntx::Indexes(table).Add(aside);
    index.SetDefinitionOf(header);
    ShowProgress(index, path);
    BuildIndex(index, "");
  }
  table.Close();
}

std::vector<std::string> ChangedFiles(const std::string& table, const std::vector<std::string>& indexes) {
  std::vector<std::string> files = {table};
  const std::string stem = std::filesystem::path(table).replace_extension().string();
  for (const char* ext : {".dbt", ".DBT", ".fpt", ".FPT"}) files.push_back(stem + ext);
  files.insert(files.end(), indexes.begin(), indexes.end());
  return files;
}

std::unique_ptr<qxdbf::TableCheck> OpenForChange(const std::string& table, const std::vector<std::string>& indexes) {
  // Held first, so that no other run is changing the files looked at.
  auto check = std::make_unique<qxdbf::TableCheck>(table, qxdbf::kReadWriteExclusive);
  const std::vector<std::string> done = qxdbf::FileSwap::FinishInterrupted(table, ChangedFiles(table, indexes));
  for (const std::string& line : done) std::fprintf(stderr, "%s\n", line.c_str());
  // What a build of an index aside left when it was killed.
  for (const std::string& index : indexes)
    for (const std::string& name : qxntx::RemoveStaleBuildFiles(index + ".new", ""))
      std::fprintf(stderr, "removed \"%s\", left by a build that did not finish\n", name.c_str());
  if (done.empty()) return check;
  // The table file may have been replaced: the one now in place is opened.
  check.reset();
  return std::make_unique<qxdbf::TableCheck>(table, qxdbf::kReadWriteExclusive);
}

}  // namespace qxdbf_cli
