// Small files that must survive a kill or a power cut: written whole to a
// temporary sibling, flushed, renamed over the old one, and the directory
// flushed, so that a reader finds either the old or the new content and
// never a mix. Raise std::system_error carrying the system's reason.
#pragma once

#include <cstdint>
#include <string>

namespace veltrix {

// Replaces the file at `path` with `content`.
void WriteFileDurably(const std::string& path, const std::string& content);
// Removes the file at `path` (nothing when absent).
void RemoveFileDurably(const std::string& path);
// The whole file; false when it does not exist.
bool ReadWholeFile(const std::string& path, std::string& content);
// Flushes what this process wrote into the file at `path` to the disk.
void SyncFile(const std::string& path);

// A file written in place: `path` opened for writing (a descriptor, closed
// with CloseFile), `bytes` written at `offset` and the file's data flushed
// before WriteAtDurably returns. A write cut short leaves the bytes before
// `offset` as they were.
int OpenForWriting(const std::string& path);
// WriteAtDurably without the flush.
void WriteAt(int fd, uint64_t offset, const std::string& bytes, const std::string& path);
void WriteAtDurably(int fd, uint64_t offset, const std::string& bytes, const std::string& path);
void CloseFile(int fd);

}  // namespace veltrix
