// The transfer journal's file: a log of journal texts, each one the whole
// state, of which the last whole entry counts.
//
// Layout:
//   OFFSET  SIZE  DESCRIPTION
//   0       26    "veltrix-monitor-journal 2\n"
//   26      ...   the first entry
// Each later entry starts at the first multiple of kJournalPage at or after
// the end of the entry before it. An entry is one line, then its text:
//   "entrada SEQ LEN CRC\n"   SEQ: one more than the entry before's (the
//                             first is 1); LEN: the text's length in bytes;
//                             CRC: the text's CRC-32 (IEEE), 8 hexadecimal
//                             digits, capitals
//   LEN bytes of text
// After the last entry the file holds zeros (it is created padded) or ends.
//
// Why a log: a save is one write into space the file already holds and one
// data flush, where a whole new file costs a flush, a rename and the
// directory's flush. A save cut short by a kill or a power cut leaves a torn
// last entry whose length or checksum does not check: the entry before it is
// the state, as if the save had never begun. Each entry starts on a page of
// its own, so writing one never rewrites a page holding an earlier entry.
//
// The file itself is created whole (written aside, flushed, renamed into
// place) with its first entry, so the first entry always checks: one that
// does not is damage, and the file is refused. A log grown past kJournalMax
// is created anew with the state as its first entry; so is the log of a
// process that has not written it yet, so that no process appends to what
// another one left (a torn tail, an older format).
#pragma once

#include <cstdint>
#include <string>

#include "dbf/platform_file.h"

namespace veltrix {

inline constexpr uint64_t kJournalPage = 4096;
// The size a new log is padded to with zeros, and the size past which it is
// created anew.
inline constexpr uint64_t kJournalPadded = 128 * 1024;
inline constexpr uint64_t kJournalMax = 4 * 1024 * 1024;

// The text of the last whole entry of log `content`. False when `content`
// is not a log (another format); raises std::runtime_error when it is one
// whose first entry is damaged.
bool LastJournalEntry(const std::string& content, std::string& text);

class JournalLog {
 public:
  explicit JournalLog(std::string path) : path_(std::move(path)) {}
  ~JournalLog();
  JournalLog(const JournalLog&) = delete;
  JournalLog& operator=(const JournalLog&) = delete;

  // Makes `text` the log's last entry, on disk when this returns. Raises
  // EQxDBFIoError with the system's reason; the entry before then still
  // counts, and the next write creates the log anew.
  void Write(const std::string& text);
  // Removes the file (nothing when absent).
  void Remove();

 private:
  void Create(const std::string& text);
  void Close();

  std::string path_;
  qxdbf::PlatformFile file_;  // open on the log this process created, else closed
  uint64_t next_offset_ = 0; // where the next entry goes
  uint64_t next_seq_ = 0;    // the next entry's sequence number
};

}  // namespace veltrix
