/*
 * Implements the generic dataset cursor over the hooks a derived table supplies (InternalOpen,
 * GetRecord, InternalFirst and the rest). Two record buffers take turns: each move reads into
 * fetch_, computes its calculated fields, then swaps it with active_, so a failed read leaves the
 * shown record untouched. bof_, eof_, has_record_ and cursor_synced_ track where the table's
 * cursor stands relative to the shown record. Each change is sent to nested datasets and to
 * attached data sources through copies of their lists, because a listener may detach while it
 * hears the event.
 */
#include "dbf/dataset.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "dbf/errors.h"
#include "dbf/mem_mgr.h"

namespace qxdbf {

TDataSet::TDataSet() = default;

TDataSet::~TDataSet() {
  // A derived table closes itself first (its hooks are gone by now); this
  // only returns what is left.
  FreeBuffers();
  // Iterates a copy, because SetDataSet(nullptr) calls DetachDataSource, which erases from
  // data_sources_.
  for (TDataSource* source : std::vector<TDataSource*>(data_sources_)) source->SetDataSet(nullptr);
  NotifyNested(peGone);
}

void TDataSet::CheckActive() const {
  if (state_ == dsInactive) throw EQxDBFError("Cannot perform this operation on a closed dataset");
}

// ---- lifecycle --------------------------------------------------------------

void TDataSet::SetActive(bool active) {
  if (active)
    Open();
  else
    Close();
}

void TDataSet::Open() {
  if (Active()) return;
  Fire(BeforeOpen);
  state_ = dsOpening;
  try {
    InternalOpen();
  } catch (...) {
    // The open failed part-way: let the table release what it took.
    try {
      CloseCursor();
    } catch (...) {
    }
    state_ = dsInactive;
    throw;
  }
  state_ = dsBrowse;
  has_record_ = false;
  modified_ = false;
  // The open left the table's cursor before the first record: fetch it.
  has_record_ = FetchInto(gmNext);
  cursor_synced_ = true;
  bof_ = true;
  eof_ = !has_record_;
  // Tables nested in the records load what this open shows.
  NotifyNested(peOpened);
  Fire(AfterOpen);
  // Links first learn that the dataset is open, then that its records changed.
  NotifyDataSources(deUpdateState);
  NotifyDataSources(deDataSetChange);
}

void TDataSet::Close() {
  if (!Active()) return;
  Fire(BeforeClose);
  // Nested tables hear peClosing while this dataset still reads as open.
  NotifyNested(peClosing);
  state_ = dsInactive;
  CloseCursor();
  Fire(AfterClose);
  NotifyDataSources(deUpdateState);
}

void TDataSet::CloseCursor() {
  try {
    InternalClose();
  } catch (...) {
    // The fields and buffers go away whether or not InternalClose succeeds.
    DestroyDefaultFields();
    throw;
  }
  DestroyDefaultFields();
}

void TDataSet::InternalHandleException() {}

void TDataSet::CreateDefaultFields() {
  // Data fields come from the table's definitions, and those of type ftUnknown get no field.
  // Calculated fields are kept across opens and are appended after the data fields.
  field_defs_.clear();
  InternalInitFieldDefs();
  fields_.clear();
  field_list_.clear();
  for (const TFieldDef& def : field_defs_) {
    if (def.data_type == ftUnknown) continue;
    auto field = std::make_unique<TField>(*this, def.name, def.data_type, def.size, fkData);
    field->SetTag(def.source);
    field_list_.push_back(field.get());
    fields_.push_back(std::move(field));
  }
  calc_fields_size_ = 0;
  for (auto& calc : calc_fields_) {
    calc->calc_offset_ = calc_fields_size_;
    // Each calculated slot is one null-flag byte followed by the data. For sizes 4 and 8 the
    // offsets are 0 and 5, and the total is 14.
    calc_fields_size_ += 1 + calc->DataSize();
    field_list_.push_back(calc.get());
  }
  // Field numbers are 1-based over field_list_, so data fields come before calculated ones.
  for (size_t i = 0; i < field_list_.size(); ++i) field_list_[i]->field_no_ = static_cast<int>(i) + 1;
  AllocateBuffers();
}

void TDataSet::DestroyDefaultFields() {
  FreeBuffers();
  fields_.clear();
  field_list_.clear();
  has_record_ = false;
}

TField& TDataSet::AddCalculatedField(const std::string& name, TFieldType type, int32_t size) {
  if (Active()) throw EQxDBFError("Cannot perform this operation on an open dataset");
  calc_fields_.push_back(std::make_unique<TField>(*this, name, type, size, fkCalculated));
  return *calc_fields_.back();
}

uint8_t* TDataSet::AllocRecordBuffer() {
  return static_cast<uint8_t*>(GlobalMemMgr().MemAlloc(this, "TDataSet", RecBufSize()));
}

void TDataSet::FreeRecordBuffer(uint8_t*& buffer) {
  GlobalMemMgr().MemFree(buffer);
  buffer = nullptr;
}

void TDataSet::AllocateBuffers() {
  FreeBuffers();
  active_ = AllocRecordBuffer();
  fetch_ = AllocRecordBuffer();
  // Both buffers start filled with spaces.
  std::memset(active_, ' ', static_cast<size_t>(RecBufSize()));
  std::memset(fetch_, ' ', static_cast<size_t>(RecBufSize()));
}

void TDataSet::FreeBuffers() {
  if (active_) GlobalMemMgr().MemFree(active_);
  if (fetch_) GlobalMemMgr().MemFree(fetch_);
  active_ = fetch_ = nullptr;
  // calc_buffer_ may point into a freed buffer, so it is cleared too.
  calc_buffer_ = nullptr;
}

// ---- navigation -------------------------------------------------------------

bool TDataSet::FetchInto(TGetMode mode) {
  // On failure nothing is swapped and active_ still holds the shown record; the caller decides
  // what has_record_ becomes.
  if (GetRecord(fetch_, mode, true) != grOK) return false;
  CalculateFields(fetch_);
  std::swap(active_, fetch_);
  has_record_ = true;
  return true;
}

// After a move that found nothing the table's cursor stands beyond the
// current record; put it back before moving again.
void TDataSet::SyncCursor() {
  // Only a move that found nothing leaves the cursor unsynced.
  if (!cursor_synced_ && has_record_) InternalSetToRecord(active_);
  cursor_synced_ = true;
}

void TDataSet::ScrollTo(const std::function<void()>& position, TGetMode mode) {
  CheckActive();
  CheckBrowseMode();
  FireBeforeScroll();
  position();
  has_record_ = FetchInto(mode);
  cursor_synced_ = true;
  // First sets bof_ and Last sets eof_; either one sets both when the table is empty.
  bof_ = mode == gmNext || !has_record_;
  eof_ = mode == gmPrior || !has_record_;
  FireAfterScroll();
  NotifyDataSources(deDataSetChange);
}

void TDataSet::First() {
  ScrollTo([this] { InternalFirst(); }, gmNext);
}

void TDataSet::Last() {
  ScrollTo([this] { InternalLast(); }, gmPrior);
}

void TDataSet::Next() {
  CheckActive();
  CheckBrowseMode();
  // At the end, Next returns without firing any scroll events.
  if (eof_) return;
  FireBeforeScroll();
  SyncCursor();
  const bool moved = FetchInto(gmNext);
  if (moved) {
    bof_ = false;
  } else {
    eof_ = true;
    // The shown record stays, but the table's cursor has gone past it, so the next move first
    // calls SyncCursor.
    cursor_synced_ = false;
  }
  FireAfterScroll();
  if (moved) NotifyDataSources(deDataSetScroll, 1);
}

void TDataSet::Prior() {
  CheckActive();
  CheckBrowseMode();
  if (bof_) return;
  FireBeforeScroll();
  SyncCursor();
  const bool moved = FetchInto(gmPrior);
  if (moved) {
    eof_ = false;
  } else {
    bof_ = true;
    cursor_synced_ = false;
  }
  FireAfterScroll();
  if (moved) NotifyDataSources(deDataSetScroll, -1);
}

int TDataSet::MoveBy(int distance) {
  int moved = 0;
  // Counts only the steps taken: MoveBy(5) with two records ahead makes the third Next hit the end
  // and returns 2.
  for (; distance > 0 && !eof_; --distance) {
    Next();
    if (!eof_) ++moved;
  }
  for (; distance < 0 && !bof_; ++distance) {
    Prior();
    if (!bof_) --moved;
  }
  return moved;
}

// An insert in progress counts as non-empty even without a fetched record.
bool TDataSet::IsEmpty() const { return !has_record_ && state_ != dsInsert; }

int TDataSet::RecordCount() {
  CheckActive();
  return GetRecordCount();
}

int TDataSet::RecNo() {
  if (!Active()) return -1;
  return GetRecNo();
}

void TDataSet::SetRecNo(int recno) {
  CheckActive();
  CheckBrowseMode();
  SetRecNoHook(recno);
}

void TDataSet::Resync() {
  cursor_synced_ = true;
  // Falls back from the current record to the next one, then to the prior one. Only when all three
  // fail does the dataset read as empty.
  if (FetchInto(gmCurrent) || FetchInto(gmNext) || FetchInto(gmPrior)) {
    bof_ = eof_ = false;
  } else {
    has_record_ = false;
    bof_ = eof_ = true;
  }
  NotifyDataSources(deDataSetChange);
}

TBookmark TDataSet::GetBookmark() {
  TBookmark bookmark;
  // A closed dataset or one without a record gives an empty bookmark.
  if (!Active() || !has_record_) return bookmark;
  bookmark.resize(static_cast<size_t>(BookmarkSize()));
  GetBookmarkData(active_, bookmark.data());
  return bookmark;
}

void TDataSet::GotoBookmark(const TBookmark& bookmark) {
  CheckActive();
  // An empty bookmark is ignored, and no scroll events fire.
  if (bookmark.empty()) return;
  CheckBrowseMode();
  FireBeforeScroll();
  InternalGotoBookmark(bookmark.data());
  Resync();
  FireAfterScroll();
}

bool TDataSet::BookmarkValid(const TBookmark& bookmark) { return !bookmark.empty(); }

int TDataSet::CompareBookmarks(const TBookmark& a, const TBookmark& b) {
  // An empty bookmark sorts before any other; otherwise TBookmark's own operator< decides.
  if (a.empty() && b.empty()) return 0;
  if (a.empty()) return -1;
  if (b.empty()) return 1;
  return a < b ? -1 : (b < a ? 1 : 0);
}

void TDataSet::Refresh() {
  CheckActive();
  CheckBrowseMode();
  InternalRefresh();
  Resync();
}

void TDataSet::SetFiltered(bool value) { filtered_ = value; }

// ---- fields -----------------------------------------------------------------

TField* TDataSet::FindField(const std::string& name) {
  for (TField* field : field_list_)
    if (strcasecmp(field->FieldName().c_str(), name.c_str()) == 0) return field;
  return nullptr;
}

TField& TDataSet::FieldByName(const std::string& name) {
  TField* field = FindField(name);
  if (field == nullptr) throw EQxDBFBadArgument("Field '" + name + "' not found");
  return *field;
}

void TDataSet::DataChanged(TField& field) {
  // Marks the record modified only while editing or inserting. Sources hear the change before the
  // dataset's own FieldChanged hook.
  if (state_ == dsEdit || state_ == dsInsert) modified_ = true;
  for (TDataSource* source : std::vector<TDataSource*>(data_sources_)) source->FieldChanged(field);
  FieldChanged(field);
}

void TDataSet::FireBeforeScroll() {
  // Nested tables hear of a scroll before this dataset's BeforeScroll handler runs, and after its
  // AfterScroll handler.
  NotifyNested(peBeforeScroll);
  Fire(BeforeScroll);
}

void TDataSet::FireAfterScroll() {
  Fire(AfterScroll);
  NotifyNested(peAfterScroll);
}

void TDataSet::AttachNestedDataSet(TDataSet* nested) {
  // A nested dataset is attached at most once.
  if (std::find(nested_.begin(), nested_.end(), nested) == nested_.end()) nested_.push_back(nested);
}

void TDataSet::DetachNestedDataSet(TDataSet* nested) { std::erase(nested_, nested); }

void TDataSet::NotifyNested(TParentEvent event) {
  // A nested table may detach itself while it hears the event.
  for (TDataSet* nested : std::vector<TDataSet*>(nested_))
    if (std::find(nested_.begin(), nested_.end(), nested) != nested_.end()) nested->ParentChanged(event);
}

void TDataSet::AttachDataSource(TDataSource* source) { data_sources_.push_back(source); }

void TDataSet::DetachDataSource(TDataSource* source) {
  data_sources_.erase(std::remove(data_sources_.begin(), data_sources_.end(), source), data_sources_.end());
}

void TDataSet::NotifyDataSources(TDataEvent event, int info) {
  for (TDataSource* source : std::vector<TDataSource*>(data_sources_)) source->DataEvent(event, info);
}

void TDataSet::WithCalcBuffer(uint8_t* buffer, const std::function<void()>& body) {
  // calc_buffer_ is restored on both the normal and the exception path, and WithTempState restores
  // the state inside it.
  uint8_t* saved = calc_buffer_;
  calc_buffer_ = buffer;
  try {
    WithTempState(dsCalcFields, body);
  } catch (...) {
    calc_buffer_ = saved;
    throw;
  }
  calc_buffer_ = saved;
}

void TDataSet::WithTempState(TDataSetState state, const std::function<void()>& body) {
  const TDataSetState saved = state_;
  state_ = state;
  try {
    body();
  } catch (...) {
    state_ = saved;
    throw;
  }
  state_ = saved;
}

void TDataSet::CalculateFields(uint8_t* buffer) {
  if (calc_fields_.empty()) return;
  // Zeroes every null flag of the calculated area, so each calculated field reads as null until
  // the handler sets it.
  std::memset(buffer + GetRecordSize() + 6, 0, static_cast<size_t>(calc_fields_size_));
  if (!OnCalcFields) return;
  uint8_t* saved = calc_buffer_;
  calc_buffer_ = buffer;
  try {
    WithTempState(dsCalcFields, [this] { OnCalcFields(*this); });
  } catch (...) {
    calc_buffer_ = saved;
    throw;
  }
  calc_buffer_ = saved;
}

bool TDataSet::GetCalcFieldData(TField& field, void* buffer) {
  // During calculation the record being calculated is read; otherwise the shown record is.
  uint8_t* record = state_ == dsCalcFields ? calc_buffer_ : ActiveBuffer();
  if (record == nullptr) return false;
  const uint8_t* slot = record + GetRecordSize() + 6 + field.CalcOffset();
  // A zero flag byte means null. A null buffer tests only for null and copies nothing.
  if (slot[0] == 0) return false;
  if (buffer) std::memcpy(buffer, slot + 1, static_cast<size_t>(field.DataSize()));
  return true;
}

void TDataSet::SetCalcFieldData(TField& field, const void* buffer) {
  uint8_t* record = state_ == dsCalcFields ? calc_buffer_ : ActiveBuffer();
  if (record == nullptr) return;
  uint8_t* slot = record + GetRecordSize() + 6 + field.CalcOffset();
  // Writing null clears the flag and zeroes the data bytes.
  slot[0] = buffer ? 1 : 0;
  if (buffer)
    std::memcpy(slot + 1, buffer, static_cast<size_t>(field.DataSize()));
  else
    std::memset(slot + 1, 0, static_cast<size_t>(field.DataSize()));
}

}  // namespace qxdbf
