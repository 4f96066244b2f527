/*
 * Carries out the journaled replacement of a table's files. NewFileFor collects pairs of new file
 * and target; Commit writes the journal, renames each pair and removes the journal. Abandon drops
 * the new files of an undecided change, and FinishInterrupted completes or discards a change left
 * by a killed run. The decided_ flag separates Abandon's cleanup from FinishInterrupted's
 * completion.
 */
#include "dbf/file_swap.h"

#include <algorithm>
#include <sstream>

#include "dbf/errors.h"
#include "dbf/kill_point.h"
#include "dbf/platform_file.h"

namespace qxdbf {

namespace {

constexpr const char* kNewSuffix = ".new";

// Reads the whole journal and splits each LF-ended line at its first tab into a new file and its
// target. An unreadable file or a line without a tab raises before any pair is returned.
std::vector<std::pair<std::string, std::string>> ReadJournal(const std::string& name) {
  PlatformFile file;
  std::string text;
  const int32_t size = file.Open(name, kFileAccessRead, false) ? file.GetSize() : -1;
  if (size >= 0) text.resize(static_cast<size_t>(size));
  if (size < 0 || file.Read(text.data(), size) != size)
    throw EQxDBFIoError("can not read the journal \"" + name + "\": " + file.LastErrorText());
  std::vector<std::pair<std::string, std::string>> files;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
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
  // The journal is written under ".swap.new" and only then renamed to ".swap", so the name
  // FinishInterrupted looks for never holds a partial journal.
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
  // From here on Abandon does nothing: the new files must stay for FinishInterrupted.
  decided_ = true;
  KillPoint("swap.decided");
  // The table goes last: until then the old table file, which this run
  // holds exclusively, keeps every other maintenance run out, so none
  // finishes this change beside it.
  std::stable_partition(files_.begin(), files_.end(), [&](const auto& entry) { return entry.second != table_; });
  for (const auto& [from, to] : files_) {
    Replace(from, to);
    KillPoint("swap.renamed");
  }
  // Reached only when every rename succeeded; a throwing Replace leaves the journal in place for
  // the next run.
  DeleteFile(journal);
  files_.clear();
}

void FileSwap::Abandon() noexcept {
  if (decided_) return;
  for (const auto& entry : files_) DeleteFile(entry.first);
  files_.clear();
}

std::vector<std::string> FileSwap::FinishInterrupted(const std::string& table,
                                                     const std::vector<std::string>& targets) {
  std::vector<std::string> done;
  const std::string journal = JournalName(table);
  // A leftover ".swap.new" is a journal that never got its final name, so its change was not
  // decided.
  DeleteFile(journal + kNewSuffix);
  if (FileExists(journal)) {
    for (const auto& [from, to] : ReadJournal(journal)) {
      // A missing new file was already renamed over its target before the kill.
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
