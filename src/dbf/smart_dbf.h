// TQxSmartDBF: one DBF table as a dataset.
//
// The table reads its file through a DbfFile (header and descriptors) and
// serves the cursor from a ReadWindow; field values are decoded from and
// encoded into record buffers by the field codec. Settings are properties
// that keep their values across opens, except DbfVersion and FoxTableFlag,
// which every open reads from the file.
//
// Record buffer: the record image (RecordSize bytes), then the record number
// (4 bytes, the bookmark), a status byte (0 read, 2 blanked), the bookmark
// flag, then the calculated-fields area.
//
// Every record image is read from and written to the file through one
// RecordIo (record_io.h), where the record transform, the filter's view of
// the records and index key maintenance (LockKeys, KeysAppended,
// KeysPosted) join the table.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "dbf/access_mode.h"
#include "dbf/active_order.h"
#include "dbf/dataset.h"
#include "dbf/dbf_crypt.h"
#include "dbf/dbf_file.h"
#include "dbf/field_codec.h"
#include "dbf/locate_options.h"
#include "dbf/lock_protocol.h"
#include "dbf/master_link.h"
#include "dbf/mem_mgr.h"
#include "dbf/memo_file.h"
#include "dbf/proxy_stream.h"
#include "dbf/read_window.h"
#include "dbf/record_filter.h"
#include "dbf/record_io.h"
#include "dbf/record_transform.h"
#include "dbf/dbt_stream.h"
#include "dbf/variant.h"

namespace qxdbf {

// The trailer after the record image in a record buffer.
constexpr int kTrailerRecNo = 0;     // record number, 4 bytes
constexpr int kTrailerStatus = 4;    // status byte
constexpr int kTrailerFlag = 5;      // bookmark flag
constexpr uint8_t kStatusRead = 0;   // filled from the table
constexpr uint8_t kStatusBlank = 2;  // blanked for a new record

class TQxSmartDBF : public TDataSet {
 public:
  TQxSmartDBF();
  ~TQxSmartDBF() override;

  // ---- settings ----
  const std::string& DBFFileName() const { return file_name_; }
  void SetDBFFileName(const std::string& name) { file_name_ = name; }
  TProxyStreamType StorageType() const { return storage_type_; }
  void SetStorageType(TProxyStreamType type) { storage_type_ = type; }
  TAccessMode& AccessMode() { return access_mode_; }
  int32_t BufferSize() const { return buffer_size_; }
  void SetBufferSize(int32_t size) { buffer_size_ = size; }
  int32_t WaitBusyRes() const { return wait_busy_res_; }
  void SetWaitBusyRes(int32_t attempts) { wait_busy_res_ = attempts; }
  LockProtocolType LockProtocol() const { return lock_protocol_; }
  // Raise while the table is open; the value is unchanged then.
  void SetLockProtocol(LockProtocolType protocol);
  LockProtocolType LobLockProtocol() const { return lob_lock_protocol_; }
  void SetLobLockProtocol(LockProtocolType protocol);
  xBaseVersion DbfVersion() const { return file_.DbfVersion(); }
  // The header's code-page byte as read at open (0: not recorded; see
  // LanguageDriverOf).
  uint8_t CodePageByte() const { return file_.Header().CodePage(); }
  void SetDbfVersion(xBaseVersion version) { file_.SetDbfVersion(version); }
  xBaseVersion LobVersion() const { return file_.LobVersion(); }
  int32_t LobBlockSize() const { return lob_block_size_; }
  // Rounded toward zero to a multiple of 128; an open replaces it by the
  // memo file's own block size.
  void SetLobBlockSize(int32_t size);
  TTableFlag& FoxTableFlag() { return file_.FoxTableFlag(); }
  TQxDBFFieldDefs& DBFFieldDefs() { return file_.FieldDefs(); }
  bool OEM() const { return file_.OEM(); }
  void SetOEM(bool oem) { file_.SetOEM(oem); }
  bool SetDeleted() const { return set_deleted_; }
  // While open: pending changes are posted and the dataset refreshed.
  void SetSetDeleted(bool value);
  bool FastPostRecord() const { return fast_post_record_; }
  void SetFastPostRecord(bool value) { fast_post_record_ = value; }
  bool TrimCType() const { return trim_c_type_; }
  void SetTrimCType(bool value) {
    trim_c_type_ = value;
    RefreshCodec();
  }
  bool TrimInLocate() const { return trim_in_locate_; }
  void SetTrimInLocate(bool value) { trim_in_locate_ = value; }
  virtual std::string IndexName() const { return index_name_; }
  virtual void SetIndexName(const std::string& name) { index_name_ = name; }
  bool CreateNow() const { return create_now_; }
  // Setting it true creates the table file.
  void SetCreateNow(bool value);
  // Switching on with a non-empty Filter compiles it (through the
  // registered filter compiler) while the table is open; a text that does
  // not compile raises and leaves Filtered as it was.
  void SetFiltered(bool value) override;
  // While open and filtered, a new text or new options are compiled at
  // once (a bad one raises and keeps the previous filter) and the dataset
  // is refreshed.
  void SetFilter(const std::string& filter) override;
  TFilterOptions FilterOptions() const { return filter_options_; }
  void SetFilterOptions(TFilterOptions options);

