// TQxNTXIndex: one NTX index file of a TQxDBFNTX table, opened beside other
// programs that read and change it at the same moment.
//
// The position of an index is a key (ANSI text) and a record number, never
// a pointer into a page: every step searches the tree again from the root,
// so a position survives any change another program makes to the tree.
//
// Reading shares the file with other programs by two means:
//
//   FLock  --> re-read header bytes 0..11 --> walk --> UnLock
//                   | version changed?
//                   +--> empty the page cache
//
// A table opened exclusively or deny-write takes no lock and trusts its
// cached pages (the stable-header state), since nobody else can write.
// NtxFileLock (ntx_file_lock.h) holds the lock and draws its states.
//
// As the table's active order (qxdbf::TActiveOrder) the index lists the
// records of the read window in key order.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dbf/active_order.h"
#include "dbf/dbf_ntx.h"
#include "dbf/proxy_stream.h"
#include "expr/expr_parser.h"
#include "ntx/ntx_bags.h"
#include "ntx/ntx_collation.h"
#include "ntx/ntx_file_lock.h"
#include "ntx/ntx_format.h"
#include "ntx/ntx_function_ref.h"
#include "ntx/ntx_key_compare.h"
#include "ntx/ntx_list_ahead.h"
#include "ntx/ntx_page_cache.h"
#include "ntx/ntx_sorter.h"
#include "ntx/ntx_tindex.h"
#include "ntx/ntx_tree.h"
#include "ntx/ntx_tree_edit.h"

namespace qxntx {

class TIndexes;
class TQxNTXIndex;
class NtxBuild;

// What an index asks of the collection that owns it. The collection
// (TIndexes) implements it, so that the index does not depend on it.
class NtxIndexOwner {
 public:
  // The bags the table is configured with.
  virtual TQxDBFIndexDefs& DBFIndexDefs() = 0;
  // Makes `index` the table's only active index (null: none).
  virtual void Activate(TQxNTXIndex* index) = 0;

 protected:
  ~NtxIndexOwner() = default;
};

// The stages of a build that OnCreateProgress reports.
enum class TQxCreatePhase : uint8_t { ReadingRecords, WritingTree };

// A key range: the window shows only keys from LoKey to HiKey.
class TQxNTXRange {
 public:
  explicit TQxNTXRange(TQxNTXIndex& index) : index_(index) {}
  bool Active() const { return active_; }
  // Activates the owning index; a change moves an open table to its first
  // record.
  void SetActive(bool value);
  const std::string& LoKey() const { return lo_key_; }
  void SetLoKey(const std::string& key) { lo_key_ = key; }
  const std::string& HiKey() const { return hi_key_; }
  void SetHiKey(const std::string& key) { hi_key_ = key; }

 private:
  TQxNTXIndex& index_;
  bool active_ = false;
  std::string lo_key_, hi_key_;
};

class TQxNTXIndex : public TIndex {
 public:
  using TOnSubIndex = std::function<void(TQxNTXIndex& sender, std::string& item_key, uint32_t record_num,
                                         int32_t& exit_code)>;
  using TOnEvaluteKey = std::function<void(TQxNTXIndex& sender, std::string& key)>;
  using TOnEvaluteFor = std::function<void(TQxNTXIndex& sender, bool& for_value)>;
  using TOnCompareKeys = std::function<void(TQxNTXIndex& sender, const char* current_key, const char* item_key,
                                            uint32_t max_len, int32_t& c)>;

  TQxNTXIndex(qxdbf::TQxDBFNTX& table, NtxIndexOwner& owner);
  ~TQxNTXIndex() override;
  TQxNTXIndex(const TQxNTXIndex&) = delete;
  TQxNTXIndex& operator=(const TQxNTXIndex&) = delete;

