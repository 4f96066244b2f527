// TQxNTXIndex: building the index from all records of its table.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "dbf/coding.h"
#include "dbf/errors.h"
#include "dbf/temp_file.h"
#include "ntx/ntx_build.h"
#include "ntx/ntx_index.h"
#include "ntx/ntx_run_file.h"
#include "ntx/ntx_sorter.h"
#include "ntx/ntx_sorter_factory.h"
#include "ntx/ntx_sorters.h"

namespace qxntx {

using qxdbf::EQxDBFError;

namespace {

// One block of the compact build: items gathered unsorted, sorted when the
// block is full, and written to a temporary file of their own.
class SortedBlock {
 public:
  SortedBlock(const NtxBuild& build, int64_t capacity)
      : order_(build.Order()), unique_(build.Unique()), key_size_(build.KeySize()), capacity_(capacity) {
    items_.resize(static_cast<size_t>(capacity_ * RunItemSize(key_size_)));
    index_.reserve(static_cast<size_t>(capacity_));
  }
  bool Full() const { return static_cast<int64_t>(index_.size()) >= capacity_; }
  bool Empty() const { return index_.empty(); }
  void Add(uint32_t recno, const uint8_t* key) {
    uint8_t* item = Item(static_cast<int32_t>(index_.size()));
    qxdbf::EncodeLE32(item, recno);
    std::memcpy(item + kRunItemKey, key, static_cast<size_t>(key_size_));
    index_.push_back(static_cast<int32_t>(index_.size()));
  }
  // Sorts the block into a new file in `directory`; answers the file and
  // its item count.
  std::unique_ptr<TQxTempFile> Flush(const std::string& directory, const std::string& owner, int32_t buffer_size,
                                     int64_t& count) {
    std::sort(index_.begin(), index_.end(), [&](int32_t a, int32_t b) {
      return order_.Compare(Item(a) + kRunItemKey, RecNoOf(Item(a)), Item(b) + kRunItemKey, RecNoOf(Item(b))) < 0;
    });
    auto file = std::make_unique<TQxTempFile>(directory, owner);
    TQxRunWriter writer(file->File(), file->Name(), key_size_, buffer_size);
    writer.Start(0);
    const uint8_t* last = nullptr;
    for (int32_t i : index_) {
      const uint8_t* item = Item(i);
      // Sorted by record number within a key: the first of a key stays.
      if (unique_ && last != nullptr && order_.CompareKeys(last + kRunItemKey, item + kRunItemKey) == 0) continue;
      writer.Put(RecNoOf(item), item + kRunItemKey);
      last = item;
    }
    writer.Finish();
    count = writer.Written();
    index_.clear();
    return file;
  }

 private:
  uint8_t* Item(int32_t i) { return items_.data() + static_cast<size_t>(i) * static_cast<size_t>(RunItemSize(key_size_)); }
  static uint32_t RecNoOf(const uint8_t* item) { return qxdbf::DecodeLE32(item + kRunItemRecNo); }