  // Streams lent by the caller for pstOuterStream storage.
  void SetOuterStream(TStream* stream) { outer_stream_ = stream; }
  void SetOuterLobStream(TStream* stream) { outer_lob_stream_ = stream; }
  TLockEvent OnOuterStreamLock;
  TUnlockEvent OnOuterStreamUnlock;

  // The table's cipher (dbf_crypt.h): records, memo data and index pages
  // go through it while it is active. The open derives its key afresh from
  // its Password. Change it only while the table is closed: records and
  // memos in memory keep the form they were read in.
  TQxDBFCrypt& Crypt() { return crypt_; }
  const TQxDBFCrypt& Crypt() const { return crypt_; }
  void SetCrypt(const TQxDBFCrypt& crypt) { crypt_ = crypt; }
  // The Crypt object's events, republished by the table.
  const TQxDBFCrypt::TOnCrypt& OnEncrypt() const { return crypt_.OnEncrypt; }
  void SetOnEncrypt(TQxDBFCrypt::TOnCrypt handler) { crypt_.OnEncrypt = std::move(handler); }
  const TQxDBFCrypt::TOnCrypt& OnDecrypt() const { return crypt_.OnDecrypt; }
  void SetOnDecrypt(TQxDBFCrypt::TOnCrypt handler) { crypt_.OnDecrypt = std::move(handler); }
  const TQxDBFCrypt::TNotifyEvent& OnCryptActivate() const { return crypt_.OnActivateCrypt; }
  void SetOnCryptActivate(TQxDBFCrypt::TNotifyEvent handler) { crypt_.OnActivateCrypt = std::move(handler); }
  const TQxDBFCrypt::TNotifyEvent& OnCryptDeActivate() const { return crypt_.OnDeactivateCrypt; }
  void SetOnCryptDeActivate(TQxDBFCrypt::TNotifyEvent handler) { crypt_.OnDeactivateCrypt = std::move(handler); }

  // The change between stored and plain record bytes, applied to every
  // record read and written: by default the table's Crypt; another
  // transform replaces it for the records (null puts Crypt back). Raises
  // "TQxSmartDBF.SetRecordTransform: Can't change record transform while
  // dataset is active!" while open: records in memory would keep the old
  // form.
  void SetRecordTransform(std::unique_ptr<TRecordTransform> transform);
  TRecordTransform* RecordTransform() const { return io_.Transform(); }

  // Reads up to `count` consecutive records from `first_recno` into
  // `records` through the table's one read path (deciphered), for readers
  // beside the cursor such as an index build: answers the whole records
  // read, -1 when the read failed. The cursor is not moved.
  int32_t ReadRecords(int32_t first_recno, int32_t count, uint8_t* records) {
    return io_.Read(first_recno, count, records);
  }

