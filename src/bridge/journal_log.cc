#include "bridge/journal_log.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <stdexcept>

#include "bridge/durable_file.h"
#include "bridge/kill_point.h"

namespace veltrix {

namespace {

constexpr std::string_view kLogHeader = "veltrix-monitor-journal 2\n";
constexpr std::string_view kEntryWord = "entrada ";
// The longest entry line: the word, three numbers and the blanks.
constexpr size_t kMaxEntryLine = 80;

uint32_t Crc32(std::string_view bytes) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char b : bytes) crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

uint64_t PageAfter(uint64_t end) { return (end + kJournalPage - 1) / kJournalPage * kJournalPage; }

std::string EntryOf(uint64_t seq, const std::string& text) {
  char line[kMaxEntryLine];
  std::snprintf(line, sizeof line, "entrada %llu %zu %08X\n", static_cast<unsigned long long>(seq), text.size(),
                static_cast<unsigned>(Crc32(text)));
  // Built by appending: GCC at -O3 warns (-Wrestrict, wrongly) about a
  // string put before another in one expression.
  std::string entry(line);
  entry += text;
  return entry;
}

bool ReadNumber(std::string_view& rest, uint64_t& value, int base, char end) {
  const auto [p, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value, base);
  if (error != std::errc() || p == rest.data() || p == rest.data() + rest.size() || *p != end) return false;
  rest.remove_prefix(static_cast<size_t>(p - rest.data()) + 1);
  return true;
}

// The entry at `offset`: its sequence number, its text and where it ends;
// false when there is no whole entry there.
bool EntryAt(std::string_view content, uint64_t offset, uint64_t& seq, std::string_view& text, uint64_t& end) {
  if (offset >= content.size()) return false;
  const std::string_view window = content.substr(offset, kMaxEntryLine);
  std::string_view rest = window;
  if (rest.substr(0, kEntryWord.size()) != kEntryWord) return false;
  rest.remove_prefix(kEntryWord.size());
  uint64_t length = 0;
  uint64_t crc = 0;
  if (!ReadNumber(rest, seq, 10, ' ') || !ReadNumber(rest, length, 10, ' ') || !ReadNumber(rest, crc, 16, '\n'))
    return false;
  const uint64_t start = offset + (window.size() - rest.size());
  if (start > content.size() || length > content.size() - start) return false;
  text = content.substr(start, length);
  end = start + length;
  return Crc32(text) == crc;
}

}  // namespace

bool LastJournalEntry(const std::string& content, std::string& text) {
  if (content.compare(0, kLogHeader.size(), kLogHeader) != 0) return false;
  uint64_t offset = kLogHeader.size();
  uint64_t seq = 0;
  std::string_view entry;
  uint64_t end = 0;
  if (!EntryAt(content, offset, seq, entry, end) || seq != 1)
    throw std::runtime_error("diário danificado: a primeira entrada não confere");
  std::string_view last = entry;
  for (uint64_t expected = 2;; ++expected) {
    offset = PageAfter(end);
    // A torn entry, the zeros after the last one, or the file's end.
    if (!EntryAt(content, offset, seq, entry, end) || seq != expected) break;
    last = entry;
  }
  text = std::string(last);
  return true;
}

JournalLog::~JournalLog() { Close(); }

void JournalLog::Close() {
  file_.Close();
}

void JournalLog::Write(const std::string& text) {
  const std::string entry = EntryOf(next_seq_, text);
  if (!file_.IsOpen() || next_offset_ + entry.size() > kJournalMax) {
    Create(text);
    return;
  }
  try {
    // In two writes, so that the crash tests can stop the process between
    // them, with half the entry in the file.
    const size_t half = entry.size() / 2;
    WriteAt(file_, next_offset_, entry.substr(0, half), path_);
    KillPoint("diario-meio");
    WriteAtDurably(file_, next_offset_ + half, entry.substr(half), path_);
  } catch (...) {
    // Whatever reached the file after the last whole entry, the next write
    // starts a fresh file rather than append after it.
    Close();
    throw;
  }
  next_offset_ = PageAfter(next_offset_ + entry.size());
  next_seq_ += 1;
}

void JournalLog::Create(const std::string& text) {
  Close();
  std::string content(kLogHeader);
  content += EntryOf(1, text);
  const uint64_t next = PageAfter(content.size());
  // The padding is space the next entries are written into without the
  // file growing: a flush of their data is then all a save needs.
  content.resize(std::max<uint64_t>(content.size(), kJournalPadded), '\0');
  WriteFileDurably(path_, content);
  OpenForWriting(file_, path_);
  next_offset_ = next;
  next_seq_ = 2;
}

void JournalLog::Remove() {
  Close();
  RemoveFileDurably(path_);
}

}  // namespace veltrix
