// Small files that must survive a kill or a power cut: written whole to a
// temporary sibling, flushed, renamed over the old one, and the directory
// flushed, so that a reader finds either the old or the new content and
// never a mix. Every system call goes through the platform layer
// (dbf/platform_file.h); failures raise EQxDBFIoError "<call> <file>: <the
// system's reason>".
#pragma once

#include <cstdint>
#include <string>

#include "dbf/platform_file.h"

namespace veltrix {

// Replaces the file at `path` with `content`.
void WriteFileDurably(const std::string& path, const std::string& content);
// Removes the file at `path` (nothing when absent).
void RemoveFileDurably(const std::string& path);
// The whole file; false when it does not exist.
bool ReadWholeFile(const std::string& path, std::string& content);
// Flushes what this process wrote into the file at `path` to the disk.
void SyncFile(const std::string& path);

// A file written in place: `path` opened into `file` for writing (closed
// with file.Close()), `bytes` written at `offset` and the file's data
// flushed before WriteAtDurably returns. A write cut short leaves the bytes
// before `offset` as they were. `path` names the file in errors.
void OpenForWriting(qxdbf::PlatformFile& file, const std::string& path);
// WriteAtDurably without the flush.
void WriteAt(qxdbf::PlatformFile& file, uint64_t offset, const std::string& bytes, const std::string& path);
void WriteAtDurably(qxdbf::PlatformFile& file, uint64_t offset, const std::string& bytes, const std::string& path);

}  // namespace veltrix