  // The record count the header in the file states now (other programs'
  // appends included; the image this table works with is left as it is).
  // Raises EQxDBFIoError when the header cannot be read.
  uint32_t StoredRecordCount();

  // ---- state ----
  int32_t RecordSize() const { return record_size_; }
  bool Deleted();
  bool FileLocked() const { return file_locked_; }
  bool HeaderLocked() const { return header_locked_; }
  bool LobLocked() const { return lob_locked_; }
  // Record numbers this table holds record locks on, in the order taken.
  const std::vector<int32_t>& LockedRecords() const { return locked_records_; }

  // ---- locks shared with other programs ----
  // Each answers after at most WaitBusyRes attempts a millisecond apart and
  // never raises. Tables opened exclusively or deny-write lock nothing and
  // succeed at once.
  bool LockRecord(int32_t recno);
  bool UnlockRecord(int32_t recno);
  bool UnlockAllRecords();
  // Also re-reads the header image from the file.
  bool LockHeader();
  bool UnlockHeader();
  // The whole table; record locks held before are released first, and the
  // current record is re-read under the lock.
  bool FLock();
  bool UnLock();
  // The locks of the indexes the table keeps current, taken before a
  // record write and released once its keys are in place; true at once
  // without indexes.
  virtual bool LockKeys() { return true; }
  virtual void UnlockKeys() noexcept {}
  bool LockLob(TProxyStream& stream);
  bool UnlockLob(TProxyStream& stream);
  virtual bool FoxLockByRecNo() const { return true; }

  // ---- posting under record locks ----
  // Post of an edit locks the record (at once when this table holds its
  // lock already), reads it again under the lock, lays the edited fields
  // over it and writes it; Post of an insert takes the header lock, then
  // the new record's; MarkDeleted (Delete, and recall) locks the record and
  // writes its flag. Once it holds the lock, on every way out, written or
  // raising, each of them releases the lock of the record it wrote, also a
  // lock the caller took before, and the insert the header lock, also one
  // the caller held. So a caller that locks a record, reads it afresh
  // (Refresh) and posts, as the legacy programs lock, read, write and
  // unlock, holds the record no longer once Post returns: its own unlock
  // after Post is a harmless no-op, and holding the record past Post takes
  // LockRecord again. Locks on other records and FLock are kept. A Post
  // refused before it locks (a table whose index files cannot follow
  // writes) leaves the caller's locks as they were. A lock that cannot be
  // taken raises "TQxSmartDBF.InternalPost: Can not lock DBF record." (an
  // insert: "TQxSmartDBF.InternalAddRecord: Can not lock DBF header." or
  // "... DBF record.") and writes nothing.

  // Writes "*" (or a blank) into the deletion flag of the current record:
  // that byte alone, under the record's lock (released afterwards, see
  // above), so that the rest of the record stays as other programs left
  // it. Raises "TQxSmartDBF.InternalPost: Can not lock DBF record." when
  // the lock is refused.
  virtual void MarkDeleted(bool flag);

  // Writes now what the close would write: on a table held exclusively the
  // header's record count and date of last update and the end-of-file
  // marker, which its appends keep back until then; on a shared table the
  // date after edits, under the header lock. Nothing on a table not open
  // for reading and writing. Raises EQxDBFIoError when a write fails.
  void Flush();

  // Cuts the table back to its first `count` records, to take back appends
  // that must not stay (a batch that failed part-way): the file ends after
  // record `count` with the 0x1A marker (unless the file ends with one
  // already), and the header's count and date are rewritten, so the close
  // has nothing left to redo. A pending edit or insert
  // is cancelled first; afterwards the cursor is on the first record. Takes
  // the header lock, as an append does, so no other program appends
  // meanwhile. Raises EQxDBFBadArgument when `count` is negative or above
  // the record count (a table is never grown here), "TQxSmartDBF.
  // TruncateRecords: Can not lock DBF header." when the lock is refused and
  // EQxDBFIoError when a write fails. REQUIRES: open for writing.
  void TruncateRecords(int32_t count);

  // Writes a new, empty table file from DBFFieldDefs. Raises "TQxSmartDBF.
  // CreateTable: Can not create table while dataset is open" when open.
  void CreateTable();

