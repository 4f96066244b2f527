/*
 * Gathers items in an inner in-memory sorter and, each time it fills, sorts it and appends its
 * items to the temporary file as a run, recorded by offset and item count. Runs lie back to back
 * in whichever file `current_` names. Sort flushes the last partial run, then merges groups of
 * `fan_in_` runs into the other file, alternating between the two, until at most `fan_in_` runs
 * remain. Iteration then merges those through one TQxRunMerger. If no run was ever written, Sort
 * and the cursor calls go straight to the inner sorter.
 */
#include "ntx/ntx_sort_merge.h"

#include <algorithm>

#include "dbf/errors.h"
#include "ntx/ntx_sorters.h"

namespace qxntx {

namespace {

// Bytes of each I/O buffer not counted for items when a run's length is
// given in buffers' worth: part of the rule these settings came with, kept
// so that a setting makes runs of the length it always made.
constexpr int kBufferReserve = 8;

}  // namespace

// Items per run. A positive setting is the count itself, zero means one buffer's worth, and a
// negative one means that many buffers' worth. For example, with BufferSize 4104 and a run item of
// 16 bytes, one buffer holds (4104 - 8) / 16 = 256 items, so a setting of -4 gives 1024.
int64_t RunLengthOf(const TQxOuterSorterProperties& outer, int key_size) {
  const int64_t per_buffer =
      std::max<int64_t>(1, (static_cast<int64_t>(outer.BufferSize) - kBufferReserve) / RunItemSize(key_size));
  if (outer.SortItemPerInnerSorter > 0) return outer.SortItemPerInnerSorter;
  if (outer.SortItemPerInnerSorter == 0) return per_buffer;
  return per_buffer * -static_cast<int64_t>(outer.SortItemPerInnerSorter);
}

// The buffer is raised so that it holds its reserve plus one item. The run length is capped by the
// expected capacity, with a minimum of 1, so the inner sorter is never sized beyond the items that
// will arrive.
TQxMergeSorter::TQxMergeSorter(const TQxSorterSettings& settings, int fan_in)
    : TQxSorterAbstract(settings), fan_in_(fan_in) {
  if (settings_.temp_file.empty())
    throw qxdbf::EQxDBFBadArgument("TQxMergeSorter.Create: a file-backed sorter needs a temporary file");
  // A buffer holds at least one run item besides its reserve.
  buffer_size_ = std::max<int32_t>(settings_.outer.BufferSize, kBufferReserve + RunItemSize(settings_.key_size));
  run_length_ = std::max<int64_t>(1, std::min<int64_t>(RunLengthOf(settings_.outer, settings_.key_size),
                                                       std::max<int64_t>(settings_.capacity, 1)));
  TQxSorterSettings inner = settings_;
  inner.capacity = run_length_;
  TQxSorterClass inner_class = settings_.outer.InnerSorterClass;
  // The inner sorter must keep its run in memory, so a file-backed class is replaced by the AVL
  // tree sorter.
  if (IsFileBacked(inner_class)) inner_class = TQxSorterClass::AVLTree;
  inner_ = MakeInnerSorter(inner_class, inner);
  file_name_ = settings_.temp_file;
  if (!file_.Open(file_name_, qxdbf::kFileAccessReadWrite, false))
    throw qxdbf::EQxDBFIoError("TQxNTXIndex: can not open temporary file \"" + file_name_ +
                               "\": " + file_.LastErrorText());
  // Runs always start out in the caller's file. Sort may move them to the second file.
  current_ = {&file_, &file_name_};
}

TQxMergeSorter::~TQxMergeSorter() = default;

// As soon as the inner sorter reports Full, its items are flushed as a run. The inner sorter
// therefore never holds more than `run_length_` items.
bool TQxMergeSorter::Add(uint32_t sort_number, uint32_t recno, const uint8_t* key) {
  inner_->Add(sort_number, recno, key);
  ++count_;
  if (inner_->Full()) WriteRun();
  return true;
}

// A new run starts where the previous one ends: its offset plus its count times the item size. For
// example, a run at 0 with 100 items of 16 bytes puts the next one at 1600. The count stored is
// what the writer wrote. The inner sorter is emptied afterwards for the next run.
void TQxMergeSorter::WriteRun() {
  inner_->Sort();
  const int64_t offset = runs_.empty() ? 0 : runs_.back().offset + runs_.back().count * RunItemSize(settings_.key_size);
  TQxRunWriter writer(*current_.file, *current_.name, settings_.key_size, buffer_size_);
  writer.Start(offset);
  for (bool end = inner_->FirstSortItem(); !end; end = inner_->NextSortItem())
    writer.Put(inner_->CurrentRecNo(), inner_->CurrentKey());
  writer.Finish();
  runs_.push_back({offset, writer.Written()});
  inner_->Clear();
}

// Runs are taken in file order, in groups of `fan_in_`, and the last group may be smaller. For
// example, 5 runs with a fan-in of 2 become groups of 2, 2 and 1, giving 3 runs. The output runs
// are written back to back from offset 0 of `to`.
void TQxMergeSorter::MergePass(Store from, Store to) {
  std::vector<Run> merged;
  TQxRunWriter writer(*to.file, *to.name, settings_.key_size, buffer_size_);
  int64_t offset = 0;
  for (size_t i = 0; i < runs_.size();) {
    const size_t group = std::min<size_t>(static_cast<size_t>(fan_in_), runs_.size() - i);
    std::vector<std::unique_ptr<TQxRunReader>> readers;
    std::vector<TQxRunReader*> raw;
    for (size_t k = 0; k < group; ++k) {
      readers.push_back(std::make_unique<TQxRunReader>(*from.file, *from.name, settings_.key_size, buffer_size_,
                                                       runs_[i + k].offset, runs_[i + k].count));
      raw.push_back(readers.back().get());
    }
    // A single run is copied as it is: the merge of one.
    TQxRunMerger merger(raw, settings_.order, settings_.unique && group > 1);
    writer.Start(offset);
    while (merger.Next()) writer.Put(merger.RecNo(), merger.Key());
    offset = writer.Finish();
    // Finish returns the end offset, so the run's start is that end minus its written items times
    // the item size.
    merged.push_back({offset - writer.Written() * RunItemSize(settings_.key_size), writer.Written()});
    i += group;
  }
  runs_ = std::move(merged);
}

// Any earlier iteration's readers and merger are dropped first, because they read the file a pass
// may rewrite.
void TQxMergeSorter::Sort() {
  readers_.clear();
  merger_.reset();
  in_memory_ = runs_.empty();
  if (in_memory_) {
    inner_->Sort();
    return;
  }
  if (inner_->Count() > 0) WriteRun();
  // Each pass divides the run count by `fan_in_`, rounding up. For example, 9 runs with a fan-in
  // of 2 go to 5, then 3, then 2, which takes three passes and leaves the runs in the second file.
  while (runs_.size() > static_cast<size_t>(fan_in_)) {
    if (!other_) {
      // The second file is created only when a pass is needed. It goes in the first file's
      // directory (the text up to the last '/'), or in "." when the name has no '/'.
      const std::string dir = file_name_.substr(0, file_name_.find_last_of('/') + 1);
      other_ = std::make_unique<TQxTempFile>(dir.empty() ? std::string(".") : dir, settings_.temp_owner);
    }
    const Store from = current_;
    const Store to = current_.file == &file_ ? Store{&other_->File(), &other_->Name()} : Store{&file_, &file_name_};
    MergePass(from, to);
    // The runs left the old file: give its space back at once.
    if (from.file->Seek(0, qxdbf::kSeekFromBeginning) != 0 || !from.file->Truncate())
      throw qxdbf::EQxDBFIoError("TQxNTXIndex: can not empty temporary file \"" + *from.name +
                                 "\": " + from.file->LastErrorText());
    current_ = to;
  }
}

// Opens one reader per remaining run over the current file; after Sort there are at most `fan_in_`
// of them. Calling it again restarts iteration from the runs' beginnings.
void TQxMergeSorter::OpenMerger() {
  readers_.clear();
  std::vector<TQxRunReader*> raw;
  for (const Run& run : runs_) {
    readers_.push_back(std::make_unique<TQxRunReader>(*current_.file, *current_.name, settings_.key_size,
                                                      buffer_size_, run.offset, run.count));
    raw.push_back(readers_.back().get());
  }
  merger_ = std::make_unique<TQxRunMerger>(raw, settings_.order, settings_.unique);
}

// Both files are emptied rather than closed. The runs go back to the caller's file, and the second
// file, if one was made, is kept for reuse.
void TQxMergeSorter::Clear() {
  readers_.clear();
  merger_.reset();
  inner_->Clear();
  runs_.clear();
  count_ = 0;
  current_ = {&file_, &file_name_};
  if (file_.Seek(0, qxdbf::kSeekFromBeginning) != 0 || !file_.Truncate())
    throw qxdbf::EQxDBFIoError("TQxNTXIndex: can not empty temporary file \"" + file_name_ +
                               "\": " + file_.LastErrorText());
  if (other_) other_->Empty();
}

// Like the other sorters, this returns true when there is no item. `merger_->Next()` reports the
// opposite, so it is negated.
bool TQxMergeSorter::FirstSortItem() {
  if (in_memory_) return inner_->FirstSortItem();
  OpenMerger();
  return !merger_->Next();
}

bool TQxMergeSorter::NextSortItem() {
  if (in_memory_) return inner_->NextSortItem();
  return !merger_->Next();
}

uint32_t TQxMergeSorter::CurrentRecNo() const {
  return in_memory_ ? inner_->CurrentRecNo() : merger_->RecNo();
}

const uint8_t* TQxMergeSorter::CurrentKey() const { return in_memory_ ? inner_->CurrentKey() : merger_->Key(); }

}  // namespace qxntx