  // ---- properties ----
  const std::string& Name() const { return name_; }
  void SetName(const std::string& name) { name_ = name; }
  // The bag this index opens when it has no NTXFileName of its own.
  const std::string& BagName() const { return bag_name_; }
  void SetBagName(const std::string& name) { bag_name_ = name; }
  const std::string& NTXFileName() const { return ntx_file_name_; }
  // Also sets Name: the file name without directory, cut before its first
  // "." (either path separator counts).
  void SetNTXFileName(const std::string& path);
  const std::string& KeyExpresion() const { return key_expr_; }
  // A text holding a control character is taken as empty; compiled at once
  // while the table is open.
  void SetKeyExpresion(const std::string& text);
  const std::string& ForExpresion() const { return for_expr_; }
  void SetForExpresion(const std::string& text);
  bool KeyTranslate() const { return key_translate_; }
  void SetKeyTranslate(bool value) { key_translate_ = value; }
  bool Unique() const { return IsOpen() ? header_.unique : unique_; }
  void SetUnique(bool value);
  bool Desc() const { return IsOpen() ? header_.descend : desc_; }
  void SetDesc(bool value);
  // The header's order name while open (Name when that is empty).
  std::string Order() const override;
  // At most 8 characters are kept; a text with a control character is ignored.
  void SetOrder(const std::string& order) override;
  // The key and FOR expressions, unique and descend flags and order name
  // that `header` holds: what a rebuild of that file into a new one needs.
  void SetDefinitionOf(const NtxHeader& header);
  TCLIPPER_VERSION ClipperVer() const { return clipper_ver_; }
  void SetClipperVer(TCLIPPER_VERSION version) { clipper_ver_ = version; }
  TQxLimitIndexPages& LimitPages() { return limit_pages_; }
  const TQxCollation& Collation() const { return collation_; }
  // Raises "TIndex.SetCollationType: You can set collation type only when
  // index is not open!" while open.
  void SetCollation(const TQxCollation& collation);
  TQxNTXRange& NTXRange() { return range_; }
  // A temporary index: its file is deleted when it closes.
  bool Temp() const { return temp_; }
  void SetTemp(bool value) { temp_ = value; }
  bool Active() const;
  // Activating deactivates every other index of the table and moves an open
  // table to the current record's entry (or its first record); deactivating
  // returns the table to record order at the same record.
  void SetActive(bool value);

  // Declared for the programs that set it; no operation raises it.
  using TOnSubNtx = std::function<void(TQxNTXIndex& sender, std::string& item_key, uint32_t record_num,
                                       bool& accept)>;
  // Tells a new index's header its key size, decimals and expressions
  // instead of the key parser.
  using TOnCreateIndex = std::function<void(TQxNTXIndex& sender, TIndexAttributes& attributes)>;
  // `done` of `total` records read, then pages written.
  using TOnCreateProgress =
      std::function<void(TQxNTXIndex& sender, TQxCreatePhase phase, int64_t done, int64_t total)>;

  TOnSubIndex OnSubIndex;
  TOnSubNtx OnSubNtx;
  TOnCreateIndex OnCreateIndex;
  TOnEvaluteKey OnEvaluteKey;
  TOnCreateProgress OnCreateProgress;
  TOnEvaluteFor OnEvaluteFor;
  TOnCompareKeys OnCompareKeys;

  // ---- bag and order ----
  // Binds the index to its bag: the one named BagName, else the one named
  // after the file, and to the bag's order, whose settings a new order
  // takes from the index and an existing one gives it. Answers the bag, or
  // null when none matches (no bag is added for the index: a bag outlives
  // its index and would be opened again by the table's next open).
  TQxNTXBag* DefineBag() override;
  // DefineBag, the bag's file opened, and the order of the wanted name
  // bound. Raises "TQxNTXIndex.DefineBagAndOrder: FNTXOrder not defined!"
  // when the bag holds no such order.
  TQxNTXOrder* DefineBagAndOrder() override;
  TQxNTXBag* GetBag() const override { return bag_; }
  TQxNTXOrder* GetNTXOrder() const override { return order_bound_; }
  // Another NTX index of the same Name and NTXFileName.
  bool IsEqual(const TIndex& other) const override;