  // Moves to the nearest acceptable record from `recno`: forward first,
  // then backward; empties the window when none is acceptable.
  void SyncToAcceptable(int32_t recno);

  // ---- dataset hooks used by fields ----
  bool GetFieldData(TField& field, void* buffer) override;
  bool GetUnheldNumberText(TField& field, std::string& text) override;
  void SetFieldData(TField& field, const void* buffer) override;
  std::string Translate(std::string text, bool to_oem) override;
  bool TranslatesText() const override { return file_.OEM(); }
  bool BookmarkValid(const TBookmark& bookmark) override;
  int CompareBookmarks(const TBookmark& a, const TBookmark& b) override;

  // ---- the active index order ----
  // Installs the order navigation follows (null: record order). Not owned;
  // the installer removes it before it goes away. The cursor is not moved.
  void SetActiveOrder(TActiveOrder* order);
  TActiveOrder* ActiveOrder() const { return active_order_; }
  // Whether record `recno` passes the filters, the deletion test and the
  // active order's range (false for a number outside the table).
  // REQUIRES: open.
  bool RecordVisible(int32_t recno);
  // RecordVisible by reading the record in every case, and keeping what was
  // read for LandOnProbed: a seek that will land on the record it finds
  // needs that read anyway, and then no size probe. REQUIRES: open.
  bool ProbeLanding(int32_t recno);
  // Moves the cursor onto record `recno`, as SetRecNo does, with the image
  // ProbeLanding kept for it: nothing is read, and the read window around
  // the record is filled only when the cursor moves on. `lister` is the
  // order whose entry named the record; when the table follows another
  // order, that order is asked whether it holds the record
  // (ReadWindow::LandOn). When the image is not at hand or the table is not
  // browsing, this is SetRecNo.
  void LandOnProbed(int32_t recno, const TActiveOrder* lister);
  // Reads record `recno` as stored (deciphered) into `record` (RecordSize
  // bytes) without moving the cursor; false when it is not in the file.
  bool ReadRecordAt(int32_t recno, uint8_t* record);
  // Runs `body` with `record` (a record image) as the active record, for
  // evaluating expressions on a record that is not current. RecNo() then
  // answers `recno`; without it, the number in the image's trailer, which
  // REQUIRES a whole record buffer (RecBufSize bytes).
  void WithActiveRecord(const uint8_t* record, const std::function<void()>& body);
  void WithActiveRecord(const uint8_t* record, int32_t recno, const std::function<void()>& body);

  // Read calls the cursor made (for tests and diagnostics).
  int64_t ReadCalls() const { return window_.ReadCalls(); }

  // ---- search (smart_dbf_locate.cc, smart_dbf_find.cc) ----
  // Field lists are ";"-separated names; values one TVariant, or an array
  // of one per name (variant.h). An unknown name raises "Field '<name>' not
  // found"; a text value that a number, date or logical field cannot take
  // raises the field's conversion error.
  //
  // The record number of the first record whose fields equal the values
  // (locate_match.h), 0 when none: through the index covering the most
  // leading fields when it covers them all (the index's first visible key,
  // checked against the values), else by reading the table in chunks of
  // BufferSize div RecordSize records, each tested with the filters. An
  // empty or null value, or a text longer than its field, finds nothing.
  // Raises "TQxSmartDBF.LocateRecord: Record size too large" when BufferSize
  // holds no record. REQUIRES: open.
  int32_t LocateRecord(const std::string& key_fields, const TVariant& key_values, TLocateOptions options);
  // LocateRecord, then moves to the record found; false (cursor unchanged)
  // when none.
  bool Locate(const std::string& key_fields, const TVariant& key_values, TLocateOptions options);
  // The values of `result_fields` (one value, or an array for several) of
  // the record LocateRecord finds with LookupOptions, calculated fields
  // computed; null when none. The cursor does not move.
  TVariant Lookup(const std::string& key_fields, const TVariant& key_values, const std::string& result_fields);
  TLocateOptions LookupOptions() const { return lookup_options_; }
  void SetLookupOptions(TLocateOptions options) { lookup_options_ = options; }
  // `value` as a search compares it with `field`: texts for text fields;
  // for number, date and logical fields a text is read by the field's own
  // rules (a blank one is null). REQUIRES: open.
  TVariant SearchValue(TField& field, const TVariant& value);
  // Reads of records the searches made (for tests and benchmarks).
  int64_t SearchReads() const { return search_reads_; }

