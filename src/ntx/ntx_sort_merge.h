// The file-backed sorters: items are gathered in an inner sorter of the
// configured class; each time it is full it is sorted and written to the
// temporary file as a run. Sort merges `fan_in` runs at a time into a
// second temporary file beside the first, the two taking turns, until at
// most `fan_in` runs remain; iteration merges those on the fly. A last
// run left alone in a pass is copied over as it is. When every item fits
// one inner sorter nothing is written at all.
//
// Memory: one inner sorter of a run's items plus (fan_in + 1) buffers of
// BufferSize bytes, whatever the number of items.
#pragma once

#include <memory>
#include <vector>

#include "ntx/ntx_run_file.h"
#include "ntx/ntx_sorter.h"

namespace qxntx {

class TQxMergeSorter : public TQxSorterAbstract {
 public:
  // Raises EQxDBFBadArgument without a temporary file in the settings.
  explicit TQxMergeSorter(const TQxSorterSettings& settings, int fan_in = 2);
  ~TQxMergeSorter() override;
  bool Add(uint32_t sort_number, uint32_t recno, const uint8_t* key) override;
  void Sort() override;
  void Clear() override;
  bool FirstSortItem() override;
  bool NextSortItem() override;
  uint32_t CurrentRecNo() const override;
  const uint8_t* CurrentKey() const override;

  // Items a run holds (from the settings).
  int64_t RunLength() const { return run_length_; }
  // Runs written so far (0 while everything fits the inner sorter).
  size_t RunCount() const { return runs_.size(); }

 private:
  struct Run {
    int64_t offset;
    int64_t count;
  };
  struct Store {
    qxdbf::PlatformFile* file;
    const std::string* name;
  };
  void WriteRun();
  // One pass: groups of fan_in runs from `from` into `to`.
  void MergePass(Store from, Store to);
  void OpenMerger();

  int fan_in_;
  int32_t buffer_size_;
  int64_t run_length_;
  std::unique_ptr<TQxSorterAbstract> inner_;
  qxdbf::PlatformFile file_;  // the caller's temporary file
  std::string file_name_;
  std::unique_ptr<TQxTempFile> other_;  // the second file of the passes
  Store current_{};                     // the file the runs are in now
  std::vector<Run> runs_;
  bool in_memory_ = false;
  std::vector<std::unique_ptr<TQxRunReader>> readers_;
  std::unique_ptr<TQxRunMerger> merger_;
};

class TQx4PathMergeSorter : public TQxMergeSorter {
 public:
  explicit TQx4PathMergeSorter(const TQxSorterSettings& settings, int fan_in = 4) : TQxMergeSorter(settings, fan_in) {}
};

class TQx8PathMergeSorter : public TQx4PathMergeSorter {
 public:
  explicit TQx8PathMergeSorter(const TQxSorterSettings& settings) : TQx4PathMergeSorter(settings, 8) {}
};

// Items in a run of the file-backed sorters under `outer`.
int64_t RunLengthOf(const TQxOuterSorterProperties& outer, int key_size);

}  // namespace qxntx