  // ---- file ----
  // Opens NTXFileName (or the file of the bag it is bound to: the bag named
  // BagName, else the one named after the file), takes over the bag's
  // order settings, reads the header into the order; answers whether it is
  // open.
  // Raises "TQxNTXBag.Open: Open error "<file>": <system's reason>" when
  // the file cannot be opened, "TQxNTXIndex.Open: File "<file>" is not NTX
  // file" for another signature (followed by ": it was left half rebuilt
  // ..." for a header a killed rebuild marked, see kSignatureRebuilding),
  // and EQxDBFCorruptFile for a damaged header. REQUIRES: the table is open.
  bool Open() override;
  void Close() noexcept override;
  bool IsOpen() const override { return stream_.IsOpen(); }
  // Creates NTXFileName (or the bag's stream) afresh as an empty index of
  // KeyExpresion, or of what OnCreateIndex tells: the header and one empty
  // root page, 2048 bytes. REQUIRES: the table open.
  bool CreateOrder();
  const NtxHeader& Header() const { return header_; }
  TQxNTXBuffers& Buffers() { return cache_; }

  // ---- creation (ntx_index_create.cc) ----
  // Every build reads all records of the open table (deleted ones too) in
  // file order and writes the new index into a temporary file beside
  // NTXFileName. Only a complete index replaces the file: a new file is
  // renamed into place; an open index has the new contents copied over
  // its own file under the index lock (the header, made invalid first, is
  // written last), so other programs keep the file they opened. A build
  // that fails leaves the file as it was and removes its temporary files.
  // Each then opens the index, and makes it active when `activate`.
  //
  // Batches of `batch_bytes` worth of keys, sorted by the red-black sorter,
  // inserted into a growing tree: pages end about half full.
  void CreateIndex(bool activate, int32_t batch_bytes);
  // CreateIndex of the open (or configured) file with 64 KiB batches.
  void Reindex(bool activate);
  bool CreateNow() const { return false; }
  // True builds the index at once (CreateIndex(true, 65536)).
  void SetCreateNow(bool value);
  // Sorted blocks of `block_buffer_size` bytes in temporary files (beside
  // the index when `beside`, else in the system temporary directory),
  // merged two at a time, the last merge writing full pages bottom-up.
  // Raises "TQxNTXIndex.CreateCompactIndex: BlockBufferSize too large!"
  // for a block of more than 65535 keys (see LargestCompactBlock).
  void CreateCompactIndex(int32_t block_buffer_size, bool activate, bool beside);
  // The largest block buffer CreateCompactIndex takes for keys of `key_size` bytes.
  static int32_t LargestCompactBlock(int key_size);
  // Every key into one sorter of `sorter_class`, then full pages bottom-up.
  void CreateIndexUsingSorter(TQxSorterClass sorter_class, bool activate);
  void CreateIndexUsing8PathMergeSorter() { CreateIndexUsingSorter(TQxSorterClass::Merge8Path, true); }
  void CreateIndexUsing4PathMergeSorter() { CreateIndexUsingSorter(TQxSorterClass::Merge4Path, true); }
  void CreateIndexUsingMergeSorter(bool activate) { CreateIndexUsingSorter(TQxSorterClass::Merge, activate); }
  void CreateIndexUsingTrieTreeSorter(bool activate) { CreateIndexUsingSorter(TQxSorterClass::TrieTree, activate); }
  void CreateIndexUsingAVLTreeSorter(bool activate) { CreateIndexUsingSorter(TQxSorterClass::AVLTree, activate); }
  void CreateIndexUsingRedBlackTreeSorter(bool activate) {
    CreateIndexUsingSorter(TQxSorterClass::RedBlackTree, activate);
  }
  void CreateIndexUsingBinaryTreeSorter(bool activate) {
    CreateIndexUsingSorter(TQxSorterClass::BinaryTree, activate);
  }
  void CreateIndexUsingQuickSorter(bool activate) { CreateIndexUsingSorter(TQxSorterClass::Quick, activate); }
  TQxOuterSorterProperties& OuterSorterProperties() { return outer_sorter_; }
  TQxHashTypeForTreeSorters HashTypeForTreeSorters() const { return hash_type_; }
  void SetHashTypeForTreeSorters(TQxHashTypeForTreeSorters value) { hash_type_ = value; }
  TQxMaxBitsInHashCode MaxBitsInHashCode() const { return max_bits_; }
  void SetMaxBitsInHashCode(TQxMaxBitsInHashCode value) { max_bits_ = value; }