  // The next record after (before) the current one, or the first (last)
  // with `restart`, that the filters, SetDeleted and the range accept;
  // Filter counts only while Filtered. False (cursor unchanged) when none.
  bool FindRecord(bool restart, bool go_forward);
  bool FindFirst() { return FindRecord(true, true); }
  bool FindLast() { return FindRecord(true, false); }
  bool FindNext() { return FindRecord(false, true); }
  bool FindPrior() { return FindRecord(false, false); }
  // Whether the last FindRecord found a record.
  bool Found() const { return found_; }

  // ---- key ranges ----
  // Limits the table to the records whose fields lie from `low` to `high`
  // (one range key: `values`), through the index covering the fields.
  // Here: raises "TQxSmartDBF: There is no suitable index!", as a table
  // without indexes has none; TQxDBFNTX chooses among its indexes.
  virtual void SetRange(const std::string& fields, const TVariant& values);
  virtual void SetRange(const std::string& fields, const TVariant& low, const TVariant& high);
  // Switches the active index's range off.
  virtual void CancelRange() {}

  // ---- memo fields (smart_dbf_lob.cc) ----
  // The memo file the open table uses ("" when its version has none),
  // whether it is open, and why not when it is missing or unreadable.
  const std::string& LobFileName() const { return lob_file_name_; }
  bool LobFileOpen() const { return memo_.Attached(); }
  const std::string& LobFileError() const { return lob_error_; }
  MemoFile& LobFile() { return memo_; }
  // The table whose memo file holds this table's memos: itself, or for a
  // table nested in another's memo, the outermost parent.
  virtual TQxSmartDBF& MemoHost() { return *this; }
  // Whether `field` keeps its content in the memo file.
  bool IsLobField(const TField& field) const;
  // Where the memo of `field` in the current record lies in the memo file
  // and how it is kept; false when the field points at none.
  bool LobLocation(const TField& field, uint32_t& where, MemoKind& kind) const;
  // The memo of `field` in the current record (text converted from OEM when
  // OEM is set); false when it has none or the memo file is not open.
  // Raises EQxDBFCorruptFile for a damaged memo, "TQxSmartDBF: Lob stream
  // create error!" for a field of no memo kind.
  bool LobContent(TField& field, std::vector<uint8_t>& content);
  // A stream over the memo: empty for bmWrite (and marked modified, so
  // that releasing it stores what was written), else filled with it.
  std::unique_ptr<TQxDBTStream> CreateBlobStream(TField& field, TBlobStreamMode mode);
  // Writes the content to newly taken blocks of the memo file under the
  // memo lock, then points the field of the record being edited at them (an
  // empty content makes the field NULL). The record itself is written by
  // the Post. Raises, before any change, "TQxSmartDBF.SaveLob: the memo file
  // "<name>" is not open..." when the memo file is missing, "TQxSmartDBF:
  // Lob stream save error!" for a field of no memo kind, and "TQxSmartDBF.
  // SaveLob: Can not lock memo file ..." when the lock is refused.
  void SaveLob(TMemoryStream& stream, TField& field);
  // SaveLob into the blocks the field points at, when the old content there
  // is at least as long; elsewhere otherwise.
  void SaveLobInPlace(TMemoryStream& stream, TField& field);
  void SaveLobContent(TField& field, const std::vector<uint8_t>& content, bool in_place);

  // The memo file's life with the table's.
  virtual void CreateLobHandler(uint8_t version_byte, bool has_memo);
  virtual void OpenLobHandler(uint8_t version_byte);
  virtual void CloseLobHandler();
  // Writes the 512-byte header of a new memo file for `version_byte` into
  // `proxy` (nothing for a version without memo file).
  virtual void WriteLobHeader(uint8_t version_byte, TProxyStream& proxy, uint8_t* header);

