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
//
// As the table's active order (qxdbf::TActiveOrder) the index lists the
// records of the read window in key order.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "dbf/active_order.h"
#include "dbf/dbf_ntx.h"
#include "dbf/proxy_stream.h"
#include "expr/expr_parser.h"
#include "ntx/ntx_bags.h"
#include "ntx/ntx_collation.h"
#include "ntx/ntx_format.h"
#include "ntx/ntx_key_compare.h"
#include "ntx/ntx_page_cache.h"
#include "ntx/ntx_tree.h"

namespace qxntx {

class TIndexes;
class TQxNTXIndex;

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

class TQxNTXIndex : public qxdbf::TActiveOrder {
 public:
  using TOnSubIndex = std::function<void(TQxNTXIndex& sender, std::string& item_key, uint32_t record_num,
                                         int32_t& exit_code)>;
  using TOnEvaluteKey = std::function<void(TQxNTXIndex& sender, std::string& key)>;
  using TOnEvaluteFor = std::function<void(TQxNTXIndex& sender, bool& for_value)>;
  using TOnCompareKeys = std::function<void(TQxNTXIndex& sender, const char* current_key, const char* item_key,
                                            uint32_t max_len, int32_t& c)>;

  TQxNTXIndex(qxdbf::TQxDBFNTX& table, TIndexes& owner);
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
  std::string Order() const;
  // At most 8 characters are kept; a text with a control character is ignored.
  void SetOrder(const std::string& order);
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

  TOnSubIndex OnSubIndex;
  TOnEvaluteKey OnEvaluteKey;
  TOnEvaluteFor OnEvaluteFor;
  TOnCompareKeys OnCompareKeys;

  // ---- file ----
  // Opens NTXFileName (or the file of the bag it is bound to: the bag named
  // BagName, else the one named after the file), takes over the bag's
  // order settings, reads the header into the order; answers whether it is
  // open.
  // Raises "TQxNTXBag.Open: Open error "<file>"" when the file cannot be
  // opened, "TQxNTXIndex.Open: File "<file>" is not NTX file" for another
  // signature, and EQxDBFCorruptFile for a damaged header. REQUIRES: the
  // table is open.
  bool Open();
  void Close() noexcept;
  bool IsOpen() const { return stream_.IsOpen(); }
  // Creates NTXFileName afresh as an empty index of KeyExpresion: the
  // header and one empty root page, 2048 bytes. REQUIRES: the table open.
  bool CreateOrder();
  const NtxHeader& Header() const { return header_; }
  TQxNTXBuffers& Buffers() { return cache_; }

  // ---- locks ----
  // The index lock byte of the table's protocol, WaitBusyRes attempts a
  // millisecond apart; true at once for an exclusive or deny-write table.
  bool FLock();
  bool UnLock();

  // ---- position and steps (0 on an entry, 1 nothing before, 2 nothing
  // after, 3 an empty page below the root) ----
  int GoFirst();
  int GoLast();
  int GoNext();
  int GoPrior();
  const std::string& GetCurrentKey() const { return cur_key_; }
  int32_t GetCurrentRecNo() const { return cur_recno_; }
  // Takes the key and record number of the table's current record.
  bool SyncToRecord();
  bool SetPosition(const std::string& key, int32_t recno);
  int32_t FirstRecNo();
  int32_t LastRecNo();
  bool DataSetFirst();
  bool DataSetNext();
  bool DataSetPrior();
  bool DataSetLast();

  // ---- seeks ----
  // The record number of the first visible entry whose key starts with
  // `key` (exact; with `recno`, that entry or a later one of the key), or
  // whose key is not below it (soft); 0 when none. A key shorter than the
  // key size finds nothing unless partial or soft.
  int32_t SeekKey(const std::string& key, bool partial, int32_t recno, bool soft);
  bool SeekAndGo(const std::string& key, bool soft);
  bool SeekAndGoPartial(const std::string& key, bool soft, bool partial);
  int32_t FindKey(const std::string& key, bool soft, bool partial);
  // The key of the table's current record, then SeekKey.
  int32_t SeekCurrentRecord(bool partial, bool soft);
  // How many leading fields of the key expression `fields` (";"-separated)
  // covers; 0 for a Temp index.
  int AcceptsFields(const std::string& fields) const;
  // The key built from field values (partial-key mode when partial), then
  // FindKey; 0 when the fields do not start the key.
  int32_t FindKeyFields(const std::string& fields, const std::vector<qxexpr::Value>& values, bool partial, bool soft);
  // The same for SeekKey; empty `fields` means the key's own fields, and
  // fewer values than accepted fields make the search partial.
  int32_t SeekFields(const std::string& fields, const std::vector<qxexpr::Value>& values, bool soft, bool partial);
  // Walks the entries from `low` to `high` raising OnSubIndex; false only
  // when the lock is refused.
  bool ScanRange(const std::string& low, const std::string& high);
  bool GetLastKey(std::string& key, int32_t& recno);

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
  bool RangeActive() const { return range_.Active(); }
  bool InRange(const std::string& key) const;
  bool CurrentInRange();
  void SetRange(const std::string& lo, const std::string& hi);
  // One key from field values (partial-key mode) as both bounds, or two.
  void SetRangeByVariant(const std::string& fields, const std::vector<qxexpr::Value>& values);
  void SetRangeByVariantLoHi(const std::string& fields, const std::vector<qxexpr::Value>& lo,
                             const std::vector<qxexpr::Value>& hi);