  // ---- locks ----
  // The index lock byte of the table's protocol, WaitBusyRes attempts a
  // millisecond apart; true at once for an exclusive or deny-write table.
  // Nested calls count; the byte goes with the outermost UnLock.
  bool FLock() override { return lock_.Take(); }
  bool UnLock() override { return lock_.Release(); }
  // The lock itself, for an NtxLockGuard.
  NtxFileLock& FileLock() { return lock_; }

  // ---- key maintenance (ntx_update.cc, ntx_verify.cc) ----
  // The update bracket. BeginUpdate takes the lock, re-reads the header
  // and enters the stable-header state (pages changed from then on stay in
  // the cache); with `release` the lock is let go at once (the table's own
  // file lock then keeps other writers out), else EndUpdate lets it go.
  // Nothing happens when already stable or when the lock is refused.
  void BeginUpdate(bool release);
  // Writes the changed pages back, then header bytes 0..11 with a new
  // version (unless a creation is in progress), so that other programs
  // drop their cached pages; leaves the stable-header state (a table held
  // alone stays in it). Takes the index lock for the writes when no lock is
  // held; raises "TQxNTXIndex.EndUpdate: Can not lock index file (FLock is
  // false)." when it is refused (the pages stay, for the next EndUpdate).
  void EndUpdate();
  bool InUpdate() const { return lock_.Stable(); }
  // Re-enciphers every page after the header in place under the index
  // lock: deciphered with the table's Crypt when it is active, enciphered
  // with `other` when that is. Pending changes are written first and the
  // page cache emptied; afterwards the table's Crypt must become `other`
  // (assigned) for the index to read its pages. Pages are rewritten one by
  // one: a run cut short leaves the file in two ciphers, so callers work
  // on a copy. Raises "TQxNTXIndex.ReCrypt: Can not lock index file (FLock
  // is false)." when the lock is refused, EQxDBFIoError when a read or
  // write fails.
  void ReCrypt(qxdbf::TQxDBFCrypt& other);
  // Takes the disk space the pages of one key change may add (a split on
  // every level of the tree and a new root) before the change begins, so
  // that a full disk stops it before the record or the index is written.
  // Raises EQxDBFIoError with the system's text when the space is not
  // there. REQUIRES: the index lock is held.
  void ReserveForChange();
  // Adds the entry, nothing when Unique finds the key or the FOR condition
  // is false for the table's current record (the caller makes the added
  // record current). `key` as EvaluteKey gives it. Outside an update it
  // brackets itself, raising "TQxNTXIndex: Can not lock index file (FLock
  // is false)." when the lock is refused.
  void AddKey(const std::string& key, int32_t recno);
  void AddCurrentKey(int32_t recno) { AddKey(EvaluteKey(), recno); }
  // Removes the entry of this key and record number by DeleteKeyStyle;
  // answers whether it was there.
  bool DeleteKey(const std::string& key, int32_t recno);
  TDeleteKeyStyle DeleteKeyStyle() const { return delete_key_style_; }
  void SetDeleteKeyStyle(TDeleteKeyStyle style) { delete_key_style_ = style; }
  // Empties the file: the header and one empty root page.
  void Zap();
  // Zap, then adds keys without publishing versions until EndBatch, which
  // writes the whole header. BeginBatch answers the stable-header state it
  // saved.
  bool BeginBatch();
  void EndBatch();
  // Checks the whole tree, its keys against the table's records and the
  // free list, under the lock; raises the first fault found (an
  // EQxDBFError with its message). False when the lock is refused.
  bool VerifyIndex();

  // ---- position and steps (0 on an entry, 1 nothing before, 2 nothing
  // after, 3 an empty page below the root) ----
  int GoFirst() override;
  int GoLast() override;
  int GoNext() override;
  int GoPrior() override;
  const std::string& GetCurrentKey() const override { return cur_key_; }
  int32_t GetCurrentRecNo() const override { return cur_recno_; }
  // Takes the key and record number of the table's current record.
  bool SyncToRecord() override;
  bool SetPosition(const std::string& key, int32_t recno) override;
  // SetPosition with the key of the table's current record.
  bool SetPositionByRecord(int32_t recno) override;
  int GetRecordByMode(int mode, int32_t& recno) override;
  int32_t FirstRecNo() override;
  int32_t LastRecNo() override;
  bool DataSetFirst() override;
  bool DataSetNext() override;
  bool DataSetPrior() override;
  bool DataSetLast() override;

