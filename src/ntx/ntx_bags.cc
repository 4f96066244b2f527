/*
 * Keeps a table's index definitions: each bag wraps a proxy stream set up from the table, and an
 * NTX bag carries exactly one order. Opening a bag reads the file's first page into the order's
 * Header, then fills the order's name, expressions and flags from it. Creating a bag makes empty
 * storage, after which the order's CreateOrder writes an empty index and keeps its encoded header.
 * Bags are looked up by upper-cased match name.
 */
#include "ntx/ntx_bags.h"


#include "dbf/errors.h"
#include "dbf/text_functions.h"
#include "expr/expr_parser.h"
#include "ntx/ntx_empty_index.h"

namespace qxntx {

std::string FileTitle(const std::string& path, bool cut_at_first_dot) {
  const size_t slash = path.find_last_of("/\\");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // The dot is searched only in the part after the last separator, so "dir.x/a.b.ntx" gives "a.b",
  // or "a" when cutting at the first dot.
  const size_t dot = cut_at_first_dot ? name.find('.') : name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

// Any class name not listed gives 0.
uint8_t IndexKindCode(const std::string& item_class) {
  if (item_class == "TQxNTXIndex") return 1;
  if (item_class == "TQxNDXIndex") return 2;
  if (item_class == "TQxMDXIndex") return 3;
  if (item_class == "TQxCDXIndex") return 5;
  return 0;
}

uint8_t BagKindCode(const std::string& item_class) {
  if (item_class == "TQxNTXBag") return 1;
  if (item_class == "TQxNDXBag") return 2;
  if (item_class == "TQxMDXBag") return 3;
  if (item_class == "TQxCDXBag") return 5;
  return 0;
}

// The constructed name is kept in default_name_ so SetIndexFileName can tell whether a caller has
// renamed the bag.
TQxDBFIndexBag::TQxDBFIndexBag(qxdbf::TQxDBFNTX* table, int position)
    : table_(table), name_("TQxDBFIndexBag" + std::to_string(position)), default_name_(name_) {}

void TQxDBFIndexBag::SetIndexFileName(const std::string& path) {
  index_file_name_ = path;
  stream_.SetFileName(path);
  // After the first rename Name no longer equals default_name_, so a later file name leaves Name
  // unchanged.
  if (name_ == default_name_) name_ = FileTitle(path);
}

TQxDBFOrder& TQxDBFIndexBag::AddOrder() {
  // The order count before the push is the new order's position, so default order names run 0, 1,
  // 2 and so on.
  orders_.push_back(std::make_unique<TQxDBFOrder>(*this, OrderCount()));
  return *orders_.back();
}

std::string TQxDBFIndexBag::MatchName() const { return name_.empty() ? FileTitle(index_file_name_) : name_; }

// Runs before each create and open, so file name, storage type and outer stream changes made after
// construction take effect; access mode and lock callbacks are copied only when a table is set.
void TQxDBFIndexBag::PrepareStream() {
  stream_.SetFileName(index_file_name_);
  if (table_ != nullptr) {
    stream_.AccessMode().SetAccessMode(table_->AccessMode().AccessMode());
    stream_.OnLockEvent = table_->OnOuterStreamLock;
    stream_.OnUnlockEvent = table_->OnOuterStreamUnlock;
  }
  stream_.SetProxyStreamType(storage_type_);
  stream_.SetOuterStream(outer_stream_);
}

TQxNTXOrder& TQxNTXBag::AddOrder() {
  if (OrderCount() > 0)
    throw qxdbf::EQxDBFBadArgument("TQxNTXOrder.Create: NTX bag can not content more then one order!");
  orders_.push_back(std::make_unique<TQxNTXOrder>(*this, 0));
  return Order();
}

bool TQxNTXBag::CreateBag() {
  if (StorageType() == qxdbf::pstOuterStream && OuterStream() == nullptr)
    throw qxdbf::EQxDBFBadArgument("TQxNTXBag.CreateBag: StorageType = pstOuterStream but OuterStream = nil!");
  PrepareStream();
  Stream().CreateStorage();
  return Stream().IsOpen();
}

bool TQxNTXBag::Open() {
  if (StorageType() == qxdbf::pstOuterStream && OuterStream() == nullptr)
    throw qxdbf::EQxDBFBadArgument("TQxNTXBag.Open: StorageType = pstOuterStream but OuterStream = nil!");
  PrepareStream();
  Stream().Open();
  if (!Stream().IsOpen())
    throw qxdbf::EQxDBFIoError(qxdbf::WithSystemReason("TQxNTXBag.Open: Open error \"" + IndexFileName() + "\"",
                                                       Stream().LastErrorText()));
  // An order the caller already added and configured is reused, so settings not stored in the
  // header survive the open.
  TQxNTXOrder& order = OrderCount() == 0 ? AddOrder() : Order();
  // Zeroing first means a failed seek or short read yields empty texts and false flags, and the
  // empty name then falls back to the file title.
  order.Header.fill(0);
  if (Stream().Seek(0, 0) == 0) Stream().Read(order.Header.data(), kNtxPageSize);
  const uint8_t* h = order.Header.data();
  const std::string order_name = HeaderText(h + kHeaderOrderName, kOrderNameSize);
  order.Name = order_name.empty() ? FileTitle(IndexFileName()) : order_name;
  order.KeyExpresion = HeaderText(h + kHeaderKeyExpr, kExprFieldSize);
  order.ForExpresion = HeaderText(h + kHeaderForExpr, kExprFieldSize);
  order.Unique = h[kHeaderUnique] != 0;
  order.Desc = h[kHeaderDescend] != 0;
  return Stream().IsOpen();
}

bool TQxNTXOrder::CreateOrder() {
  qxdbf::TQxDBFNTX* table = Bag().Table();
  const std::string& file_name = Bag().IndexFileName();
  // The table is needed because the key expression is compiled against its fields.
  if (table == nullptr || !Bag().IsOpen())
    throw qxdbf::EQxDBFBadArgument("TQxNTXOrder.CreateOrder: the bag of \"" + file_name + "\" is not open");
  TIndexAttributes key;
  if (OnCreateIndex) {
    OnCreateIndex(*this, key);
  } else {
    qxexpr::TQxDBFExprParser parser(*table);
    parser.CompileAsKey(KeyExpresion);
    if (parser.Empty())
      throw qxdbf::EQxDBFBadArgument("TQxNTXOrder.CreateOrder: \"" + file_name + "\" has no key expression");
    std::string text;
    if (OnEvaluteKey) OnEvaluteKey(*this, text);
    else text = table->Active() && !table->IsEmpty() ? parser.KeyText() : std::string(parser.KeySize(), ' ');
    // The header's key size is the text length, so an OnEvaluteKey handler sets the size by what
    // it returns.
    key.KeySize = static_cast<uint16_t>(text.size());
    key.KeyDec = static_cast<uint16_t>(parser.KeyDecimals());
    key.KeyExpr = KeyExpresion;
    key.ForExpr = ForExpresion;
  }
  const NtxHeader header = EmptyIndexHeader(ClipperVer, key, Unique, Desc, Name, file_name);
  // The same header is encoded into Header below, so the order matches the file without reading it
  // back.
  WriteEmptyIndex(Bag().Stream(), header, file_name, NtxPageCipher(&table->Crypt()));
  EncodeHeader(header, Header.data());
  return true;
}

TQxNTXBag& TQxDBFIndexDefs::Add() {
  bags_.push_back(std::make_unique<TQxNTXBag>(table_, static_cast<int>(bags_.size())));
  return *bags_.back();
}

TQxNTXBag* TQxDBFIndexDefs::Find(const std::string& name) {
  // Matching is ASCII case-insensitive, and the first match wins when bags share a name.
  const std::string wanted = qxdbf::UpperAscii(name);
  for (auto& bag : bags_)
    if (qxdbf::UpperAscii(bag->MatchName()) == wanted) return bag.get();
  return nullptr;
}

}  // namespace qxntx
