// NtxBuild: what every way of building an NTX index shares.
//
//   NtxBuild(index)   checks the table, compiles the key and FOR
//                     expressions, fixes the key size, builds the header
//   ReadKeys(sink)    every record of the table in file order: its key and
//                     record number, unless its FOR condition is false
//   Writer()          the bottom-up writer on the temporary output file
//   Install()         puts the finished output in place of the index file
//
// The output is a temporary file beside the index file, so that nothing
// but a finished index ever takes the index file's name; the output and
// every other temporary file go away with their objects, whatever way the
// build ends short of a kill, and the next build removes what a killed one
// left. Key and FOR expressions the header cannot hold whole are refused
// before anything is written.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ntx/ntx_compact_index.h"
#include "ntx/ntx_format.h"
#include "ntx/ntx_index.h"
#include "ntx/ntx_run_file.h"
#include "ntx/ntx_sort_order.h"
#include "ntx/ntx_sorter.h"

namespace qxntx {

// Removes the temporary files that builds of `index_file` left when they
// were killed (dbf/temp_file.h names them after the index and their
// writer's process): beside the index, in the system temporary directory
// and in `tmp_path` (a sorter's TmpPath, "" for none). Files of a build
// still running are left alone. Answers the names removed. Every build
// does this first; `index verify` does it too.
std::vector<std::string> RemoveStaleBuildFiles(const std::string& index_file, const std::string& tmp_path);

class NtxBuild {
 public:
  using Sink = std::function<void(uint32_t sort_number, uint32_t recno, const uint8_t* key)>;

  // `operation` names the build in messages ("TQxNTXIndex.CreateIndex").
  // Raises "<operation>: Create index only on active DataSet" for a closed
  // table, "<operation>: Record size too lage" when BufferSize is below one
  // record, and EQxDBFBadArgument when there is no key expression or its
  // key does not fit a page.
  NtxBuild(TQxNTXIndex& index, const std::string& operation);
  ~NtxBuild();
  NtxBuild(const NtxBuild&) = delete;
  NtxBuild& operator=(const NtxBuild&) = delete;

  const NtxHeader& Header() const { return header_; }
  const TQxSortOrder& Order() const { return order_; }
  int KeySize() const { return header_.key_size; }
  bool Unique() const { return header_.unique; }
  // Records in the table file when the build began.
  int64_t RecordCount() const { return record_count_; }
  // The settings of a sorter for this index holding up to `capacity` items.
  TQxSorterSettings SorterSettings(int64_t capacity) const;
  // The directory of the index file ("" for the current one).
  std::string IndexDirectory() const;

  // Calls `sink` for every record whose FOR condition holds, with its key
  // as the sorters compare it (key size bytes). Raises what reading the
  // table or evaluating a key raises.
  void ReadKeys(const Sink& sink);
  // A sorter's key as the file stores it.
  const uint8_t* Stored(const uint8_t* key);

  // The bottom-up writer on the output file, its header written; `entries`
  // is how many Add will bring (for the progress report).
  TQxNTXCompactIndex& Writer(int64_t entries);
  // Adds one entry (a sorter's key) through the writer, reporting progress.
  void Add(uint32_t recno, const uint8_t* key);
  // A sorter's key as the callers see it (what AddKey takes), into `text`
  // (whose room is used again from key to key).
  void CallerKey(const uint8_t* key, std::string& text) const;
  // Reports one more entry put in the tree some other way than Add.
  void CountEntry(int64_t total);
  // The output holding an empty index, its handle closed, for an index
  // object that opens it by name and fills it; answers its name.
  const std::string& EmptyOutputForInserts();
  // Finishes the tree, puts it in place of the index file and opens the
  // index (active when `activate`).
  void Install(bool activate);

 private:
  void CheckTable();
  void PrepareKey();
  void BuildHeader();
  void ConfigureOrder();
  // The key of the active record into key_.
  void EvaluateInto(uint32_t& sort_number);
  // A key that is a character field, or UPPER of one, is copied straight
  // from the record: evaluating the expression is otherwise most of the
  // cost of reading. It is trusted only after it gave the evaluator's own
  // bytes on the first records.
  void DetectDirectKey();
  // False when the field holds a zero byte (the evaluator then decides).
  bool DirectInto(const uint8_t* record, uint8_t* key, uint32_t& sort_number) const;
  // One record's key through the evaluator (checking the direct copy
  // while it is on trial); false when the FOR condition refuses it.
  bool KeyOfRecord(const uint8_t* record, uint32_t recno, uint32_t& sort_number);
  void CopyIntoOpenFile();
  void Progress(TQxCreatePhase phase, int64_t done, int64_t total);

  TQxNTXIndex& index_;
  std::string operation_;
  NtxHeader header_;
  TQxSortOrder order_;
  WeightTable custom_weights_{};
  bool ansi_in_sorter_ = false;  // keys sorted in the callers' code page, stored in OEM
  bool direct_ = false;          // keys copied from the record (see DetectDirectKey)
  int direct_offset_ = 0;        // the field's offset in the record
  bool direct_upper_ = false;    // ... upper-cased
  int64_t direct_trial_ = 0;     // records still compared with the evaluator
  std::vector<uint8_t> direct_key_;
  int64_t record_count_ = 0;
  std::vector<uint8_t> key_;     // the key being handed on
  std::vector<uint8_t> stored_;  // Stored's answer
  std::unique_ptr<TQxTempFile> output_;
  std::unique_ptr<TQxNTXCompactIndex> writer_;
  bool finished_ = false;        // the writer's tree is complete
  int64_t expected_ = 0, written_ = 0;
};

}  // namespace qxntx