  // ---- seeks ----
  // The record number of the first visible entry whose key starts with
  // `key` (exact; with `recno`, that entry or a later one of the key), or
  // whose key is not below it (soft); 0 when none. A key shorter than the
  // key size finds nothing unless partial or soft.
  int32_t SeekKey(const std::string& key, bool partial, int32_t recno, bool soft) override;
  bool SeekAndGo(const std::string& key, bool soft) override;
  bool SeekAndGoPartial(const std::string& key, bool soft, bool partial) override;
  int32_t FindKey(const std::string& key, bool soft, bool partial) override;
  // The key of the table's current record, then SeekKey.
  int32_t SeekCurrentRecord(bool partial, bool soft) override;
  // How many leading fields of the key expression `fields` (";"-separated)
  // covers; 0 for a Temp index.
  int AcceptsFields(const std::string& fields) const override;
  // The key built from field values (partial-key mode when partial), then
  // FindKey; 0 when the fields do not start the key.
  int32_t FindKeyFields(const std::string& fields, const std::vector<qxexpr::Value>& values, bool partial,
                        bool soft) override;
  // The same for SeekKey; empty `fields` means the key's own fields, and
  // fewer values than accepted fields make the search partial.
  int32_t SeekFields(const std::string& fields, const std::vector<qxexpr::Value>& values, bool soft,
                     bool partial) override;
  // SeekFields from constants.
  int32_t SeekConsts(const std::string& fields, const std::vector<qxexpr::Value>& constants, bool soft,
                     bool partial) override;
  // Walks the entries from `low` to `high` raising OnSubIndex; false only
  // when the lock is refused.
  bool ScanRange(const std::string& low, const std::string& high) override;
  bool GetLastKey(std::string& key, int32_t& recno) override;

  // Results of the bound searches.
  bool Found() const { return found_; }
  const std::string& FoundKey() const { return found_key_; }
  int32_t FoundRecNo() const { return found_recno_; }
  // First entry at or after `key` over the whole key size (a shorter key
  // sorts before the keys it begins); answers whether an equal one exists.
  bool FindFirstAtOrAfter(const std::string& key);
  // Last entry equal to `key` over its length; with `soft`, else the last
  // below it. Answers whether an equal one exists.
  bool FindLastAtOrBefore(const std::string& key, bool soft);

  // ---- ranges ----
  bool RangeActive() const override { return range_.Active(); }
  bool InRange(const std::string& key) const override;
  bool CurrentInRange() override;
  void SetRange(const std::string& lo, const std::string& hi);
  // One key from field values (partial-key mode) as both bounds, or two.
  void SetRangeByVariant(const std::string& fields, const std::vector<qxexpr::Value>& values) override;
  void SetRangeByVariantLoHi(const std::string& fields, const std::vector<qxexpr::Value>& lo,
                             const std::vector<qxexpr::Value>& hi) override;
  // The same from constants.
  void SetRangeByConsts(const std::string& fields, const std::vector<qxexpr::Value>& constants) override;
  void SetRangeByConstsLoHi(const std::string& fields, const std::vector<qxexpr::Value>& lo,
                            const std::vector<qxexpr::Value>& hi) override;

  // ---- keys ----
  std::string EvaluteKey() override;
  bool EvaluteFor() override;
  bool HasFor() const override { return has_for_; }
  bool IsUnique() const override { return Unique(); }