  // ---- memo pack (smart_dbf_lob_pack.cc); nothing in this system starts one ----
  // Creates the memo file `name` with a fresh header (the block size of the
  // memo file it is to replace); until PackLobHandlerClose every SaveLob
  // writes there and frees no run. Raises when the memo file is not open or
  // `name` cannot be created.
  void PackLobHandlerOpen(const std::string& name);
  // Ends the pack: the new file `new_name` takes the place of `old_name`
  // (for a table in a file by a rename over it; for a table in a stream its
  // bytes are loaded into the memo stream and the file deleted), then the
  // memo file is opened again. Raises "TQxSmartDBF.PackLobHandlerClose: Can
  // not rename file "<new>" to "<old>" !" (or "Can not delete file ...")
  // followed by the system's error code and text.
  void PackLobHandlerClose(const std::string& old_name, const std::string& new_name);
  bool PackingLob() const { return pack_memo_.Attached(); }
  TProxyStream& GetLobStream() { return lob_proxy_; }
  TProxyStream& GetPackLobStream() { return pack_proxy_; }

  // ---- master-detail link (master_link.h) ----
  TDataSource* DataSource() const { return data_link_.DataSource(); }
  void SetDataSource(TDataSource* source) { data_link_.SetDataSource(source); }
  const std::string& MasterFields() const { return data_link_.MasterFields(); }
  void SetMasterFields(const std::string& fields) { data_link_.SetMasterFields(fields); }

 protected:
  void InternalOpen() override;
  void InternalClose() override;
  bool IsCursorOpen() const override;
  void InternalInitFieldDefs() override;
  int32_t GetRecordSize() const override { return record_size_; }
  TGetResult GetRecord(uint8_t* buffer, TGetMode mode, bool do_check) override;
  void InternalFirst() override;
  void InternalLast() override;
  void InternalSetToRecord(uint8_t* buffer) override;
  void InternalGotoBookmark(const uint8_t* bookmark) override;
  void InternalInitRecord(uint8_t* buffer) override;
  void InternalRefresh() override;
  int GetRecNo() override;
  void SetRecNoHook(int recno) override;
  int GetRecordCount() override;
  // Keeps the record image the edit starts from, to post only what changes.
  void InternalEdit() override;
  // Writes the insert or edit; record locks as described at MarkDeleted.
  void InternalPost() override;
  void InternalDelete() override;
  void InternalCancel() override { replaced_lobs_.clear(); }
  // Appends `buffer` as the new last record (always at the end).
  void InternalAddRecord(uint8_t* buffer, bool append);
  void GetBookmarkData(const uint8_t* buffer, uint8_t* data) const override;
  void SetBookmarkData(uint8_t* buffer, const uint8_t* data) override;
  TBookmarkFlag GetBookmarkFlag(const uint8_t* buffer) const override;
  void SetBookmarkFlag(uint8_t* buffer, TBookmarkFlag flag) override;

  // ---- the keys of the table's indexes (TQxDBFNTX keeps them) ----
  // After record `recno` was written: answer the record the cursor should
  // show (0: the active order's first record).
  virtual int32_t KeysAppended(const uint8_t* record, int32_t recno) {
    (void)record;
    return recno;
  }
  virtual int32_t KeysPosted(const uint8_t* before, const uint8_t* after, int32_t recno) {
    (void)before;
    (void)after;
    return recno;
  }
  // Whether posts must keep the record image they overwrite.
  virtual bool KeepsKeys() const { return false; }
  virtual void FileLockTaken() {}
  // Before the file lock goes; false keeps it (the indexes could not write
  // what they kept back).
  virtual bool FileLockEnding() { return true; }

