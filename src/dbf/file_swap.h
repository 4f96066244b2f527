// FileSwap: several finished files put in place of the ones they replace
// (a table, its memo file, its indexes) so that a kill at any instant
// leaves either all the old files or all the new ones, once the next
// maintenance run has looked.
//
// Each new file is written whole under its target's name plus ".new". Then
// the journal, "<table>.swap", one line per file:
//
//   <new file name> TAB <target name> LF
//
// is written whole under a temporary name and renamed into place: from
// that instant the change is decided. Each new file is renamed over its
// target, the table last, then the journal is removed. The caller holds
// the table open exclusively throughout, and calls FinishInterrupted only
// while it holds it: so two runs never work on one change.
//
//   new files written --> journal in place --> renames --> journal removed
//
// FinishInterrupted, which every maintenance run calls first: a journal in
// place means the change was decided, so every new file it lists that is
// still there is renamed over its target (the ones missing were renamed
// before the kill) and the journal removed; without a journal, ".new"
// files of the targets given are the remains of a change that was never
// decided, and are removed. Between a kill and that run, other programs
// may meet a table whose memo or indexes are already new: `qxdbf check`
// names the journal.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace qxdbf {

class FileSwap {
 public:
  explicit FileSwap(const std::string& table) : table_(table) {}

  // The name the new content of `target` is to be written under
  // (target + ".new"); the file is to be in place when Commit runs.
  std::string NewFileFor(const std::string& target);
  // Journal, renames, journal removed. Raises EQxDBFIoError when the
  // journal cannot be written (nothing has changed then) or a rename
  // fails (the journal stays for FinishInterrupted).
  void Commit();
  // Removes the ".new" files of a change given up before Commit put its
  // journal in place; nothing after (FinishInterrupted completes it).
  void Abandon() noexcept;

  static std::string JournalName(const std::string& table) { return table + ".swap"; }
  // See the top of this file. `targets` are the files whose leftover ".new"
  // files go when there is no journal. Answers one line per file renamed
  // or removed. Raises EQxDBFIoError when a rename fails.
  static std::vector<std::string> FinishInterrupted(const std::string& table, const std::vector<std::string>& targets);

 private:
  std::string table_;
  std::vector<std::pair<std::string, std::string>> files_;  // new file, target
  bool decided_ = false;  // the journal is in place
};

}  // namespace qxdbf