  // ---- qxdbf::TActiveOrder ----
  // The read window's lock is taken lazily: Lock looks at the header's
  // version without the lock (a new version forgets the cache and what was
  // listed ahead); the lock byte itself is taken, and the header re-read
  // under it, only when a list needs the tree's pages. A list the previous
  // one already walked under the lock is served while the version stands,
  // since a fresh walk would answer the same. A refused lock raises the
  // table's message from the list.
  bool Lock() override;
  void Unlock() override;
  int32_t FillFirst(int32_t* rec_nos, int32_t slots) override;
  int32_t FillLast(int32_t* rec_nos, int32_t slots) override;
  int32_t FillNext(const uint8_t* record, int32_t recno, int32_t* rec_nos, int32_t slots) override;
  int32_t FillPrior(const uint8_t* record, int32_t recno, int32_t* rec_nos, int32_t slots) override;
  int32_t PositionOn(const uint8_t* record, int32_t recno) override;
  // By the records' keys in this index's order, then by record number.
  int CompareRecords(const uint8_t* a, int32_t recno_a, const uint8_t* b, int32_t recno_b) override;
  bool HasRange() const override { return range_.Active(); }
  bool ActiveRecordInRange() override;

  // Whether the table is open and past its open (it can be moved).
  bool TableBrowsing() const;

  qxdbf::TQxDBFNTX& Table() { return table_; }

 private:
  friend class TIndexes;
  friend class NtxBuild;
  void SetActiveFlag(bool value) { active_ = value; }
  void StoreHeaderInOrder(TQxNTXBag* bag, const uint8_t* header);
  // Sets up the stream for the file of `bag` (its inner or outer stream)
  // or, without a bag, for NTXFileName.
  void PrepareStream(TQxNTXBag* bag);
  // A header re-read met a new version: the cached pages are stale.
  void NewVersionSeen();
  void ConfigureCache();
  void ConfigureCompare();
  NtxTree Tree() { return NtxTree(stream_, cache_, header_, ntx_file_name_); }
  // Runs `body` under FLock (raising the table's message when refused) and
  // after a header re-read.
  void Locked(const std::function<void()>& body);
  // Lists the entries after (before) the path's entry into the list ahead,
  // for the read window's next lists; leaves the path on the last one
  // listed and answers whether it stands on an entry.
  bool ListAhead(NtxTree& tree, NtxTree::Path& path, bool forward, int32_t window_slots);
  // Serves a list from the entries listed ahead when it continues them at
  // `recno` under an unchanged version and range; false otherwise.
  bool ServeAhead(bool forward, int32_t recno, int32_t* rec_nos, int32_t slots, int32_t& served);
  // Positions `path` on the entry (key, recno); false when it is gone.
  bool FindEntry(NtxTree& tree, NtxTree::Path& path, const std::string& key, int32_t recno);
  void TakePosition(const uint8_t* slot);
  // The key of field values in partial-key mode (or not).
  std::string KeyOfValues(const std::string& fields, const std::vector<qxexpr::Value>& values, bool partial);
  // Key of a record image (record `recno`) that is not the table's current
  // record.
  std::string KeyOf(const uint8_t* record, int32_t recno);
  // Whether a slot's key is past the range's end (before its start) in the
  // walking direction: a descending index meets HiKey first and LoKey last.
  bool PastRangeEnd(const uint8_t* slot) const;
  bool BeforeRangeStart(const uint8_t* slot) const;
  // Where the last list for the read window ended, so that the next list
  // continues there without searching from the root: trusted only while
  // the cache (and so the header version) is unchanged.
  struct Resume {
    bool valid = false;
    uint64_t generation = 0;
    int32_t recno = 0;
    std::string key;  // the entry's key as the callers see it
    NtxTree::Trail trail;
  };
  void SaveResume(const NtxTree::Path& path);
  // Positions `path` on the entry of `recno` from the saved end, or by a
  // search for the key of `record`; false when it is gone.
  bool FindListed(NtxTree& tree, NtxTree::Path& path, const uint8_t* record, int32_t recno);
  // Counts `steps` more entries walked by one operation (or one walk of the
  // read window from its start); raises EQxDBFCorruptFile once more
  // entries were met than the file's pages can hold, which only pages
  // linked more than once can cause.
  void CountSteps(int64_t& walked, int64_t steps = 1) const;
  void MeasureFile();
  // The bracket AddKey and DeleteKey take when the caller took none.
  void Updating(FunctionRef<void()> body);
  NtxTreeEdit Editor() {
    return NtxTreeEdit(stream_, cache_, header_, ntx_file_name_, compare_, file_length_);
  }
  // A key cut or blank-padded to the key size into `caller` (for
  // comparing) and its stored form, OEM when translated, into `stored`;
  // each holds kMaxNtxKeySize bytes.
  void StoredKey(const std::string& key, uint8_t* caller, uint8_t* stored);
  void AfterTreeChange();
  void DiscardUpdate() noexcept;
  int32_t CollectForward(NtxTree& tree, NtxTree::Path& path, int32_t* rec_nos, int32_t slots);
  int32_t CollectBackward(NtxTree& tree, NtxTree::Path& path, int32_t* rec_nos, int32_t slots);
  int Step(int (NtxTree::*step)(NtxTree::Path&), bool from_position);
  bool MoveTableTo(int step_code);
  // Set while SeekAndGo seeks: the seek then reads each candidate record
  // for the table to land on (TQxSmartDBF::ProbeLanding).
  bool landing_ = false;

