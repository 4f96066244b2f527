#include "dbf/file_swap.h"

#include <fstream>
#include <sstream>

#include "dbf/errors.h"
#include "dbf/kill_point.h"
#include "dbf/platform_file.h"

namespace qxdbf {

namespace {

constexpr const char* kNewSuffix = ".new";

std::vector<std::pair<std::string, std::string>> ReadJournal(const std::string& name) {
  std::vector<std::pair<std::string, std::string>> files;
  std::ifstream in(name, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) throw EQxDBFCorruptFile("the journal \"" + name + "\" holds a line without a tab");
    files.emplace_back(line.substr(0, tab), line.substr(tab + 1));
  }
  return files;
}

void Replace(const std::string& from, const std::string& to) {
  CopyFileMode(to, from);
  if (!ReplaceFile(from, to))
    throw EQxDBFIoError("can not rename \"" + from + "\" to \"" + to + "\"");
}

}  // namespace

std::string FileSwap::NewFileFor(const std::string& target) {
  const std::string name = target + kNewSuffix;
  files_.emplace_back(name, target);
  return name;
}

void FileSwap::Commit() {
  const std::string journal = JournalName(table_);
  const std::string written = journal + kNewSuffix;
  std::string text;
  for (const auto& [from, to] : files_) text += from + "\t" + to + "\n";
  PlatformFile file;
  const int32_t size = static_cast<int32_t>(text.size());
  if (!file.Create(written) || file.Write(text.data(), size) != size) {
    const std::string reason = file.LastErrorText();
    file.Close();
    DeleteFile(written);
    throw EQxDBFIoError("can not write the journal \"" + written + "\": " + reason);
  }
  file.Close();
  if (!RenameFile(written, journal)) {
    DeleteFile(written);
    throw EQxDBFIoError("can not put the journal \"" + journal + "\" in place");
  }
  decided_ = true;
  KillPoint("swap.decided");
  for (const auto& [from, to] : files_) {
    Replace(from, to);
    KillPoint("swap.renamed");
  }
  DeleteFile(journal);
  files_.clear();
}

void FileSwap::Abandon() noexcept {
  if (decided_) return;
  for (const auto& entry : files_) DeleteFile(entry.first);
  files_.clear();
}

std::vector<std::string> FileSwap::FinishInterrupted(const std::string& table, const std::vector<std::string>& targets) {
  std::vector<std::string> done;
  const std::string journal = JournalName(table);
  DeleteFile(journal + kNewSuffix);
  if (FileExists(journal)) {
    for (const auto& [from, to] : ReadJournal(journal)) {
      if (!FileExists(from)) continue;
      Replace(from, to);
      done.push_back("finished an interrupted change: \"" + from + "\" renamed to \"" + to + "\"");
    }
    DeleteFile(journal);
  }
  for (const std::string& target : targets) {
    const std::string name = target + kNewSuffix;
    if (FileExists(name) && DeleteFile(name)) done.push_back("removed \"" + name + "\", left by a change given up");
  }
  return done;
}

}  // namespace qxdbf
