// The index files (bags) a table is configured with, and their orders.
//
// A bag names one .ntx file; an NTX bag holds at most one order, whose
// settings (page limits, collation) the index opened on the bag takes
// over, and which holds the file's header once it is open. The table opens
// every bag no index of its Indexes already covers (TIndexes::OpenIndexes).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dbf/contract.h"
#include "dbf/proxy_stream.h"
#include "dbf/dbf_ntx.h"
#include "ntx/ntx_collation.h"
#include "ntx/ntx_format.h"
#include "ntx/ntx_index_attributes.h"
#include "ntx/ntx_page_cache.h"

namespace qxntx {

// Page-buffer limits of an index (see TQxNTXBuffers).
struct TQxLimitIndexPages {
  TQxLimitBuffersType LimitPagesType = lbtAuto;
  int32_t LimitBuffers = 0;
  int32_t PagesPerBuffer = kDefaultPagesPerBuffer;
};

class TQxDBFIndexBag;
class TQxNTXIndex;

// One order of a bag: the settings an index opened on it takes over.
class TQxDBFOrder {
 public:
  using TOnCreateIndex = std::function<void(TQxDBFOrder& sender, TIndexAttributes& attributes)>;
  using TOnEvaluteKey = std::function<void(TQxDBFOrder& sender, std::string& key)>;
  using TOnEvaluteFor = std::function<void(TQxDBFOrder& sender, bool& for_value)>;
  using TOnCompareKeys = std::function<void(TQxDBFOrder& sender, const char* current_key, const char* item_key,
                                            uint32_t max_len, int32_t& c)>;

  TQxDBFOrder(TQxDBFIndexBag& bag, int position)
      : Name("TQxDBFOrder" + std::to_string(position)), bag_(bag) {}
  virtual ~TQxDBFOrder() = default;
  TQxDBFOrder(const TQxDBFOrder&) = delete;
  TQxDBFOrder& operator=(const TQxDBFOrder&) = delete;

  // Writes a new empty index for the order into the bag's open file;
  // answers whether it did. The base class has no file format: false.
  virtual bool CreateOrder() { return false; }
  TQxDBFIndexBag& Bag() { return bag_; }

  std::string Name;
  std::string KeyExpresion;
  std::string ForExpresion;
  bool KeyTranslate = true;
  bool Unique = false;
  bool Desc = false;
  bool Temp = false;
  TCLIPPER_VERSION ClipperVer = v500;
  TQxLimitIndexPages LimitPages;
  TQxCollation Collation;
  TOnCreateIndex OnCreateIndex;
  TOnEvaluteKey OnEvaluteKey;
  TOnEvaluteFor OnEvaluteFor;
  TOnCompareKeys OnCompareKeys;

 private:
  TQxDBFIndexBag& bag_;
};

// An NTX order also holds its file's header.
class TQxNTXOrder : public TQxDBFOrder {
 public:
  using TQxDBFOrder::TQxDBFOrder;
  // With the bag's file freshly created and open: the header of an empty
  // index of KeyExpresion (or of what OnCreateIndex tells) and one empty
  // root page; raises when the key cannot make a header.
  bool CreateOrder() override;
  std::array<uint8_t, kNtxPageSize> Header{};  // the file's header once read
};

// An index file (bag) and its orders. The base class has no file format:
// its file operations answer false and do nothing.
class TQxDBFIndexBag {
 public:
  // `position` in the collection gives the constructed Name; `table` is
  // the table whose settings (access mode, lock events) the file takes.
  TQxDBFIndexBag(qxdbf::TQxDBFNTX* table, int position);
  virtual ~TQxDBFIndexBag() = default;
  TQxDBFIndexBag(const TQxDBFIndexBag&) = delete;
  TQxDBFIndexBag& operator=(const TQxDBFIndexBag&) = delete;

