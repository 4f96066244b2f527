// TIndex: the operations every index of a table offers, whatever its file
// format. An index without an engine does nothing: its steps answer 3 (no
// index), GetLastKey an empty key and record number -1, every other
// operation 0, false or empty. TQxNTXIndex overrides them.
//
// The four buffer fills are the table's active-order interface: the read
// window asks the active index for the record numbers of the first, last,
// next and prior records in key order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dbf/active_order.h"
#include "expr/value.h"

namespace qxntx {

class TQxDBFIndexBag;
class TQxDBFOrder;

// Result codes of the steps.
constexpr int kNoIndex = 3;

class TIndex : public qxdbf::TActiveOrder {
 public:
  ~TIndex() override = default;

  virtual bool RangeActive() const { return false; }
  virtual int GoFirst() { return kNoIndex; }
  virtual int GoNext() { return kNoIndex; }
  virtual int GoPrior() { return kNoIndex; }
  virtual int GoLast() { return kNoIndex; }
  virtual const std::string& GetCurrentKey() const { return Empty(); }
  virtual int32_t GetCurrentRecNo() const { return 0; }
  virtual std::string Order() const { return std::string(); }
  virtual void SetOrder(const std::string&) {}
  virtual TQxDBFIndexBag* DefineBag() { return nullptr; }
  virtual TQxDBFOrder* DefineBagAndOrder() { return nullptr; }
  virtual TQxDBFIndexBag* GetBag() const { return nullptr; }
  virtual TQxDBFOrder* GetNTXOrder() const { return nullptr; }
  virtual bool IsEqual(const TIndex&) const { return false; }
  virtual bool Open() { return false; }
  virtual void Close() noexcept {}
  virtual bool IsOpen() const { return false; }
  virtual bool SyncToRecord() { return false; }
  virtual bool SetPosition(const std::string&, int32_t) { return false; }
  virtual bool SetPositionByRecord(int32_t) { return false; }
  virtual bool SeekAndGo(const std::string&, bool) { return false; }
  virtual bool SeekAndGoPartial(const std::string&, bool, bool) { return false; }
  virtual int32_t FindKey(const std::string&, bool, bool) { return 0; }
  virtual int32_t FindKeyFields(const std::string&, const std::vector<qxexpr::Value>&, bool, bool) { return 0; }
  virtual int32_t SeekKey(const std::string&, bool, int32_t, bool) { return 0; }
  virtual int32_t SeekFields(const std::string&, const std::vector<qxexpr::Value>&, bool, bool) { return 0; }
  virtual int32_t SeekConsts(const std::string&, const std::vector<qxexpr::Value>&, bool, bool) { return 0; }
  virtual int32_t SeekCurrentRecord(bool, bool) { return 0; }
  virtual bool ScanRange(const std::string&, const std::string&) { return false; }
  virtual std::string EvaluteKey() { return std::string(); }
  virtual int AcceptsFields(const std::string&) const { return 0; }
  virtual bool EvaluteFor() { return false; }
  // Mode 1 next, 2 prior, 0 stays; `recno` -1 (next) or the record count
  // (prior) starts from the first (last) key. Then `recno` becomes the
  // entry's record number (code 0), -1 (code 1) or the record count (codes
  // 2 and 3). Answers the step's code.
  virtual int GetRecordByMode(int, int32_t&) { return kNoIndex; }
  virtual int32_t FirstRecNo() { return 0; }
  virtual int32_t LastRecNo() { return 0; }
  virtual bool DataSetFirst() { return false; }
  virtual bool DataSetNext() { return false; }
  virtual bool DataSetPrior() { return false; }
  virtual bool DataSetLast() { return false; }
  virtual bool GetLastKey(std::string& key, int32_t& recno) {
    key.clear();
    recno = -1;
    return false;
  }
  virtual void SetRangeByConsts(const std::string&, const std::vector<qxexpr::Value>&) {}
  virtual void SetRangeByVariant(const std::string&, const std::vector<qxexpr::Value>&) {}
  virtual void SetRangeByConstsLoHi(const std::string&, const std::vector<qxexpr::Value>&,
                                    const std::vector<qxexpr::Value>&) {}
  virtual void SetRangeByVariantLoHi(const std::string&, const std::vector<qxexpr::Value>&,
                                     const std::vector<qxexpr::Value>&) {}
  virtual bool InRange(const std::string&) const { return false; }
  virtual bool CurrentInRange() { return false; }
  virtual bool FLock() { return false; }
  virtual bool UnLock() { return false; }
  virtual bool IsUnique() const { return false; }
  virtual bool HasFor() const { return false; }

  // ---- qxdbf::TActiveOrder: no engine, no records ----
  bool Lock() override { return false; }
  void Unlock() override {}
  int32_t FillFirst(int32_t*, int32_t) override { return 0; }
  int32_t FillLast(int32_t*, int32_t) override { return 0; }
  int32_t FillNext(const uint8_t*, int32_t, int32_t*, int32_t) override { return 0; }
  int32_t FillPrior(const uint8_t*, int32_t, int32_t*, int32_t) override { return 0; }
  int32_t PositionOn(const uint8_t*, int32_t) override { return 0; }
  bool HasRange() const override { return false; }
  bool ActiveRecordInRange() override { return true; }

 private:
  static const std::string& Empty() {
    static const std::string empty;
    return empty;
  }
};

}  // namespace qxntx
