// TQxNTXIndex: seeks, the bound searches, range scans and key ranges.
#include <algorithm>

#include "dbf/errors.h"
#include "dbf/text_functions.h"
#include "ntx/ntx_index.h"

namespace qxntx {

namespace {

// Keys built as partial keys for one evaluation; whole keys again on every
// way out.
class PartialKeyScope {
 public:
  // Turns partial-key mode on or off for the parser for as long as the scope lives.
  PartialKeyScope(qxexpr::TQxDBFExprParser& parser, bool partial) : parser_(parser) { parser_.SetPartialKey(partial); }
  // Always leaves partial mode off rather than restoring the earlier setting, so a nested scope
  // ends partial mode for its outer one as well.
  ~PartialKeyScope() { parser_.SetPartialKey(false); }
  PartialKeyScope(const PartialKeyScope&) = delete;
  PartialKeyScope& operator=(const PartialKeyScope&) = delete;

 private:
  qxexpr::TQxDBFExprParser& parser_;
};

}  // namespace

std::string TQxNTXIndex::EvaluteKey() {
  std::string key;
  // A key handler, when set, replaces the parser entirely. With neither a handler nor a parser the
  // key is empty.
  if (OnEvaluteKey) {
    OnEvaluteKey(*this, key);
  } else if (!key_parser_.Empty()) {
    // The parser gives the bytes as stored; positions and searches hold
    // keys as the callers see them.
    key = key_parser_.KeyText();
    // When the in-place conversion to caller form fails, the table's own translation is used
    // instead.
    if (key_translate_ && table_.OEM() && !compare_.ToCallerInPlace(key)) key = table_.Translate(key, false);
  }
  return key;
}

bool TQxNTXIndex::EvaluteFor() {
  // Defaults to true, so an index with no FOR handler and no FOR parser accepts every record.
  bool value = true;
  if (OnEvaluteFor) OnEvaluteFor(*this, value);
  else if (!for_parser_.Empty()) value = for_parser_.Accepts();
  return value;
}

int32_t TQxNTXIndex::SeekKey(const std::string& key, bool partial, int32_t recno, bool soft) {
  if (!table_.Active() || !IsOpen()) return 0;
  // Only the first len bytes take part in comparisons. For example, with a key size of 10 and the
  // key "ABC", len is 3, so an exact seek (neither partial nor soft) returns 0 at the next line.
  const int len = static_cast<int>(std::min<size_t>(key.size(), header_.key_size));
  if (!partial && !soft && len < header_.key_size) return 0;
  NtxLockGuard guard(lock_, NtxLockGuard::Reread::kYes);
  if (!guard.Held()) return 0;
  const NtxKeyCompare::Prepared k = compare_.Prepare(key);
  NtxTree tree = Tree();
  NtxTree::Path path;
  // Finds the first entry whose first len bytes are not below the sought key.
  int code = tree.LowerBound(path, [&](const uint8_t* s) { return compare_.Compare(k, SlotKey(s), len) <= 0; });
  int64_t walked = 0;
  for (; code == kOnEntry; code = tree.Next(path)) {
    CountSteps(walked);
    const uint8_t* slot = NtxTree::Current(path);
    const int b = compare_.Compare(k, SlotKey(slot), len);
    const int32_t entry_recno = static_cast<int32_t>(SlotRecNo(slot));
    // Among equal keys, entries whose record number is below the requested one are skipped, so the
    // seek lands on the first match at or after that record.
    if (b == 0 && recno > 0 && entry_recno < recno) continue;
    // Entries are in key order, so the first unequal entry means no match is left; a soft seek
    // takes it as the next greater key.
    if (b != 0 && !soft) return 0;
    // Entries whose record fails the test are stepped over and the walk goes on.
    if (landing_ ? table_.ProbeLanding(entry_recno) : table_.RecordVisible(entry_recno)) {
      TakePosition(slot);
      return entry_recno;
    }
  }
  return 0;
}

bool TQxNTXIndex::SeekAndGo(const std::string& key, bool soft) { return SeekAndGoPartial(key, soft, false); }

bool TQxNTXIndex::SeekAndGoPartial(const std::string& key, bool soft, bool partial) {
  // The seek reads the record it lands on (to test it) and the table then
  // shows that image: one record read, no size probe.
  const bool browsing = TableBrowsing();
  // landing_ only stays set for the duration of the SeekKey call. It is cleared on both the normal
  // and the exception path, so later seeks test records the usual way.
  landing_ = browsing;
  int32_t recno = 0;
  try {
    recno = SeekKey(key, partial, 0, soft);
  } catch (...) {
    landing_ = false;
    throw;
  }
  landing_ = false;
  if (recno == 0) return false;
  if (browsing) {
    // The window starts again here, as from PositionOn.
    window_walked_ = 0;
    table_.LandOnProbed(recno, this);
  }
  return true;
}

int32_t TQxNTXIndex::FindKey(const std::string& key, bool soft, bool partial) {
  return SeekKey(key, partial, 0, soft);
}

int32_t TQxNTXIndex::SeekCurrentRecord(bool partial, bool soft) {
  std::string key;
  {
    // The key comes from the table's current record, built as a partial key only when partial is
    // true.
    PartialKeyScope scope(key_parser_, partial);
    key = EvaluteKey();
  }
  return SeekKey(key, partial, 0, soft);
}

int TQxNTXIndex::AcceptsFields(const std::string& fields) const {
  if (temp_) return 0;
  // Field names are upper-cased and end with ';'. For example, "name;city" becomes "NAME;CITY;",
  // while an empty list stays empty.
  std::string upper = qxdbf::UpperAscii(fields);
  if (!upper.empty() && upper.back() != ';') upper += ';';
  return key_parser_.AcceptsFields(upper);
}

std::string TQxNTXIndex::KeyOfValues(const std::string& fields, const std::vector<qxexpr::Value>& values,
                                     bool partial) {
  std::string key;
  {
    PartialKeyScope scope(key_parser_, partial);
    key = key_parser_.KeyFromValues(fields, values);
  }
  if (key_translate_ && table_.OEM() && !compare_.ToCallerInPlace(key)) key = table_.Translate(key, false);
  return key;
}

int32_t TQxNTXIndex::FindKeyFields(const std::string& fields, const std::vector<qxexpr::Value>& values, bool partial,
                                   bool soft) {
  // If the parser accepts none of the named fields, the result is 0 with no seek.
  if (AcceptsFields(fields) == 0) return 0;
  return FindKey(KeyOfValues(fields, values, partial), soft, partial);
}

int32_t TQxNTXIndex::SeekFields(const std::string& fields, const std::vector<qxexpr::Value>& values, bool soft,
                                bool partial) {
  // An empty field list means every field of the key expression.
  const std::string names = fields.empty() ? key_parser_.FieldList() : fields;
  const int accepted = AcceptsFields(names);
  if (accepted == 0) return 0;
  // Fewer values than accepted fields forces a partial seek. For example, 3 accepted fields with 2
  // values seeks on the prefix the 2 values build.
  if (static_cast<int>(values.size()) < accepted) partial = true;
  return SeekKey(KeyOfValues(names, values, partial), partial, 0, soft);
}

int32_t TQxNTXIndex::SeekConsts(const std::string& fields, const std::vector<qxexpr::Value>& constants, bool soft,
                                bool partial) {
  return SeekFields(fields, constants, soft, partial);
}

bool TQxNTXIndex::FindFirstAtOrAfter(const std::string& key) {
  found_ = false;
  bool equal = false;
  NtxLockGuard guard(lock_, NtxLockGuard::Reread::kYes);
  if (!guard.Held()) return false;
  std::string padded = key;
  // The key is padded with NUL bytes to the full key size before comparing.
  padded.resize(static_cast<size_t>(header_.key_size), '\0');
  const NtxKeyCompare::Prepared k = compare_.Prepare(padded);
  NtxTree tree = Tree();
  NtxTree::Path path;
  int code = tree.LowerBound(path, [&](const uint8_t* s) { return compare_.Compare(k, SlotKey(s), 0) <= 0; });
  // Every entry below the key: the last one is noted instead.
  if (code != kOnEntry) code = tree.Last(path);
  // Only an empty tree gets here; found_ then stays false.
  if (code != kOnEntry) return false;
  const uint8_t* slot = NtxTree::Current(path);
  found_ = true;
  found_key_ = compare_.ToCaller(SlotKey(slot));
  found_recno_ = static_cast<int32_t>(SlotRecNo(slot));
  equal = compare_.Compare(k, SlotKey(slot), 0) == 0;
  // The result only tells whether the key was equal; found_ and found_key_ still describe the
  // nearest entry when it is not.
  return equal;
}

bool TQxNTXIndex::FindLastAtOrBefore(const std::string& key, bool soft) {
  found_ = false;
  NtxLockGuard guard(lock_, NtxLockGuard::Reread::kYes);
  if (!guard.Held()) return false;
  const int len = static_cast<int>(std::min<size_t>(key.size(), header_.key_size));
  const NtxKeyCompare::Prepared k = compare_.Prepare(key);
  NtxTree tree = Tree();
  NtxTree::Path path;
  // Finds the first entry above the key. The entry before it, or the last entry when none is
  // above, is the last entry at or below the key. For example, with keys A, B, D and the key "C",
  // D is found and B is taken.
  int code = tree.LowerBound(path, [&](const uint8_t* s) { return compare_.Compare(k, SlotKey(s), len) < 0; });
  code = code == kOnEntry ? tree.Prior(path) : tree.Last(path);
  if (code != kOnEntry) return false;
  const uint8_t* slot = NtxTree::Current(path);
  const bool equal = compare_.Compare(k, SlotKey(slot), len) == 0;
  // A non-soft search with no equal entry leaves found_ false.
  if (!equal && !soft) return false;
  found_ = true;
  found_key_ = compare_.ToCaller(SlotKey(slot));
  found_recno_ = static_cast<int32_t>(SlotRecNo(slot));
  return equal;
}

bool TQxNTXIndex::ScanRange(const std::string& low, const std::string& high) {
  NtxLockGuard guard(lock_, NtxLockGuard::Reread::kYes);
  if (!guard.Held()) return false;
  const int ll = static_cast<int>(std::min<size_t>(low.size(), header_.key_size));
  const int lh = static_cast<int>(std::min<size_t>(high.size(), header_.key_size));
  const NtxKeyCompare::Prepared lo = compare_.Prepare(std::string_view(low).substr(0, static_cast<size_t>(ll)));
  const NtxKeyCompare::Prepared hi = compare_.Prepare(std::string_view(high).substr(0, static_cast<size_t>(lh)));
  NtxTree tree = Tree();
  NtxTree::Path path;
  // An empty low bound starts at the first entry, and an empty high bound sets no end.
  int code = ll == 0 ? tree.First(path)
                     : tree.LowerBound(path, [&](const uint8_t* s) { return compare_.Compare(lo, SlotKey(s), ll) <= 0; });
  int64_t walked = 0;
  for (; code == kOnEntry; code = tree.Next(path)) {
    CountSteps(walked);
    const uint8_t* slot = NtxTree::Current(path);
    // Only the first lh bytes are compared, so every key starting with the high text still counts
    // as inside the range.
    if (lh > 0 && compare_.Compare(hi, SlotKey(slot), lh) < 0) break;
    if (!OnSubIndex) continue;
    // The handler receives the key bytes as stored, not in caller form. Setting exit_code to 1
    // stops the scan.
    std::string item(reinterpret_cast<const char*>(SlotKey(slot)), header_.key_size);
    int32_t exit_code = 0;
    OnSubIndex(*this, item, SlotRecNo(slot), exit_code);
    if (exit_code == 1) break;
  }
  // Once the lock is held, the result is true even when no entry was visited.
  return true;
}

bool TQxNTXIndex::GetLastKey(std::string& key, int32_t& recno) {
  key.clear();
  // An empty index leaves the key empty and the record number at -1.
  recno = -1;
  bool found = false;
  Locked([&] {
    NtxTree tree = Tree();
    NtxTree::Path path;
    if (tree.Last(path) != kOnEntry) return;
    const uint8_t* slot = NtxTree::Current(path);
    key = compare_.ToCaller(SlotKey(slot));
    recno = static_cast<int32_t>(SlotRecNo(slot));
    found = true;
  });
  return found;
}

// ---- ranges --------------------------------------------------------------------

bool TQxNTXIndex::InRange(const std::string& key) const {
  const std::string& hi = range_.HiKey();
  // A range with an empty high bound holds no key at all.
  if (hi.empty()) return false;
  const int hl = static_cast<int>(std::min<size_t>(hi.size(), header_.key_size));
  const std::string item = key.size() >= static_cast<size_t>(header_.key_size) ? key : key + std::string(header_.key_size - key.size(), '\0');
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(item.data());
  // Plain byte order both ways: the range bounds are caller texts.
  NtxKeyCompare plain;
  plain.Configure(header_.key_size, false, nullptr, nullptr, nullptr);
  // The comparison covers only the high bound's length. For example, with the high bound "M", the
  // key "MAPLE" compares equal and stays in range.
  if (plain.Ascending(plain.Prepare(hi), bytes, hl) < 0) return false;
  const std::string& lo = range_.LoKey();
  // An empty low bound sets no lower limit.
  if (lo.empty()) return true;
  return plain.Ascending(plain.Prepare(lo), bytes, static_cast<int>(std::min<size_t>(lo.size(), header_.key_size))) <= 0;
}

bool TQxNTXIndex::CurrentInRange() {
  std::string key;
  {
    // The key is built as a partial key so that it can be compared against bound prefixes.
    PartialKeyScope scope(key_parser_, true);
    key = EvaluteKey();
  }
  return InRange(key);
}

void TQxNTXIndex::SetRange(const std::string& lo, const std::string& hi) {
  range_.SetLoKey(lo);
  range_.SetHiKey(hi);
  // Activating an inactive range goes through TQxNTXRange::SetActive, which activates the index
  // and moves to the first record. An already active range does the same here.
  if (!range_.Active()) {
    range_.SetActive(true);
    return;
  }
  SetActive(true);
  if (TableBrowsing()) table_.First();
}

void TQxNTXIndex::SetRangeByVariant(const std::string& fields, const std::vector<qxexpr::Value>& values) {
  // The same partial key serves as both bounds, so the range holds every key with that prefix.
  const std::string key = KeyOfValues(fields, values, true);
  SetRange(key, key);
}

void TQxNTXIndex::SetRangeByVariantLoHi(const std::string& fields, const std::vector<qxexpr::Value>& lo,
                                        const std::vector<qxexpr::Value>& hi) {
  SetRange(KeyOfValues(fields, lo, true), KeyOfValues(fields, hi, true));
}

void TQxNTXIndex::SetRangeByConsts(const std::string& fields, const std::vector<qxexpr::Value>& constants) {
  SetRangeByVariant(fields, constants);
}

void TQxNTXIndex::SetRangeByConstsLoHi(const std::string& fields, const std::vector<qxexpr::Value>& lo,
                                       const std::vector<qxexpr::Value>& hi) {
  SetRangeByVariantLoHi(fields, lo, hi);
}

void TQxNTXRange::SetActive(bool value) {
  const bool changed = value != active_;
  active_ = value;
  // The index is made active whatever value is given. The table only moves to its first record
  // when the range's state actually changed and the table is browsing.
  index_.SetActive(true);
  if (changed && index_.TableBrowsing()) index_.Table().First();
}

}  // namespace qxntx
