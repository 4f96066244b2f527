// The index files (bags) a table is configured with, and their orders.
//
// A bag names one .ntx file; an NTX bag holds at most one order, whose
// settings (page limits, collation) the index opened on the bag takes
// over, and which holds the file's header once it is open. The table opens
// every bag no index of its Indexes already covers (TIndexes::OpenIndexes).
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "dbf/proxy_stream.h"
#include "ntx/ntx_collation.h"
#include "ntx/ntx_format.h"
#include "ntx/ntx_page_cache.h"

namespace qxntx {

// Page-buffer limits of an index (see TQxNTXBuffers).
struct TQxLimitIndexPages {
  TQxLimitBuffersType LimitPagesType = lbtAuto;
  int32_t LimitBuffers = 0;
  int32_t PagesPerBuffer = kDefaultPagesPerBuffer;
};

struct TQxNTXOrder {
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
  std::array<uint8_t, kNtxPageSize> Header{};  // the file's header once read
};

class TQxNTXBag {
 public:
  // `position` in the collection gives the constructed Name.
  explicit TQxNTXBag(int position);

  const std::string& Name() const { return name_; }
  void SetName(const std::string& name) { name_ = name; }
  const std::string& IndexFileName() const { return index_file_name_; }
  // While Name still holds its constructed value it becomes the file name
  // without directory and extension.
  void SetIndexFileName(const std::string& path);
  qxdbf::TProxyStreamType StorageType() const { return storage_type_; }
  void SetStorageType(qxdbf::TProxyStreamType type) { storage_type_ = type; }

  // Raises "TQxNTXOrder.Create: NTX bag can not content more then one
  // order!" when the bag has its order already.
  TQxNTXOrder& AddOrder();
  int OrderCount() const { return order_ ? 1 : 0; }
  // REQUIRES: OrderCount() == 1.
  TQxNTXOrder& Order() { return *order_; }

  // The name a bag is matched by: Name, or the file name when Name is empty.
  std::string MatchName() const;

 private:
  std::string name_, default_name_, index_file_name_;
  qxdbf::TProxyStreamType storage_type_ = qxdbf::pstFile;
  std::unique_ptr<TQxNTXOrder> order_;
};

class TQxDBFIndexDefs {
 public:
  TQxNTXBag& Add();
  int Count() const { return static_cast<int>(bags_.size()); }
  TQxNTXBag& Items(int i) { return *bags_.at(static_cast<size_t>(i)); }
  // The bag whose MatchName equals `name` without case, or null.
  TQxNTXBag* Find(const std::string& name);

 private:
  std::vector<std::unique_ptr<TQxNTXBag>> bags_;
};

// The file name of `path` without directory (either separator) and without
// its extension (from the last "."); `cut_at_first_dot` cuts at the first.
std::string FileTitle(const std::string& path, bool cut_at_first_dot = false);

}  // namespace qxntx