  // The record buffer field access and the deletion test work on.
  uint8_t* GetActiveRecBuf();
  bool IsRecordAccepted();
  // The index search of LocateRecord: true, with the record number in
  // `recno` (0: none), when an index covers every field of `fields`.
  virtual bool IndexLocate(const std::string& fields, const std::vector<TVariant>& values, bool partial,
                           int32_t& recno) {
    (void)fields, (void)values, (void)partial, (void)recno;
    return false;
  }
  // The values of a range or search over `fields`, each as SearchValue
  // gives it; raises for an unknown field or a count that differs.
  std::vector<TVariant> SearchValues(const std::string& fields, const TVariant& values);
  // Sets the master-detail range (the open calls it once indexes are open).
  void ApplyMasterRange() { data_link_.ApplyMasterRange(); }
  // Whether the window's current record passes the filters.
  bool CurrentSlotAccepted();
  // The codec settings of the open table; rebuilt by the open and by the
  // settings they depend on.
  const CodecContext& Codec() const { return codec_; }
  void RefreshCodec();
  DbfFile& File() { return file_; }
  // CreateTable's work, for a table that makes its storage while opening.
  void WriteNewTable();
  ReadWindow& Window() { return window_; }

  // Lock state, cleared by every open.
  bool file_locked_ = false;
  bool header_locked_ = false;
  bool lob_locked_ = false;
  std::vector<int32_t> locked_records_;

 private:
  TGetResult FetchRecord(uint8_t* buffer, TGetMode mode);
  TGetResult FetchAcceptable(uint8_t* buffer, TGetMode mode);
  void CopySlot(uint8_t* buffer);
  void FreeOpenState();
  // The compiled form of Filter with the current options, or none for an
  // empty text. Raises when no compiler is registered or the text is bad.
  std::unique_ptr<TRecordFilter> CompileFilter(const std::string& text, TFilterOptions options);
  // Installs a new text or options while open and filtered.
  void ChangeFilter(const std::string& text, TFilterOptions options);
  int32_t RecNoOf(const uint8_t* buffer) const;
  bool NoLockMode() const;
  // Reads record `recno` into the probe buffer; false when it cannot.
  bool ReadProbe(int32_t recno);
  // IsRecordAccepted for the probe buffer.
  bool ProbeAccepted();
  // Scrolls onto record `recno` with the image ProbeLanding kept (read
  // again when the scroll event read elsewhere); `listed`: the active
  // order, if any, is known to hold the record.
  void LandOnImage(int32_t recno, bool listed);
  // Attempts `attempt` (a callable answering bool) up to WaitBusyRes
  // times, a millisecond apart. Defined beside the lock operations, its
  // only callers.
  template <typename Attempt>
  bool AttemptLoop(const Attempt& attempt) const;
  // Opened exclusively for writing: nobody else reads the header or
  // appends until the close, so the record count lives in memory.
  bool HoldsFileAlone() const;
  // The header lock, re-reading the header image when `reread`.
  bool TakeHeaderLock(bool reread);
  // Writes record `recno` through RecordIo, with the 0x1A byte after it in
  // the same call when `end_marker`; raises on failure.
  void WriteRecord(int32_t recno, const uint8_t* record, bool end_marker);
  // Puts the cursor on record `recno`, whose bytes `record` were just
  // written, from the window when it holds the record, else from `record`;
  // only a record the filters refuse makes it search and read.
  void ShowWrittenRecord(int32_t recno, const uint8_t* record);
  // Reads record `recno` from the file into `record`; raises on failure.
  void ReadRecordImage(int32_t recno, uint8_t* record);
  // Puts the cursor where the index keys placed the written record.
  void ShowPlacedRecord(int32_t recno, int32_t target, const uint8_t* record);
  // Writes the deletion flag byte of record `recno` alone, through RecordIo.
  void WriteDeletionFlag(int32_t recno, uint8_t flag);
  // The close's writes: the date of last update after record writes made
  // under record locks only, under the header lock, and the end-of-file
  // marker when the table is held exclusively.
  void FinishWrites();
  void FillAutoIncrements(uint8_t* buffer);
  // LocateRecord's scan, and the buffer of its chunks (BufferSize bytes).
  int32_t ScanLocate(const std::vector<TField*>& fields, const std::vector<TVariant>& values,
                     TLocateOptions options);
  uint8_t* ScanBuffer();
  // Whether record `recno`, read through the one read path, has the values.
  bool RecordMatches(const std::vector<TField*>& fields, const std::vector<TVariant>& values,
                     TLocateOptions options, int32_t recno);
  void PostEdit();
  std::optional<uint32_t> LobPointer(const TField& field) const;
  // Forgets the replaced runs whose field in `stored` (the record as the
  // file holds it under the post's lock) no longer points at them.
  void KeepReplacedLobsOf(const uint8_t* stored);
  // Gives the runs the posted record replaced back to the free list.
  void ReleaseReplacedLobs() noexcept;
  [[noreturn]] void RaiseWriteError();

