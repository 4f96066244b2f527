// What a program may tell a new index's header in place of what its key
// parser finds (the OnCreateIndex events of an order and of an index):
// the header fields of the key, see ntx_format.h.
#pragma once

#include <cstdint>
#include <string>

namespace qxntx {

struct TIndexAttributes {
  uint16_t KeySize = 0;  // bytes of a key
  uint16_t KeyDec = 0;   // decimals of a numeric key
  std::string KeyExpr;   // the key expression, as the header keeps it
  std::string ForExpr;   // the FOR condition; empty when none
};

}  // namespace qxntx
