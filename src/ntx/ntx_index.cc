// TQxNTXIndex: properties, opening and closing, and what the index does
// when its lock meets a new version.
#include "ntx/ntx_index.h"

#include <algorithm>
#include <cmath>

#include "dbf/errors.h"
#include "dbf/text_functions.h"
#include "dbf/platform_file.h"
#include "ntx/ntx_empty_index.h"

namespace qxntx {

using qxdbf::EQxDBFError;

namespace {


// True for any byte below the space, signed chars included by the cast; the setters turn such a
// text into an empty one, just as HeaderText reads a header field holding one as empty.
bool HasControlChar(const std::string& text) {
  for (char c : text)
    if (static_cast<uint8_t>(c) < 32) return true;
  return false;
}

}  // namespace

// The lock is handed references to this index's stream, header and file name, and calls
// NewVersionSeen whenever a re-read of the header meets a version it has not seen.
TQxNTXIndex::TQxNTXIndex(qxdbf::TQxDBFNTX& table, NtxIndexOwner& owner)
    : table_(table),
      owner_(owner),
      range_(*this),
      key_parser_(table),
      for_parser_(table),
      lock_(table, stream_, header_, ntx_file_name_, [this] { NewVersionSeen(); }) {
  cache_.SetCipher(NtxPageCipher(&table_.Crypt()));
}

// Close ends any pending update, empties the cache and deletes the file of a temporary index.
TQxNTXIndex::~TQxNTXIndex() { Close(); }

// ---- properties ---------------------------------------------------------------

void TQxNTXIndex::SetNTXFileName(const std::string& path) {
  ntx_file_name_ = path;
  name_ = FileTitle(path, true);
}

void TQxNTXIndex::SetKeyExpresion(const std::string& text) {
  // The expression is compiled only while the table is active; Open sets it again from the header,
  // which compiles it then.
  key_expr_ = HasControlChar(text) ? std::string() : text;
  if (table_.Active()) key_parser_.CompileAsKey(key_expr_);
}

void TQxNTXIndex::SetForExpresion(const std::string& text) {
  for_expr_ = HasControlChar(text) ? std::string() : text;
  if (table_.Active()) for_parser_.CompileAsKey(for_expr_);
  // has_for_ follows the text kept, so a FOR expression refused for a control character leaves the
  // index without one.
  has_for_ = !for_expr_.empty();
}

void TQxNTXIndex::SetUnique(bool value) {
  // While open, the flag lives in the header, where it is written with it; Close copies the
  // header's flag back into unique_, so the property keeps the file's value after closing.
  if (IsOpen()) header_.unique = value;
  else unique_ = value;
}

void TQxNTXIndex::SetDesc(bool value) {
  if (IsOpen()) header_.descend = value;
  else desc_ = value;
}

void TQxNTXIndex::SetDefinitionOf(const NtxHeader& header) {
  SetKeyExpresion(header.key_expr);
  SetForExpresion(header.for_expr);
  SetUnique(header.unique);
  SetDesc(header.descend);
  SetOrder(header.order_name);
}

// An open index with no order name in its header answers with its name, the file's title.
std::string TQxNTXIndex::Order() const {
  if (!IsOpen()) return order_;
  return header_.order_name.empty() ? name_ : header_.order_name;
}

void TQxNTXIndex::SetOrder(const std::string& order) {
  // A name holding a control character is ignored; a longer one is cut to the header's 8 bytes, so
  // "CUSTOMERS1" is kept as "CUSTOMER".
  if (HasControlChar(order)) return;
  const std::string kept = order.substr(0, kOrderNameSize);
  if (IsOpen()) header_.order_name = kept;
  else order_ = kept;
}

void TQxNTXIndex::SetCollation(const TQxCollation& collation) {
  // The key comparison is configured from the collation at Open, so a change while open would not
  // reach it.
  if (IsOpen())
    throw EQxDBFError("TIndex.SetCollationType: You can set collation type only when index is not open!");
  collation_ = collation;
  // A collation type past the last built-in one is taken as no collation.
  if (collation_.CollationType > cltHungarian852Collation) collation_.CollationType = cltNone;
}

bool TQxNTXIndex::Active() const { return active_; }

void TQxNTXIndex::SetActive(bool value) {
  // The owner switches the active index; clearing is asked only when this index is the active one.
  if (value) owner_.Activate(this);
  else if (active_) owner_.Activate(nullptr);
}

// ---- file ---------------------------------------------------------------------

void TQxNTXIndex::ConfigureCache() {
  TQxLimitIndexPages& lp = limit_pages_;
  int32_t limit = lp.LimitBuffers;
  // An automatic limit is derived from the record count and half page, so it must run after the
  // header is decoded: with 0 records and half page 20, log(100000)/log(21) is about 3.78, rounded
  // to 4, giving 12 buffers, stored back into LimitBuffers.
  if (lp.LimitPagesType == lbtAuto) {
    // About three times the expected depth: a root-to-leaf walk never
    // evicts its own pages.
    const double records = static_cast<double>(table_.RecordCount()) + 100000.0;
    const double depth = std::log(records) / std::log(static_cast<double>(header_.half_page) + 1.0);
    limit = 3 * static_cast<int32_t>(std::lround(depth));
    lp.LimitBuffers = limit;
  }
  cache_.Configure(lp.LimitPagesType, limit, lp.PagesPerBuffer);
  // The cache may settle on another pages-per-buffer value; it is copied back so the settings show
  // what is in use.
  lp.PagesPerBuffer = cache_.PagesPerBuffer();
}

void TQxNTXIndex::ConfigureCompare() {
  const WeightTable* weights = nullptr;
  // Custom weights are built into a member so that the pointer given to the comparison does not
  // point at a local.
  if (collation_.CollationType == cltCustom) {
    custom_weights_ = CustomWeights(collation_.CustomCollatingSequence);
    weights = &custom_weights_;
  } else if (collation_.CollationType != cltNone) {
    weights = &BuiltInWeights(collation_.CollationType);
  }
  NtxKeyCompare::Translator translator;
  // Keys are translated only when translation is asked and the table is OEM; otherwise the
  // translator stays empty.
  if (key_translate_ && table_.OEM())
    translator = [this](const std::string& text, bool to_oem) { return table_.Translate(text, to_oem); };
  NtxKeyCompare::Custom custom;
  // The handler reports its answer through the out argument `c`, which becomes the comparison's
  // result.
  if (OnCompareKeys)
    custom = [this](const char* searched, const char* stored, uint32_t length) {
      int32_t c = 0;
      OnCompareKeys(*this, searched, stored, length, c);
      return static_cast<int>(c);
    };
  compare_.Configure(header_.key_size, header_.descend, weights, std::move(translator), std::move(custom));
}

TQxNTXBag* TQxNTXIndex::DefineBag() {
  // Both are cleared first, so that a name with no bag leaves the index bound to none.
  bag_ = nullptr;
  order_bound_ = nullptr;
  TQxDBFIndexDefs& defs = owner_.DBFIndexDefs();
  TQxNTXBag* bag = defs.Find(!bag_name_.empty() ? bag_name_ : FileTitle(ntx_file_name_));
  // No bag is added for an index without one: a bag outlives its index,
  // and the table's next open would open it again, also after a temporary
  // index deleted its file.
  if (bag == nullptr) return nullptr;
  // An index given only a bag takes its file name, and its name when it has none, from the bag.
  if (ntx_file_name_.empty()) {
    ntx_file_name_ = bag->IndexFileName();
    if (name_.empty()) name_ = FileTitle(ntx_file_name_, true);
  }
  // A new bag's single order takes this index's page limits and collation; an existing order's
  // settings override the index's own.
  if (bag->OrderCount() == 0) {
    TQxNTXOrder& order = bag->AddOrder();
    order.Name = bag->Name().empty() ? FileTitle(bag->IndexFileName()) : bag->Name();
    order.LimitPages = limit_pages_;
    order.Collation = collation_;
  } else {
    limit_pages_ = bag->Order().LimitPages;
    collation_ = bag->Order().Collation;
  }
  bag_ = bag;
  order_bound_ = &bag->Order();
  return bag;
}

TQxNTXOrder* TQxNTXIndex::DefineBagAndOrder() {
  // The order looked for is the file's title, else the order name, else the index's name.
  std::string wanted = FileTitle(ntx_file_name_);
  if (wanted.empty()) wanted = Order();
  if (wanted.empty()) wanted = name_;
  TQxNTXBag* bag = DefineBag();
  // DefineBag bound the bag's order unconditionally; here it stays bound only when its name
  // matches, compared in ASCII upper case, else this throws.
  order_bound_ = nullptr;
  if (bag != nullptr) {
    if (!bag->IsOpen()) bag->Open();
    if (qxdbf::UpperAscii(bag->Order().Name) == qxdbf::UpperAscii(wanted)) {
      order_bound_ = &bag->Order();
      limit_pages_ = order_bound_->LimitPages;
      collation_ = order_bound_->Collation;
    }
  }
  if (order_bound_ == nullptr) throw EQxDBFError("TQxNTXIndex.DefineBagAndOrder: FNTXOrder not defined!");
  return order_bound_;
}

bool TQxNTXIndex::IsEqual(const TIndex& other) const {
  const auto* ntx = dynamic_cast<const TQxNTXIndex*>(&other);
  // Indexes are equal when both are NTX indexes with the same name and the same file name.
  return ntx != nullptr && ntx->name_ == name_ && ntx->ntx_file_name_ == ntx_file_name_;
}

void TQxNTXIndex::PrepareStream(TQxNTXBag* bag) {
  stream_.SetFileName(ntx_file_name_);
  stream_.AccessMode().SetAccessMode(table_.AccessMode().AccessMode());
  stream_.OnLockEvent = table_.OnOuterStreamLock;
  stream_.OnUnlockEvent = table_.OnOuterStreamUnlock;
  const qxdbf::TProxyStreamType type = bag != nullptr ? bag->StorageType() : qxdbf::pstFile;
  // A file, or an index with no bag, reads its own file directly.
  if (type == qxdbf::pstFile) {
    stream_.SetProxyStreamType(qxdbf::pstFile);
    return;
  }
  if (type == qxdbf::pstOuterStream && bag->OuterStream() == nullptr)
    throw qxdbf::EQxDBFBadArgument("TQxNTXBag.Open: StorageType = pstOuterStream but OuterStream = nil!");
  // The index reads the bag's stream through its own proxy, lent as an
  // outer stream; the memory stream of an inner bag takes every lock, as
  // an inner stream does, so its proxy asks no lock event.
  stream_.SetProxyStreamType(qxdbf::pstOuterStream);
  // An inner bag's memory stream takes every lock itself, so its proxy raises no lock events.
  if (type == qxdbf::pstInnerStream) {
    stream_.SetOuterStream(&bag->Stream().InnerStream());
    stream_.OnLockEvent = nullptr;
    stream_.OnUnlockEvent = nullptr;
  } else {
    stream_.SetOuterStream(bag->OuterStream());
  }
}

void TQxNTXIndex::StoreHeaderInOrder(TQxNTXBag* bag, const uint8_t* header) {
  if (bag == nullptr) return;
  TQxNTXOrder& order = bag->Order();
  // The order keeps all 1024 header bytes as read, alongside the decoded definition.
  std::copy(header, header + kNtxPageSize, order.Header.begin());
  order.Name = header_.order_name.empty() ? FileTitle(bag->IndexFileName()) : header_.order_name;
  order.KeyExpresion = header_.key_expr;
  order.ForExpresion = header_.for_expr;
  order.Unique = header_.unique;
  order.Desc = header_.descend;
}

bool TQxNTXIndex::Open() {
  // Close first, so that reopening starts with an empty cache and a reset lock.
  Close();
  lock_.ForgetSize();
  TQxNTXBag* bag = DefineBag();
  PrepareStream(bag);
  stream_.Open();
  if (!stream_.IsOpen())
    throw qxdbf::EQxDBFIoError(
        qxdbf::WithSystemReason("TQxNTXBag.Open: Open error \"" + ntx_file_name_ + "\"", stream_.LastErrorText()));
  try {
    uint8_t bytes[kNtxPageSize] = {};
    // A failed seek counts as a failed read (-1); the signature is taken only from at least 2
    // bytes read.
    const int32_t got = stream_.Seek(0, 0) == 0 ? stream_.Read(bytes, kNtxPageSize) : -1;
    const uint16_t signature = got >= 2 ? static_cast<uint16_t>(bytes[0] | (bytes[1] << 8)) : 0;
    // Checked before the signature, because a half-rebuilt header carries signature 0 and would
    // otherwise get the general message.
    if (got == kNtxPageSize && IsHalfRebuilt(bytes))
      throw qxdbf::EQxDBFCorruptFile("TQxNTXIndex.Open: File \"" + ntx_file_name_ +
                                     "\" is not NTX file: it was left half rebuilt by a build that did not "
                                     "finish; reindex it (its key expression is kept)");
    if (got != kNtxPageSize || (signature != kSignatureClipper50 && signature != kSignatureClipper52))
      throw qxdbf::EQxDBFCorruptFile("TQxNTXIndex.Open: File \"" + ntx_file_name_ + "\" is not NTX file");
    // DecodeHeader raises for a damaged geometry; MeasureFile and ConfigureCache below need its
    // max items and half page.
    header_ = DecodeHeader(bytes, ntx_file_name_);
    StoreHeaderInOrder(bag, bytes);
    MeasureFile();
    ConfigureCache();
    ConfigureCompare();
    const qxdbf::TAccessMode& mode = table_.AccessMode();
    // A table opened exclusive or deny-write holds the index alone: the lock takes no byte and
    // stays UPDATING.
    lock_.Opened(mode.ShareExclusive() || mode.ShareDenyWrite());
    file_length_ = PageAlignedLength(stream_.GetSize());
    SetKeyExpresion(header_.key_expr);
    SetForExpresion(header_.for_expr);
    if (!header_.order_name.empty()) order_ = header_.order_name;
    cur_key_.clear();
    cur_recno_ = 0;
    GoFirst();
  } catch (...) {
    Close();
    throw;
  }
  return IsOpen();
}

void TQxNTXIndex::Close() noexcept {
  if (stream_.IsOpen()) {
    // The table's close ends the update first and reports a failure; this
    // is the last chance for pages still waiting.
    try {
      // Errors cannot leave a noexcept Close; a failure here is dropped.
      EndUpdate();
    } catch (...) {
    }
  }
  cache_.Clear();
  const bool was_open = stream_.IsOpen();
  if (was_open) {
    unique_ = header_.unique;
    desc_ = header_.descend;
  }
  stream_.Close();
  // The file of a temporary index is deleted only when this call closed it.
  if (was_open && temp_) qxdbf::DeleteFile(ntx_file_name_);
  has_for_ = false;
  lock_.Closed();
}

bool TQxNTXIndex::CreateOrder() {
  Close();
  TIndexAttributes key;
  if (OnCreateIndex) {
    OnCreateIndex(*this, key);
  } else {
    // Without an OnCreateIndex handler, the key's size comes from the parser, or from evaluating
    // the key when the table has records.
    key_parser_.CompileAsKey(key_expr_);
    if (key_parser_.Empty())
      throw qxdbf::EQxDBFBadArgument("TQxNTXIndex.CreateOrder: \"" + ntx_file_name_ + "\" has no key expression");
    key.KeySize = static_cast<uint16_t>(key_parser_.KeySize());
    if (table_.RecordCount() > 0 && !table_.IsEmpty()) {
      key.KeySize = static_cast<uint16_t>(EvaluteKey().size());
      key.KeyDec = static_cast<uint16_t>(key_parser_.KeyDecimals());
    }
    key.KeyExpr = key_expr_;
    key.ForExpr = for_expr_;
  }
  const NtxHeader h = EmptyIndexHeader(clipper_ver_, key, unique_, desc_, order_, ntx_file_name_);
  PrepareStream(DefineBag());
  stream_.CreateStorage();
  try {
    // The stream is closed on both paths; the index stays closed after creating its file.
    WriteEmptyIndex(stream_, h, ntx_file_name_, NtxPageCipher(&table_.Crypt()));
  } catch (...) {
    stream_.Close();
    throw;
  }
  stream_.Close();
  return true;
}

// ---- locks and header ----------------------------------------------------------

void TQxNTXIndex::NewVersionSeen() {
  // Another program changed the file: cached pages may be stale and the file may have grown, so
  // the walk budget is measured again.
  cache_.Clear();
  MeasureFile();
}

void TQxNTXIndex::MeasureFile() {
  const int32_t size = stream_.GetSize();
  // Each page can hold at most max items entries: a 10240-byte file with max items 40 gives 10 *
  // 40 + 1 = 401 steps; a failed size gives 1.
  entry_budget_ = (static_cast<int64_t>(std::max(size, 0)) / kNtxPageSize) * header_.max_items + 1;
}

void TQxNTXIndex::CountSteps(int64_t& walked, int64_t steps) const {
  walked += steps;
  // A walk meeting more entries than the file can hold must pass some page twice, so the links
  // form a cycle.
  if (walked > entry_budget_)
    throw qxdbf::EQxDBFCorruptFile("TQxNTXIndex: \"" + ntx_file_name_ +
                                   "\" links pages more than once (a walk met more entries than the file holds)");
}

void TQxNTXIndex::Locked(const std::function<void()>& body) {
  // The guard takes the lock with a header re-read and gives it back when the body returns or
  // throws; Require raises the message when it was refused.
  NtxLockGuard guard(lock_, NtxLockGuard::Reread::kYes);
  guard.Require("TDBFDataSet: Can not read from index file (FLock is false).");
  body();
}

bool TQxNTXIndex::Lock() {
  // Only the read window opens here; the lock itself is taken by WindowNeed when a page must be
  // read, so this never fails.
  lock_.WindowBegin();
  return true;
}

// Gives back the lock only when the window took one.
void TQxNTXIndex::Unlock() { lock_.WindowEnd(); }

}  // namespace qxntx