  // ---- what the index is bound to ----
  qxdbf::TQxDBFNTX& table_;             // the table whose records it orders
  NtxIndexOwner& owner_;                // the table's collection: bags, the active index
  TQxNTXBag* bag_ = nullptr;            // the bag DefineBag bound, or null
  TQxNTXOrder* order_bound_ = nullptr;  // that bag's order, whose settings the index shares

  // ---- settings, kept while closed ----
  std::string name_;                    // the name the table's IndexName picks
  std::string bag_name_;                // the bag opened when NTXFileName is empty
  std::string ntx_file_name_;           // the file's path (the bag's when bound to one)
  std::string key_expr_;                // the key expression a build compiles
  std::string for_expr_;                // the FOR condition a build compiles
  std::string order_;                   // the order name a new header takes
  bool key_translate_ = true;           // keys stored in the OEM code page of an OEM table
  bool temp_ = false;                   // the file is deleted on close
  bool unique_ = false;                 // remembered while closed (the header's while open)
  bool desc_ = false;                   // remembered while closed (the header's while open)
  bool active_ = false;                 // the table's active order: set only by the owner
  TCLIPPER_VERSION clipper_ver_ = v500;  // the signature a new header takes
  TQxLimitIndexPages limit_pages_;      // how many pages the cache holds (shared with the order)
  TQxCollation collation_;              // the key weights compared by (shared with the order)
  WeightTable custom_weights_{};        // cltCustom's weights, which compare_ points into
  TQxNTXRange range_;                   // the window's key range
  TQxOuterSorterProperties outer_sorter_;  // temporary files and blocks of the sorter builds
  TQxHashTypeForTreeSorters hash_type_ = httsDefault;  // the tree sorters' key hash
  TQxMaxBitsInHashCode max_bits_ = mbhc32;             // and its width

  // ---- the open file ----
  qxdbf::TProxyStream stream_;          // the open .ntx file (or the bag's stream)
  NtxHeader header_;                    // as last read or written; the lock re-reads bytes 0..11
  TQxNTXBuffers cache_;                 // cached pages, emptied when the version changes
  NtxKeyCompare compare_;               // key comparison by the header's size and the collation
  qxexpr::TQxDBFExprParser key_parser_;  // the compiled key expression
  qxexpr::TQxDBFExprParser for_parser_;  // the compiled FOR condition
  bool has_for_ = false;                // a FOR condition is set: keys of records failing it stay out
  // The lock byte, its nesting, the header re-read and the update state;
  // its two mutexes are documented there.
  NtxFileLock lock_;
  uint32_t file_length_ = 0;            // where the next new page goes
  TDeleteKeyStyle delete_key_style_ = dksClipper;  // how DeleteKey finds the entry
  int64_t entry_budget_ = 0;            // entries the file's pages can hold (CountSteps)

  // ---- the read window ----
  Resume resume_;                       // where the last list ended, to continue without a search
  NtxListAhead ahead_;                  // record numbers walked past the last list
  int64_t window_walked_ = 0;           // entries listed since the window's start (CountSteps)

  // ---- position and search results ----
  std::string cur_key_;                 // position: key (ANSI) ...
  int32_t cur_recno_ = 0;               // ... and record number
  bool found_ = false;                  // the last bound search found an entry ...
  std::string found_key_;               // ... of this key (ANSI) ...
  int32_t found_recno_ = 0;             // ... and record number
};

}  // namespace qxntx
