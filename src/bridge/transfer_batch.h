// A sales transfer in progress, as it is kept on disk until it is complete:
// every record it appends to the legacy sales table, fixed before the first
// one is written, and how far it got.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "bridge/money.h"

namespace veltrix {

// One value written into a legacy field, in the form it is set.
struct FieldValue {
  enum class Kind { kText, kMoney, kDateTime };
  Kind kind = Kind::kText;
  std::string text;     // kText
  Money money;          // kMoney
  double date_time = 0; // kDateTime: days since 30/12/1899

  static FieldValue Text(std::string value) { return {Kind::kText, std::move(value), Money(), 0}; }
  static FieldValue Of(Money value) { return {Kind::kMoney, "", value, 0}; }
  static FieldValue DateTime(double value) { return {Kind::kDateTime, "", Money(), value}; }
};

// One legacy sales record: its fields in the order they are set.
using PlannedRecord = std::vector<std::pair<std::string, FieldValue>>;

// One point-of-sale sale and what it becomes on the legacy side.
struct PlannedSale {
  int nota = 0;                                       // point-of-sale number
  int pedido = 0;                                     // legacy order number
  std::vector<PlannedRecord> records;                 // its items, then its closing record
  std::vector<std::pair<std::string, Money>> baixas;  // code, quantity sold
};

struct TransferBatch {
  // How far the batch got; each stage is on disk before the work of the
  // next one starts.
  enum class Stage {
    kReserved = 1,  // planned; PEDIDO may or may not hold the new last number yet
    kNumbered = 2,  // PEDIDO holds it; the records may be appended, wholly or in part
    kCopied = 3,    // every record is in the sales table, the quantities in the write-down list
  };
  Stage stage = Stage::kReserved;
  int pedido_antes = 0;     // PEDIDO before the batch
  int pedido_depois = 0;    // PEDIDO after it: the last order number of the batch
  int registros_antes = 0;  // sales records before the first append
  std::vector<PlannedSale> sales;

  // "-n1-n2-...-": the point-of-sale numbers, for the marking.
  std::string ListaNotas() const;
};

// A write-down of one product record under way: the stock read under the
// record's lock and the stock about to be written. A restart finds out from
// the record which of the two it holds.
struct WriteDownIntent {
  std::string codigo;
  int recno = 0;
  Money antes;
  Money depois;
  Money aplicado;  // the entry's applied quantity for the record once written
};

}  // namespace veltrix
