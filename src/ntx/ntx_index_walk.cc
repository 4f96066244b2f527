// TQxNTXIndex: stepping through the keys, the position, and the lists of
// records the table's read window asks for.
#include <algorithm>
#include <cstring>

#include "dbf/errors.h"
#include "ntx/ntx_index.h"

namespace qxntx {

void TQxNTXIndex::TakePosition(const uint8_t* slot) {
  cur_key_ = compare_.ToCaller(SlotKey(slot));
  cur_recno_ = static_cast<int32_t>(SlotRecNo(slot));
}

std::string TQxNTXIndex::KeyOf(const uint8_t* record, int32_t recno) {
  std::string key;
  table_.WithActiveRecord(record, recno, [&] { key = EvaluteKey(); });
  return key;
}

bool TQxNTXIndex::FindEntry(NtxTree& tree, NtxTree::Path& path, const std::string& key, int32_t recno) {
  std::string padded = key;
  padded.resize(static_cast<size_t>(header_.key_size), '\0');
  const NtxKeyCompare::Prepared k = compare_.Prepare(padded);
  int code = tree.LowerBound(path, [&](const uint8_t* slot) { return compare_.Compare(k, SlotKey(slot), 0) <= 0; });
  // Equal keys are searched one by one: writers do not all keep them in
  // record-number order.
  int64_t walked = 0;
  while (code == kOnEntry) {
    CountSteps(walked);
    const uint8_t* slot = NtxTree::Current(path);
    if (compare_.Compare(k, SlotKey(slot), 0) != 0) return false;
    if (static_cast<int32_t>(SlotRecNo(slot)) == recno) return true;
    code = tree.Next(path);
  }
  return false;
}

int TQxNTXIndex::Step(int (NtxTree::*step)(NtxTree::Path&), bool from_position) {
  int code = kEmptyPage;
  Locked([&] {
    NtxTree tree = Tree();
    NtxTree::Path path;
    if (from_position) {
      if (!FindEntry(tree, path, cur_key_, cur_recno_)) {
        code = step == &NtxTree::Next ? kNothingAfter : kNothingBefore;
        return;
      }
      code = (tree.*step)(path);
    } else {
      code = (tree.*step)(path);
    }
    if (code == kOnEntry) TakePosition(NtxTree::Current(path));
  });
  return code;
}

int TQxNTXIndex::GoFirst() { return Step(&NtxTree::First, false); }
int TQxNTXIndex::GoLast() { return Step(&NtxTree::Last, false); }
int TQxNTXIndex::GoNext() { return Step(&NtxTree::Next, true); }
int TQxNTXIndex::GoPrior() { return Step(&NtxTree::Prior, true); }

int32_t TQxNTXIndex::FirstRecNo() { return GoFirst() == kOnEntry ? cur_recno_ : 0; }
int32_t TQxNTXIndex::LastRecNo() { return GoLast() == kOnEntry ? cur_recno_ : 0; }

bool TQxNTXIndex::TableBrowsing() const {
  return table_.State() != qxdbf::dsInactive && table_.State() != qxdbf::dsOpening;
}

// The table follows a step that stood on an entry (when it is browsing);
// false when the step found none.
bool TQxNTXIndex::MoveTableTo(int step_code) {
  if (step_code != kOnEntry) return false;
  if (TableBrowsing()) table_.SetRecNo(cur_recno_);
  return true;
}

bool TQxNTXIndex::DataSetFirst() { return MoveTableTo(GoFirst()); }
bool TQxNTXIndex::DataSetNext() { return MoveTableTo(GoNext()); }
bool TQxNTXIndex::DataSetPrior() { return MoveTableTo(GoPrior()); }
bool TQxNTXIndex::DataSetLast() { return MoveTableTo(GoLast()); }

bool TQxNTXIndex::SetPosition(const std::string& key, int32_t recno) {
  cur_key_ = key;
  cur_recno_ = recno;
  if (!header_.unique && !has_for_) return true;
  // The record may hold no entry of its own: stand on the entry that
  // takes its place.
  FindFirstAtOrAfter(key);
  if (!found_) return false;
  if (found_key_ != key) {
    cur_key_ = found_key_;
    cur_recno_ = found_recno_;
  }
  return true;
}

bool TQxNTXIndex::SyncToRecord() { return SetPosition(EvaluteKey(), table_.RecNo()); }

bool TQxNTXIndex::SetPositionByRecord(int32_t recno) { return SetPosition(EvaluteKey(), recno); }

int TQxNTXIndex::GetRecordByMode(int mode, int32_t& recno) {
  int code = kOnEntry;
  if (mode == 1) code = recno == -1 ? GoFirst() : GoNext();
  else if (mode == 2) code = recno == table_.RecordCount() ? GoLast() : GoPrior();
  if (code == kOnEntry) recno = cur_recno_;
  else if (code == kNothingBefore) recno = -1;
  else recno = table_.RecordCount();
  return code;
}

// ---- lists for the read window ----------------------------------------------

// A range names the keys it holds, LoKey to HiKey, whatever the index's
// direction; compared in index order, the bound met last is the end.
bool TQxNTXIndex::PastRangeEnd(const uint8_t* slot) const {
  const std::string& end = header_.descend ? range_.LoKey() : range_.HiKey();
  if (!range_.Active() || end.empty()) return false;
  return compare_.Compare(compare_.Prepare(end), SlotKey(slot), static_cast<int>(end.size())) < 0;
}

bool TQxNTXIndex::BeforeRangeStart(const uint8_t* slot) const {
  const std::string& start = header_.descend ? range_.HiKey() : range_.LoKey();
  if (!range_.Active() || start.empty()) return false;
  return compare_.Compare(compare_.Prepare(start), SlotKey(slot), static_cast<int>(start.size())) > 0;
}

void TQxNTXIndex::SaveResume(const NtxTree::Path& path) {
  const uint8_t* slot = NtxTree::Current(path);
  resume_.valid = true;
  resume_.generation = cache_.Generation();
  resume_.recno = static_cast<int32_t>(SlotRecNo(slot));
  resume_.key = compare_.ToCaller(SlotKey(slot));
  resume_.trail = NtxTree::Save(path);
}

bool TQxNTXIndex::FindListed(NtxTree& tree, NtxTree::Path& path, const uint8_t* record, int32_t recno) {
  if (resume_.valid && resume_.recno == recno && resume_.generation == cache_.Generation() &&
      tree.Restore(path, resume_.trail) && static_cast<int32_t>(SlotRecNo(NtxTree::Current(path))) == recno) {
    cur_key_ = resume_.key;
    cur_recno_ = recno;
    return true;
  }
  const std::string key = KeyOf(record, recno);
  if (!FindEntry(tree, path, key, recno)) return false;
  cur_key_ = key;
  cur_recno_ = recno;
  return true;
}

int32_t TQxNTXIndex::CollectForward(NtxTree& tree, NtxTree::Path& path, int32_t* rec_nos, int32_t slots) {
  int32_t n = 0;
  resume_.valid = false;
  ahead_.Forget();
  while (n < slots && tree.Next(path) == kOnEntry) {
    const uint8_t* slot = NtxTree::Current(path);
    if (PastRangeEnd(slot)) return n;
    rec_nos[n++] = static_cast<int32_t>(SlotRecNo(slot));
  }
  CountSteps(window_walked_, n);
  if (n == slots && n > 0 && ListAhead(tree, path, true, slots)) SaveResume(path);
  return n;
}

int32_t TQxNTXIndex::CollectBackward(NtxTree& tree, NtxTree::Path& path, int32_t* rec_nos, int32_t slots) {
  int32_t n = 0;
  resume_.valid = false;
  ahead_.Forget();
  while (n < slots && tree.Prior(path) == kOnEntry) {
    const uint8_t* slot = NtxTree::Current(path);
    if (BeforeRangeStart(slot)) return n;
    rec_nos[slots - 1 - n++] = static_cast<int32_t>(SlotRecNo(slot));
  }
  CountSteps(window_walked_, n);
  if (n == slots && n > 0 && ListAhead(tree, path, false, slots)) SaveResume(path);
  return n;
}

// How many windows' worth of records one lock lists ahead: the lock byte
// and the header re-read then come once per this many windows.
constexpr int32_t kWindowsAhead = 32;

bool TQxNTXIndex::ListAhead(NtxTree& tree, NtxTree::Path& path, bool forward, int32_t window_slots) {
  const size_t wanted = static_cast<size_t>(window_slots) * kWindowsAhead;
  ahead_.Begin(forward, static_cast<int32_t>(SlotRecNo(NtxTree::Current(path))), cache_.Generation(),
               lock_.Requests(), range_.Active(), range_.LoKey(), range_.HiKey(), wanted);
  bool on_entry = true;
  while (ahead_.Count() < wanted) {
    // Stepping moves the path: it stands on the last entry listed only
    // while every step lands on one that is listed.
    if ((forward ? tree.Next(path) : tree.Prior(path)) != kOnEntry) {
      on_entry = false;
      break;
    }
    const uint8_t* slot = NtxTree::Current(path);
    if (forward ? PastRangeEnd(slot) : BeforeRangeStart(slot)) {
      on_entry = false;
      break;
    }
    ahead_.Add(static_cast<int32_t>(SlotRecNo(slot)));
  }
  CountSteps(window_walked_, static_cast<int64_t>(ahead_.Count()));
  ahead_.End();
  return on_entry;
}

bool TQxNTXIndex::ServeAhead(bool forward, int32_t recno, int32_t* rec_nos, int32_t slots, int32_t& served) {
  if (!ahead_.Continues(forward, recno, cache_.Generation(), lock_.Requests()) || slots <= 0) return false;
  if (!ahead_.ListedUnder(range_.Active(), range_.LoKey(), range_.HiKey())) return false;
  served = ahead_.Serve(forward, rec_nos, slots);
  return true;
}

int32_t TQxNTXIndex::FillFirst(int32_t* rec_nos, int32_t slots) {
  window_walked_ = 0;
  if (slots <= 0) return 0;
  lock_.WindowNeed();
  NtxTree tree = Tree();
  NtxTree::Path path;
  if (range_.Active()) {
    if (range_.HiKey().empty()) return 0;
    if (tree.LowerBound(path, [&](const uint8_t* s) { return !BeforeRangeStart(s); }) != kOnEntry) return 0;
  } else if (tree.First(path) != kOnEntry) {
    return 0;
  }
  const uint8_t* slot = NtxTree::Current(path);
  if (BeforeRangeStart(slot) || PastRangeEnd(slot)) return 0;
  rec_nos[0] = static_cast<int32_t>(SlotRecNo(slot));
  return 1 + CollectForward(tree, path, rec_nos + 1, slots - 1);
}

int32_t TQxNTXIndex::FillLast(int32_t* rec_nos, int32_t slots) {
  window_walked_ = 0;
  if (slots <= 0) return 0;
  lock_.WindowNeed();
  NtxTree tree = Tree();
  NtxTree::Path path;
  // With a range the walk starts at its end even when that bound is empty:
  // starting from the index's last key would show keys beyond it.
  if (range_.Active()) {
    if (range_.HiKey().empty()) return 0;
    // The last entry not past the end: the one before the first past it.
    int code = tree.LowerBound(path, [&](const uint8_t* s) { return PastRangeEnd(s); });
    code = code == kOnEntry ? tree.Prior(path) : tree.Last(path);
    if (code != kOnEntry) return 0;
  } else if (tree.Last(path) != kOnEntry) {
    return 0;
  }
  const uint8_t* slot = NtxTree::Current(path);
  if (BeforeRangeStart(slot) || PastRangeEnd(slot)) return 0;
  rec_nos[slots - 1] = static_cast<int32_t>(SlotRecNo(slot));
  return 1 + CollectBackward(tree, path, rec_nos, slots - 1);
}

int32_t TQxNTXIndex::FillNext(const uint8_t* record, int32_t recno, int32_t* rec_nos, int32_t slots) {
  int32_t served = 0;
  if (ServeAhead(true, recno, rec_nos, slots, served)) return served;
  lock_.WindowNeed();
  NtxTree tree = Tree();
  NtxTree::Path path;
  if (!FindListed(tree, path, record, recno)) return 0;
  return CollectForward(tree, path, rec_nos, slots);
}

int32_t TQxNTXIndex::FillPrior(const uint8_t* record, int32_t recno, int32_t* rec_nos, int32_t slots) {
  int32_t served = 0;
  if (ServeAhead(false, recno, rec_nos, slots, served)) return served;
  lock_.WindowNeed();
  NtxTree tree = Tree();
  NtxTree::Path path;
  if (!FindListed(tree, path, record, recno)) return 0;
  return CollectBackward(tree, path, rec_nos, slots);
}

int32_t TQxNTXIndex::PositionOn(const uint8_t* record, int32_t recno) {
  window_walked_ = 0;
  lock_.WindowNeed();
  const std::string key = KeyOf(record, recno);
  NtxTree tree = Tree();
  NtxTree::Path path;
  if (FindEntry(tree, path, key, recno)) {
    cur_key_ = key;
    cur_recno_ = recno;
    return recno;
  }
  // Not in the index (a FOR or unique index, or a key changed by another
  // program): the entry that takes its place.
  std::string padded = key;
  padded.resize(static_cast<size_t>(header_.key_size), '\0');
  const NtxKeyCompare::Prepared k = compare_.Prepare(padded);
  if (tree.LowerBound(path, [&](const uint8_t* s) { return compare_.Compare(k, SlotKey(s), 0) <= 0; }) != kOnEntry)
    return 0;
  const uint8_t* slot = NtxTree::Current(path);
  if (BeforeRangeStart(slot) || PastRangeEnd(slot)) return 0;
  TakePosition(slot);
  return cur_recno_;
}

int TQxNTXIndex::CompareRecords(const uint8_t* a, int32_t recno_a, const uint8_t* b, int32_t recno_b) {
  std::string key_a = KeyOf(a, recno_a);
  key_a.resize(static_cast<size_t>(header_.key_size), '\0');
  // The second key as the file stores it.
  std::string stored_b = KeyOf(b, recno_b);
  if (key_translate_ && table_.OEM()) stored_b = table_.Translate(stored_b, true);
  stored_b.resize(static_cast<size_t>(header_.key_size), '\0');
  const int c = compare_.Compare(compare_.Prepare(key_a), reinterpret_cast<const uint8_t*>(stored_b.data()), 0);
  if (c != 0) return c;
  return recno_a < recno_b ? -1 : (recno_a > recno_b ? 1 : 0);
}

bool TQxNTXIndex::ActiveRecordInRange() { return !range_.Active() || CurrentInRange(); }

}  // namespace qxntx