  const TQxSortOrder& order_;
  bool unique_;
  int key_size_;
  int64_t capacity_;
  std::vector<uint8_t> items_;
  std::vector<int32_t> index_;
};

struct Run {
  std::unique_ptr<TQxTempFile> file;
  int64_t count = 0;
};

// Runs read through buffers of this many bytes while they are merged.
constexpr int32_t kRunBuffer = 1 << 16;

}  // namespace

void TQxNTXIndex::CreateIndex(bool activate, int32_t batch_bytes) {
  NtxBuild build(*this, "TQxNTXIndex.CreateIndex");
  // The tree grows in an index object of its own on the output file.
  TQxNTXIndex growing(table_, owner_);
  growing.SetNTXFileName(build.EmptyOutputForInserts());
  growing.SetKeyTranslate(key_translate_);
  growing.collation_ = collation_;
  growing.OnCompareKeys = OnCompareKeys;
  growing.limit_pages_ = limit_pages_;
  growing.Open();
  // The records read have passed the FOR condition already; AddKey would
  // test it on the table's current record instead. The header keeps it.
  growing.SetForExpresion("");
  growing.BeginBatch();
  // Each batch sorted, so that its inserts come in key order and find
  // their pages in the cache.
  TQxSorterSettings settings =
      build.SorterSettings(std::max<int64_t>(1, static_cast<int64_t>(batch_bytes) / (kSortItemKey + build.KeySize())));
  TQxRedBlackTreeSorter sorter(settings);
  const int64_t total = table_.RecordCount();
  std::string key;
  const auto insert_batch = [&] {
    sorter.Sort();
    for (bool end = sorter.FirstSortItem(); !end; end = sorter.NextSortItem()) {
      build.CallerKey(sorter.CurrentKey(), key);
      growing.AddKey(key, static_cast<int32_t>(sorter.CurrentRecNo()));
      build.CountEntry(total);
    }
    sorter.Clear();
  };
  build.ReadKeys([&](uint32_t sort_number, uint32_t recno, const uint8_t* key) {
    sorter.Add(sort_number, recno, key);
    if (sorter.Full()) insert_batch();
  });
  insert_batch();
  growing.EndBatch();
  growing.Close();
  build.Install(activate);
}

void TQxNTXIndex::Reindex(bool activate) { CreateIndex(activate, 65536); }

void TQxNTXIndex::SetCreateNow(bool value) {
  if (value) CreateIndex(true, 65536);
}

int32_t TQxNTXIndex::LargestCompactBlock(int key_size) {
  // The inverse of the block layout below: 65534 slots (an even count).
  const int64_t slot = key_size + 4;
  return static_cast<int32_t>(65534 * (slot + 2) + slot + 4);
}

void TQxNTXIndex::CreateCompactIndex(int32_t block_buffer_size, bool activate, bool beside) {
  NtxBuild build(*this, "TQxNTXIndex.CreateCompactIndex");
  const int64_t slot = build.KeySize() + 4;
  int64_t per_block = (static_cast<int64_t>(block_buffer_size) - slot - 4) / (slot + 2);
  per_block = per_block / 2 * 2;
  if (per_block > 65535) throw EQxDBFError("TQxNTXIndex.CreateCompactIndex: BlockBufferSize too large!");
  per_block = std::max<int64_t>(per_block, 2);
  const std::string directory = beside ? build.IndexDirectory() : std::string(qxdbf::kSystemTempPath);

  std::vector<Run> runs;
  {
    SortedBlock block(build, per_block);
    const auto flush = [&] {
      Run run;
      run.file = block.Flush(directory, ntx_file_name_, kRunBuffer, run.count);
      runs.push_back(std::move(run));
    };
    build.ReadKeys([&](uint32_t, uint32_t recno, const uint8_t* key) {
      if (block.Full()) flush();
      block.Add(recno, key);
    });
    if (!block.Empty()) flush();
  }
  int64_t entries = 0;
  for (const Run& run : runs) entries += run.count;
  build.Writer(entries);
  // Runs are merged two at a time, oldest first, each result joining the
  // end of the list; the last merge writes the index itself.
  for (size_t i = 0; i < runs.size(); i += 2) {
    const bool last = runs.size() - i < 3;
    std::vector<std::unique_ptr<TQxRunReader>> readers;
    std::vector<TQxRunReader*> raw;
    for (size_t k = i; k < std::min(i + 2, runs.size()); ++k) {
      readers.push_back(std::make_unique<TQxRunReader>(runs[k].file->File(), runs[k].file->Name(), build.KeySize(),
                                                       kRunBuffer, 0, runs[k].count));
      raw.push_back(readers.back().get());
    }
    TQxRunMerger merger(raw, build.Order(), build.Unique());
    if (last) {
      while (merger.Next()) build.Add(merger.RecNo(), merger.Key());
    } else {
      Run merged;
      merged.file = std::make_unique<TQxTempFile>(directory, ntx_file_name_);
      TQxRunWriter writer(merged.file->File(), merged.file->Name(), build.KeySize(), kRunBuffer);
      writer.Start(0);
      while (merger.Next()) writer.Put(merger.RecNo(), merger.Key());
      writer.Finish();
      merged.count = writer.Written();
      runs.push_back(std::move(merged));
    }
    readers.clear();
    for (size_t k = i; k < std::min(i + 2, runs.size()); ++k) runs[k].file.reset();
  }
  build.Install(activate);
}

void TQxNTXIndex::CreateIndexUsingSorter(TQxSorterClass sorter_class, bool activate) {
  NtxBuild build(*this, "TQxNTXIndex.CreateIndexUsingSorter");
  TQxSorterSettings settings = build.SorterSettings(std::max<int64_t>(table_.RecordCount(), 1));
  std::unique_ptr<TQxTempFile> run_file;
  if (IsFileBacked(sorter_class)) {
    const std::string& dir = outer_sorter_.TmpPath;
    run_file = std::make_unique<TQxTempFile>(dir.empty() ? std::string(qxdbf::kSystemTempPath) : dir, ntx_file_name_);
    settings.temp_file = run_file->Name();
  }
  std::unique_ptr<TQxSorterAbstract> sorter = MakeSorter(sorter_class, settings);
  if (!sorter) throw EQxDBFError("TQxNTXIndex.CreateIndexUsingSorter: Sorter object is null!");
  build.ReadKeys([&](uint32_t sort_number, uint32_t recno, const uint8_t* key) {
    // A table that grew since its count was taken: the in-memory sorters
    // take the extra records too.
    sorter->Add(sort_number, recno, key);
  });
  sorter->Sort();
  build.Writer(sorter->Count());
  for (bool end = sorter->FirstSortItem(); !end; end = sorter->NextSortItem())
    build.Add(sorter->CurrentRecNo(), sorter->CurrentKey());
  sorter.reset();
  run_file.reset();
  build.Install(activate);
}

}  // namespace qxntx