  const std::string& Name() const { return name_; }
  void SetName(const std::string& name) { name_ = name; }
  const std::string& IndexFileName() const { return index_file_name_; }
  // While Name still holds its constructed value it becomes the file name
  // without directory and extension.
  void SetIndexFileName(const std::string& path);
  qxdbf::TProxyStreamType StorageType() const { return storage_type_; }
  void SetStorageType(qxdbf::TProxyStreamType type) { storage_type_ = type; }
  // The stream a pstOuterStream bag lives in; not owned.
  qxdbf::TStream* OuterStream() const { return outer_stream_; }
  void SetOuterStream(qxdbf::TStream* stream) { outer_stream_ = stream; }
  // The stream that carries the open file (for pstInnerStream also its
  // content, which survives Close).
  qxdbf::TProxyStream& Stream() { return stream_; }
  const qxdbf::TProxyStream& Stream() const { return stream_; }
  qxdbf::TQxDBFNTX* Table() const { return table_; }

  virtual bool CreateBag() { return false; }
  virtual bool Open() { return false; }
  virtual bool IsOpen() const { return false; }
  virtual void Close() {}

  int OrderCount() const { return static_cast<int>(orders_.size()); }
  TQxDBFOrder& Orders(int i) { return *orders_.at(static_cast<size_t>(i)); }
  // A new order of this bag's kind.
  virtual TQxDBFOrder& AddOrder();

  // The name a bag is matched by: Name, or the file name when Name is empty.
  std::string MatchName() const;

 protected:
  // Sets up the stream for an open or a create from the bag and the table.
  void PrepareStream();
  std::vector<std::unique_ptr<TQxDBFOrder>> orders_;

 private:
  qxdbf::TQxDBFNTX* table_;
  std::string name_, default_name_, index_file_name_;
  qxdbf::TProxyStreamType storage_type_ = qxdbf::pstFile;
  qxdbf::TStream* outer_stream_ = nullptr;
  qxdbf::TProxyStream stream_;
};

class TQxNTXBag : public TQxDBFIndexBag {
 public:
  using TQxDBFIndexBag::TQxDBFIndexBag;

  // Raises "TQxNTXOrder.Create: NTX bag can not content more then one
  // order!" when the bag has its order already.
  TQxNTXOrder& AddOrder() override;
  // REQUIRES: OrderCount() == 1.
  TQxNTXOrder& Order() {
    QX_REQUIRE(OrderCount() == 1);
    return static_cast<TQxNTXOrder&>(*orders_.front());
  }

  // Creates the file afresh (empty) and answers whether it is open.
  // Raises "TQxNTXBag.CreateBag: StorageType = pstOuterStream but
  // OuterStream = nil!" for an outer bag without its stream.
  bool CreateBag() override;
  // Opens the file and takes its header into the order (Name, expressions,
  // Unique, Desc); answers whether it is open. Raises "TQxNTXBag.Open:
  // StorageType = pstOuterStream but OuterStream = nil!", and
  // "TQxNTXBag.Open: Open error "<file>": <system's reason>" when the file
  // does not open.
  bool Open() override;
  bool IsOpen() const override { return Stream().IsOpen(); }
  void Close() override { Stream().Close(); }
};

// Collection kind codes, from the item class names.
uint8_t IndexKindCode(const std::string& item_class);
uint8_t BagKindCode(const std::string& item_class);

class TQxDBFIndexDefs {
 public:
  explicit TQxDBFIndexDefs(qxdbf::TQxDBFNTX* table = nullptr) : table_(table) {}
  uint8_t Kind() const { return BagKindCode("TQxNTXBag"); }
  TQxNTXBag& Add();
  int Count() const { return static_cast<int>(bags_.size()); }
  TQxNTXBag& Items(int i) { return *bags_.at(static_cast<size_t>(i)); }
  // The bag whose MatchName equals `name` without case, or null.
  TQxNTXBag* Find(const std::string& name);

 private:
  qxdbf::TQxDBFNTX* table_;
  std::vector<std::unique_ptr<TQxNTXBag>> bags_;
};

// The file name of `path` without directory (either separator) and without
// its extension (from the last "."); `cut_at_first_dot` cuts at the first.
std::string FileTitle(const std::string& path, bool cut_at_first_dot = false);

}  // namespace qxntx