  // ---- keys ----
  std::string EvaluteKey();
  bool EvaluteFor();
  bool HasFor() const { return has_for_; }

  // ---- qxdbf::TActiveOrder ----
  // FLock, then the header re-read of the outermost lock.
  bool Lock() override;
  void Unlock() override { UnLock(); }
  int32_t FillFirst(int32_t* rec_nos, int32_t slots) override;
  int32_t FillLast(int32_t* rec_nos, int32_t slots) override;
  int32_t FillNext(const uint8_t* record, int32_t recno, int32_t* rec_nos, int32_t slots) override;
  int32_t FillPrior(const uint8_t* record, int32_t recno, int32_t* rec_nos, int32_t slots) override;
  int32_t PositionOn(const uint8_t* record, int32_t recno) override;
  bool HasRange() const override { return range_.Active(); }
  bool ActiveRecordInRange() override;

  // Whether the table is open and past its open (it can be moved).
  bool TableBrowsing() const;

  qxdbf::TQxDBFNTX& Table() { return table_; }

 private:
  friend class TIndexes;
  void SetActiveFlag(bool value) { active_ = value; }
  // Binds the index to its bag (DefineBag): the file name and the order's
  // settings come from it; answers the bag, or null when none matches.
  TQxNTXBag* DefineBag();
  void StoreHeaderInOrder(TQxNTXBag* bag, const uint8_t* header);
  // Re-reads header bytes 0..11 unless the header is stable; a new version
  // empties the page cache.
  void RereadHeader();
  void ConfigureCache();
  void ConfigureCompare();
  NtxTree Tree() { return NtxTree(stream_, cache_, header_, ntx_file_name_); }
  // Runs `body` under FLock (raising the table's message when refused) and
  // after a header re-read.
  void Locked(const std::function<void()>& body);
  // Positions `path` on the entry (key, recno); false when it is gone.
  bool FindEntry(NtxTree& tree, NtxTree::Path& path, const std::string& key, int32_t recno);
  void TakePosition(const uint8_t* slot);
  // The key of field values in partial-key mode (or not).
  std::string KeyOfValues(const std::string& fields, const std::vector<qxexpr::Value>& values, bool partial);
  // Key of a record image that is not the table's current record.
  std::string KeyOf(const uint8_t* record);
  // Whether a slot's key is past the range's end (before its start) in the
  // walking direction.
  bool PastHiKey(const uint8_t* slot) const;
  bool BeforeLoKey(const uint8_t* slot) const;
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
  int32_t CollectForward(NtxTree& tree, NtxTree::Path& path, int32_t* rec_nos, int32_t slots);
  int32_t CollectBackward(NtxTree& tree, NtxTree::Path& path, int32_t* rec_nos, int32_t slots);
  int Step(int (NtxTree::*step)(NtxTree::Path&), bool from_position);
  void MoveTable(int32_t recno);

  qxdbf::TQxDBFNTX& table_;
  TIndexes& owner_;
  std::string name_, bag_name_, ntx_file_name_, key_expr_, for_expr_, order_;
  bool key_translate_ = true;
  bool temp_ = false;
  bool unique_ = false;                 // remembered while closed
  bool desc_ = false;                   // remembered while closed
  bool active_ = false;
  TCLIPPER_VERSION clipper_ver_ = v500;
  TQxLimitIndexPages limit_pages_;
  TQxCollation collation_;
  WeightTable custom_weights_{};
  TQxNTXRange range_;

  qxdbf::TProxyStream stream_;          // the open .ntx file
  NtxHeader header_;                    // as last read
  TQxNTXBuffers cache_;
  NtxKeyCompare compare_;
  qxexpr::TQxDBFExprParser key_parser_;
  qxexpr::TQxDBFExprParser for_parser_;
  bool has_for_ = false;
  bool stable_header_ = false;          // nobody else can write: no lock, no re-read
  int lock_depth_ = 0;                  // nested FLock calls holding the byte
  std::mutex lock_mutex_, unlock_mutex_;

  Resume resume_;
  int64_t entry_budget_ = 0;            // entries the file's pages can hold
  int64_t window_walked_ = 0;           // entries listed since the window's start
  std::string cur_key_;                 // position: key (ANSI) ...
  int32_t cur_recno_ = 0;               // ... and record number
  bool found_ = false;
  std::string found_key_;
  int32_t found_recno_ = 0;
};

}  // namespace qxntx
