/*
 * Implements the table's dataset side: settings that are refused while active, opening and closing
 * the file, record buffers, bookmarks, filters and field access. InternalOpen configures the
 * proxy, reads the header and sizes io_ and the read window from the record length. It then fills
 * the first window and allocates the per-open buffers, which FreeOpenState releases again on close
 * and in the destructor. A record buffer carries a trailer after the record bytes holding the
 * record number, a status byte and the bookmark flag. Every record image passes through io_, whose
 * transform defaults to a cipher over crypt_, the same cipher both memo handlers are given.
 */
#include "dbf/smart_dbf.h"

#include <cstring>
#include <exception>

#include "dbf/code_page.h"
#include "dbf/crypt_record_transform.h"
#include "dbf/errors.h"
#include "dbf/table_creator.h"

namespace qxdbf {

namespace {

// These field types are handed over as their stored bytes rather than converted, which
// InternalInitFieldDefs uses to size their field buffers.
bool TravelsAsStoredBytes(TFieldType type) {
  switch (type) {
    case ftBytes: case ftMemo: case ftBlob: case ftGraphic: case ftParadoxOle: case ftDataSet:
      return true;
    default:
      return false;
  }
}

}  // namespace

// window_ is given io_ by reference, and the default transform and both memo handlers share
// crypt_, so one Rekey changes the key for all of them.
TQxSmartDBF::TQxSmartDBF() : io_(file_), window_(io_) {
  io_.SetTransform(std::make_unique<CryptRecordTransform>(crypt_));
  memo_.SetCipher(&crypt_);
  pack_memo_.SetCipher(&crypt_);
}

TQxSmartDBF::~TQxSmartDBF() {
  // Never raises: whatever fails while closing, the files are closed.
  try {
    // Close may raise. The catch still closes both the table and the memo stream, and
    // FreeOpenState runs on both paths, so no tracked buffer outlives the table.
    Close();
  } catch (...) {
    file_.Proxy().Close();
    lob_proxy_.Close();
  }
  FreeOpenState();
}

// ---- settings ---------------------------------------------------------------

void TQxSmartDBF::SetLockProtocol(LockProtocolType protocol) {
  if (Active())
    throw EQxDBFError("TQxSmartDBF.SetLockProtocol: Can't change lock protocol while dataset is active!");
  lock_protocol_ = protocol;
}

void TQxSmartDBF::SetLobLockProtocol(LockProtocolType protocol) {
  if (Active())
    throw EQxDBFError("TQxSmartDBF.SetLobLockProtocol: Can't change lock protocol while dataset is active!");
  lob_lock_protocol_ = protocol;
}

void TQxSmartDBF::SetRecordTransform(std::unique_ptr<TRecordTransform> transform) {
  if (Active())
    throw EQxDBFError("TQxSmartDBF.SetRecordTransform: Can't change record transform while dataset is active!");
  // A null transform restores the default cipher over crypt_ rather than leaving io_ with no
  // transform.
  if (transform == nullptr) transform = std::make_unique<CryptRecordTransform>(crypt_);
  io_.SetTransform(std::move(transform));
}

void TQxSmartDBF::SetSetDeleted(bool value) {
  if (!Active()) {
    set_deleted_ = value;
    return;
  }
  // The switch needs browse mode, and Refresh then rebuilds the visible records under the new
  // rule.
  CheckBrowseMode();
  set_deleted_ = value;
  Refresh();
}

void TQxSmartDBF::SetFiltered(bool value) {
  if (!Active()) {
    TDataSet::SetFiltered(value);
    return;
  }
  CheckBrowseMode();
  // The filter is compiled before Filtered changes, so a bad text raises with the state untouched.
  // Turning filtering off drops the compiled filter so nothing evaluates it.
  if (value && !compiled_filter_) compiled_filter_ = CompileFilter(Filter(), filter_options_);
  if (!value) compiled_filter_.reset();
  if (value == Filtered()) return;
  TDataSet::SetFiltered(value);
  Refresh();
}

void TQxSmartDBF::SetFilter(const std::string& filter) {
  // While a filter is in force, a new text is compiled at once through ChangeFilter. Otherwise it
  // is only stored, to be compiled on open or when filtering is switched on.
  if (Active() && Filtered()) {
    ChangeFilter(filter, filter_options_);
    return;
  }
  TDataSet::SetFilter(filter);
}

void TQxSmartDBF::SetFilterOptions(TFilterOptions options) {
  if (Active() && Filtered()) {
    ChangeFilter(Filter(), options);
    return;
  }
  filter_options_ = options;
}

void TQxSmartDBF::ChangeFilter(const std::string& text, TFilterOptions options) {
  CheckBrowseMode();
  // Compiled first, so that a bad text changes nothing.
  std::unique_ptr<TRecordFilter> compiled = CompileFilter(text, options);
  TDataSet::SetFilter(text);
  filter_options_ = options;
  compiled_filter_ = std::move(compiled);
  Refresh();
}

std::unique_ptr<TRecordFilter> TQxSmartDBF::CompileFilter(const std::string& text,
                                                          TFilterOptions options) {
  // An empty text yields null, so no compiled filter is evaluated.
  if (text.empty()) return nullptr;
  const TFilterCompiler& compiler = RegisteredFilterCompiler();
  // With no registered compiler, a non-empty filter text raises instead of being ignored.
  if (!compiler)
    throw EQxDBFError("TQxSmartDBF.SetFiltered: no filter expression compiler is registered");
  return compiler(*this, text, options);
}

void TQxSmartDBF::SetCreateNow(bool value) {
  // Setting true creates the file immediately, which raises while the table is active. Setting
  // false only records the flag.
  create_now_ = value;
  if (value) CreateTable();
}

// ---- open and close ---------------------------------------------------------

void TQxSmartDBF::InternalOpen() {
  // Lock and pending-write state left by an earlier open is forgotten before the file is opened
  // again.
  file_locked_ = header_locked_ = lob_locked_ = false;
  locked_records_.clear();
  date_pending_ = false;
  // The key always follows the current Password.
  crypt_.Rekey();

  // The proxy is configured from the table's settings on every open, so settings changed while
  // closed take effect here.
  TProxyStream& proxy = file_.Proxy();
  proxy.SetFileName(file_name_);
  proxy.AccessMode().SetAccessMode(access_mode_.AccessMode());
  proxy.SetProxyStreamType(storage_type_);
  proxy.SetOuterStream(outer_stream_);
  proxy.OnLockEvent = OnOuterStreamLock;
  proxy.OnUnlockEvent = OnOuterStreamUnlock;
  proxy.Open();
  if (!proxy.IsOpen())
    throw EQxDBFIoError(OpenErrorMessage(file_name_, proxy.LastErrorText()));

  // The header must be read first: it supplies the version for the memo handler and the record
  // length that io_, the window and the buffers below are sized by.
  file_.ReadHeader();
  OpenLobHandler(file_.Header().VersionByte());
  record_size_ = file_.RecordLength();
  // The record count is cached only when HoldsFileAlone answers true; -1 marks it as not cached.
  held_count_ = HoldsFileAlone() ? file_.RecordCount() : -1;
  header_pending_ = false;
  io_.Allocate(this, record_size_);
  window_.Allocate(this, buffer_size_, record_size_);
  CreateDefaultFields();
  RefreshCodec();
  // The first window is read from the start of the table before any record is fetched.
  window_.InternalFirst();
  blank_buffer_ = TrackedBuffer(this, "TQxSmartDBF", RecBufSize());
  landing_ = TrackedBuffer(this, "TQxSmartDBF", record_size_);
  landing_recno_ = 0;
  filter_buffer_ = TrackedBuffer(this, "TQxSmartDBF", RecBufSize());
  key_buffer_ = TrackedBuffer(this, "TQxSmartDBF", RecBufSize());
  // Fixed while the table is open: built once, copied for every new record.
  blank_image_ = TrackedBuffer(this, "TQxSmartDBF", record_size_);
  BlankRecordImage(blank_image_.data(), record_size_, file_.FieldDefs(), Codec());
  // The filter is compiled last, once the field objects it binds to exist. A bad text raises out
  // of InternalOpen.
  if (Filtered()) compiled_filter_ = CompileFilter(Filter(), filter_options_);
}

void TQxSmartDBF::InternalInitFieldDefs() {
  file_.ReadFieldDescriptors();
  auto& defs = MutableFieldDefs();
  TQxDBFFieldDefs& dbf_defs = file_.FieldDefs();
  for (int i = 0; i < dbf_defs.Count(); ++i) {
    TQxDBFFieldDef& d = dbf_defs[i];
    if (!d.HasDataSetField()) continue;
    TFieldDef def;
    def.name = d.Name();
    def.data_type = d.Layout().data_type;
    def.size = d.Layout().data_size;
    // Memo pointers, byte fields and decimal records travel as their
    // stored bytes: the field's buffer must hold all of them, also when
    // they are as short as a 4-byte memo pointer.
    if (def.size == 0 && def.data_type != ftFloat &&
        (FieldBufferSize(d) > 8 || TravelsAsStoredBytes(def.data_type)))
      def.size = FieldBufferSize(d);
    def.precision = d.Layout().precision;
    def.source = &d;
    defs.push_back(def);
  }
}

void TQxSmartDBF::FreeOpenState() {
  // The compiled filter holds the open's field objects.
  compiled_filter_.reset();
  // After a buffer is Reset its data is null, which InternalInitRecord tests on blank_image_ to
  // know whether the table is open.
  window_.Free();
  io_.Free();
  blank_buffer_.Reset();
  filter_buffer_.Reset();
  key_buffer_.Reset();
  blank_image_.Reset();
  landing_.Reset();
  landing_recno_ = 0;
  scan_buffer_.Reset();
  sync_record_ = nullptr;
}

void TQxSmartDBF::InternalClose() {
  FreeOpenState();
  CloseLobHandler();
  TProxyStream& proxy = file_.Proxy();
  // The guard clears the pending flags and the cached count on every way out: the early return for
  // an unopened proxy, a normal close and a rethrown FinishWrites error.
  struct Forget {
    TQxSmartDBF& table;
    ~Forget() {
      table.date_pending_ = table.header_pending_ = false;
      table.held_count_ = -1;
    }
  } forget{*this};
  if (!proxy.IsOpen()) return;
  // Pending writes are finished only for a read-write open. If finishing raises, the proxy is
  // still closed before the error passes on.
  if (access_mode_.OpenReadWrite()) {
    try {
      FinishWrites();
    } catch (...) {
      proxy.Close();
      throw;
    }
  }
  proxy.Close();
}

void TQxSmartDBF::Flush() {
  // Writes pending changes without closing, and does nothing when inactive, not open or read-only.
  if (Active() && file_.Proxy().IsOpen() && access_mode_.OpenReadWrite()) FinishWrites();
}

bool TQxSmartDBF::IsCursorOpen() const { return const_cast<DbfFile&>(file_).Proxy().IsOpen(); }

void TQxSmartDBF::CreateTable() {
  if (Active())
    throw EQxDBFError("TQxSmartDBF.CreateTable: Can not create table while dataset is open");
  WriteNewTable();
}

void TQxSmartDBF::WriteNewTable() {
  TProxyStream& proxy = file_.Proxy();
  proxy.SetFileName(file_name_);
  proxy.AccessMode().SetAccessMode(access_mode_.AccessMode());
  proxy.SetProxyStreamType(storage_type_);
  proxy.SetOuterStream(outer_stream_);
  // The file is created from file_'s current field definitions and version settings. When memo
  // fields exist, the memo version it chose is stored before the memo handler is created.
  const CreatedTable created =
      CreateTableFile(proxy, file_.FieldDefs(), file_.DbfVersion(), file_.FoxTableFlag(), file_.OEM());
  if (created.has_memo) file_.SetLobVersion(created.lob_version);
  CreateLobHandler(created.version_byte, created.has_memo);
}

// ---- record buffers ---------------------------------------------------------

int32_t TQxSmartDBF::RecNoOf(const uint8_t* buffer) const {
  int32_t recno = 0;
  // The record number is kept as 4 raw bytes at kTrailerRecNo after the record bytes. memcpy reads
  // it without assuming alignment.
  std::memcpy(&recno, buffer + record_size_ + kTrailerRecNo, 4);
  return recno;
}

void TQxSmartDBF::InternalInitRecord(uint8_t* buffer) {
  // The whole buffer, trailer included, is spaced first. The record part then takes the blank
  // image built at open, or is built here when the table is not open.
  std::memset(buffer, ' ', static_cast<size_t>(RecBufSize()));
  if (blank_image_.data() != nullptr)
    std::memcpy(buffer, blank_image_.data(), static_cast<size_t>(record_size_));
  else
    BlankRecordImage(buffer, record_size_, file_.FieldDefs(), Codec());
  const int32_t zero = 0;
  // Record number 0, blank status and bfInserted mark a new record that is not yet in the file.
  std::memcpy(buffer + record_size_ + kTrailerRecNo, &zero, 4);
  buffer[record_size_ + kTrailerStatus] = kStatusBlank;
  buffer[record_size_ + kTrailerFlag] = bfInserted;
}

void TQxSmartDBF::GetBookmarkData(const uint8_t* buffer, uint8_t* data) const {
  std::memcpy(data, buffer + record_size_ + kTrailerRecNo, 4);
}

void TQxSmartDBF::SetBookmarkData(uint8_t* buffer, const uint8_t* data) {
  std::memcpy(buffer + record_size_ + kTrailerRecNo, data, 4);
}

TBookmarkFlag TQxSmartDBF::GetBookmarkFlag(const uint8_t* buffer) const {
  return static_cast<TBookmarkFlag>(buffer[record_size_ + kTrailerFlag]);
}

void TQxSmartDBF::SetBookmarkFlag(uint8_t* buffer, TBookmarkFlag flag) {
  buffer[record_size_ + kTrailerFlag] = flag;
}

bool TQxSmartDBF::BookmarkValid(const TBookmark& bookmark) {
  // A bookmark is valid when its first 4 bytes name a record from 1 to the record count. Anything
  // shorter than 4 bytes is never valid.
  if (bookmark.size() < 4) return false;
  int32_t recno = 0;
  std::memcpy(&recno, bookmark.data(), 4);
  return recno >= 1 && recno <= GetRecordCount();
}

int TQxSmartDBF::CompareBookmarks(const TBookmark& a, const TBookmark& b) {
  // Empty bookmarks equal each other and sort before every non-empty one.
  if (a.empty() && b.empty()) return 0;
  if (a.empty()) return -1;
  if (b.empty()) return 1;
  int32_t x = 0, y = 0;
  std::memcpy(&x, a.data(), 4);
  std::memcpy(&y, b.data(), 4);
  // With an active order, both records are read and compared by key, so bookmarks sort in the
  // order's sequence. Records 7 and 3 keyed "A" and "B" compare as -1. If either read does not
  // return exactly one record, the comparison falls back to record numbers.
  if (active_order_ != nullptr && x != y && Active()) {
    // In the active order's sequence: by the keys of the two records.
    std::vector<uint8_t> ra(static_cast<size_t>(record_size_)), rb(static_cast<size_t>(record_size_));
    if (io_.Read(x, 1, ra.data()) == 1 && io_.Read(y, 1, rb.data()) == 1) {
      const int c = active_order_->CompareRecords(ra.data(), x, rb.data(), y);
      return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
  }
  return x < y ? -1 : (x > y ? 1 : 0);
}

// ---- field values -----------------------------------------------------------

void TQxSmartDBF::RefreshCodec() {
  // The codec context copies the settings the field routines need. Changes to them, such as
  // trim_c_type_, reach field access only through RefreshCodec.
  CodecContext& ctx = codec_;
  ctx.dbf_version = file_.DbfVersion();
  ctx.lob_version = file_.LobVersion();
  ctx.trim_c_type = trim_c_type_;
  ctx.null_flags_offset = file_.FieldDefs().NullFlagsOffset();
  ctx.null_flags_width = file_.FieldDefs().NullFlagsWidth();
  ctx.filling_auto_inc = filling_auto_inc_;
}

bool TQxSmartDBF::GetFieldData(TField& field, void* buffer) {
  if (field.FieldKind() == fkCalculated) return GetCalcFieldData(field, buffer);
  const uint8_t* record = GetActiveRecBuf();
  // No value is reported when there is no active record buffer or the field has no file definition
  // attached.
  if (record == nullptr || field.Tag() == nullptr) return false;
  return ReadFieldData(*static_cast<const TQxDBFFieldDef*>(field.Tag()), record, Codec(), buffer);
}

bool TQxSmartDBF::GetUnheldNumberText(TField& field, std::string& text) {
  if (field.FieldKind() == fkCalculated) return false;
  const uint8_t* record = GetActiveRecBuf();
  if (record == nullptr || field.Tag() == nullptr) return false;
  return UnheldNumberText(*static_cast<const TQxDBFFieldDef*>(field.Tag()), record, Codec(), text);
}

void TQxSmartDBF::SetFieldData(TField& field, const void* buffer) {
  // A read-only field may still be set while a key is being edited or a filter is being evaluated.
  if (field.ReadOnly() && State() != dsSetKey && State() != dsFilter)
    throw EQxDBFError("Field '" + field.DisplayName() + "' cannot be modified");
  if (field.FieldKind() == fkCalculated) {
    SetCalcFieldData(field, buffer);
    return;
  }
  uint8_t* record = GetActiveRecBuf();
  if (record == nullptr || field.Tag() == nullptr)
    throw EQxDBFError("Field '" + field.DisplayName() + "' has no record to write to");
  WriteFieldData(*static_cast<const TQxDBFFieldDef*>(field.Tag()), record, Codec(), buffer);
  // DataChanged is not raised while computing calculated fields, evaluating a filter or setting a
  // new value.
  if (State() != dsCalcFields && State() != dsFilter && State() != dsNewValue) DataChanged(field);
}

std::string TQxSmartDBF::Translate(std::string text, bool to_oem) {
  // Only an OEM table translates; any other table returns the text unchanged in either direction.
  if (!file_.OEM()) return text;
  return to_oem ? AnsiToOem(std::move(text)) : OemToAnsi(std::move(text));
}

}  // namespace qxdbf