  // One mutex per lock operation, held for the whole operation.
  std::mutex lock_record_mutex_, unlock_record_mutex_, flock_mutex_, unlock_mutex_;
  std::mutex lock_header_mutex_, unlock_header_mutex_, lock_lob_mutex_, unlock_lob_mutex_;

  DbfFile file_;
  TProxyStream lob_proxy_;        // the memo file
  MemoFile memo_{lob_proxy_};
  std::string lob_file_name_;     // the memo file the open looked for
  std::string lob_error_;         // why it is not open
  struct ReplacedLob {
    const TQxDBFFieldDef* def;
    uint32_t block;
  };
  std::vector<ReplacedLob> replaced_lobs_;  // dBase IV runs to free once posted
  TProxyStream pack_proxy_;       // the new memo file of a pack
  MemoFile pack_memo_{pack_proxy_};
  TQxDBFCrypt crypt_{this};  // the table's cipher, the default record transform
  RecordIo io_;         // every record read and write: file_ through the transform
  ReadWindow window_;   // the cursor's records, read through io_
  TAccessMode access_mode_;
  std::string file_name_;
  TProxyStreamType storage_type_ = pstFile;
  TStream* outer_stream_ = nullptr;
  TStream* outer_lob_stream_ = nullptr;
  int32_t buffer_size_ = 4096;
  int32_t wait_busy_res_ = 3000;
  LockProtocolType lock_protocol_ = lpNone;
  LockProtocolType lob_lock_protocol_ = lpNone;
  int32_t lob_block_size_ = 512;
  bool set_deleted_ = false;
  bool fast_post_record_ = false;
  bool trim_c_type_ = false;
  bool trim_in_locate_ = false;
  bool create_now_ = false;
  std::string index_name_;
  TFilterOptions filter_options_ = 0;
  std::unique_ptr<TRecordFilter> compiled_filter_;  // Filter while open and filtered
  TActiveOrder* active_order_ = nullptr;             // not owned

  int32_t record_size_ = 0;
  TrackedBuffer blank_buffer_;   // blank record of end-of-data results and SetRecNo probes
  TrackedBuffer filter_buffer_;  // fetch target while filters are evaluated
  TrackedBuffer key_buffer_;     // the set-key state's buffer
  TrackedBuffer blank_image_;    // the record image a new record starts from
  TrackedBuffer landing_;        // record image ProbeLanding kept ...
  int32_t landing_recno_ = 0;    // ... for this record (0: none)
  uint8_t* sync_record_ = nullptr;  // temporary active record of SyncToAcceptable
  int32_t sync_recno_ = 0;          // its record number when given; 0: its trailer's
  bool filling_auto_inc_ = false;   // the append writes "+" fields
  bool date_pending_ = false;       // records written since the header's date was set
  // The record count of a table held alone (-1 otherwise), and whether the
  // file's header count, date and end marker lag behind it.
  int32_t held_count_ = -1;
  bool header_pending_ = false;
  std::vector<uint8_t> edit_start_; // record image when the edit began
  CodecContext codec_;              // field codec settings of the open table
  TrackedBuffer scan_buffer_;       // LocateRecord's chunks
  int64_t search_reads_ = 0;        // record reads of the searches
  TLocateOptions lookup_options_ = 0;
  bool found_ = false;              // the last FindRecord found a record
  TQxDataLink data_link_{*this};    // the master-detail link
};

}  // namespace qxdbf
