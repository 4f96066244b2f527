// Sorted runs of (record number, key) items in temporary files, and the
// merge of several runs into one ordered stream. Shared by the
// file-backed sorters and the bottom-up build from sorted blocks.
//
// Run item:
//   OFFSET  SIZE      DESCRIPTION
//   0       4         record number, little-endian
//   4       key size  key bytes
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dbf/platform_file.h"
#include "ntx/ntx_sort_order.h"

namespace qxntx {

// The run item's fields (see the top of this file).
constexpr int kRunItemRecNo = 0;
constexpr int kRunItemKey = 4;
// Bytes of a run item of `key_size`.
constexpr int RunItemSize(int key_size) { return kRunItemKey + key_size; }

// A new temporary file (dbf/temp_file.h names it in `directory`, after the
// index `owner` it is written for when one is given), open for reading and
// writing, removed from the disk when the object goes away, whatever way
// the build ends but a kill; the next build of the owner removes what a
// killed one left (RemoveStaleTempFiles).
class TQxTempFile {
 public:
  // Raises EQxDBFIoError naming the directory when no file can be made.
  explicit TQxTempFile(const std::string& directory, const std::string& owner = std::string());
  ~TQxTempFile();
  TQxTempFile(const TQxTempFile&) = delete;
  TQxTempFile& operator=(const TQxTempFile&) = delete;

  qxdbf::PlatformFile& File() { return file_; }
  const std::string& Name() const { return name_; }
  // Closes the file and leaves it on the disk (it has been renamed into
  // place); the object no longer removes anything.
  void Keep();
  // Cuts the file to nothing.
  void Empty();
  // Closes the handle (another object opens the file by its name); the
  // file is still removed with this object.
  void CloseHandle() { file_.Close(); }

 private:
  qxdbf::PlatformFile file_;
  std::string name_;
};

// Appends run items to a file through a buffer of `buffer_size` bytes.
class TQxRunWriter {
 public:
  TQxRunWriter(qxdbf::PlatformFile& file, const std::string& name, int key_size, int32_t buffer_size);
  // Writes from `offset` on.
  void Start(int64_t offset);
  void Put(uint32_t recno, const uint8_t* key);
  // Writes what is buffered; answers the offset after the last item.
  int64_t Finish();
  int64_t Written() const { return items_; }

 private:
  void Flush();

  qxdbf::PlatformFile& file_;
  const std::string& name_;
  int item_size_;
  std::vector<uint8_t> buffer_;
  size_t used_ = 0;
  int64_t offset_ = 0;
  int64_t items_ = 0;
};

// Reads `count` run items from `offset` of a file, a buffer at a time.
class TQxRunReader {
 public:
  TQxRunReader(qxdbf::PlatformFile& file, const std::string& name, int key_size, int32_t buffer_size,
               int64_t offset, int64_t count);
  // Moves to the next item (the first at the first call); false past the end.
  bool Next();
  uint32_t RecNo() const;
  const uint8_t* Key() const { return current_ + kRunItemKey; }

 private:
  void Fill();

  qxdbf::PlatformFile& file_;
  const std::string& name_;
  int item_size_;
  std::vector<uint8_t> buffer_;
  size_t used_ = 0, pos_ = 0;
  int64_t offset_, left_;
  const uint8_t* current_ = nullptr;
};

// The items of several sorted runs in order; with `unique`, an item whose
// key equals the one answered before it is skipped (runs hold earlier
// records first, so the lowest record number of a key stays).
class TQxRunMerger {
 public:
  TQxRunMerger(std::vector<TQxRunReader*> runs, const TQxSortOrder& order, bool unique);
  // Moves to the next item; false past the last.
  bool Next();
  uint32_t RecNo() const { return runs_[current_]->RecNo(); }
  const uint8_t* Key() const { return runs_[current_]->Key(); }

 private:
  bool Advance();

  std::vector<TQxRunReader*> runs_;
  std::vector<bool> live_;
  const TQxSortOrder& order_;
  bool unique_;
  bool started_ = false;
  size_t current_ = 0;
  std::vector<uint8_t> last_key_;
  bool have_last_ = false;
};

}  // namespace qxntx
