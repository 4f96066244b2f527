/*
 * Builds the header of a new, empty NTX index from a key's attributes, then writes that header and
 * one empty root page over the start of a stream.
 */
#include "ntx/ntx_empty_index.h"

#include "dbf/errors.h"

namespace qxntx {

NtxHeader EmptyIndexHeader(TCLIPPER_VERSION version, const TIndexAttributes& key, bool unique, bool descend,
                           const std::string& order_name, const std::string& file_name) {
  // Both expressions are checked before the key size, so an expression the header cannot hold is
  // refused first.
  CheckHeaderExpression("TQxNTXIndex.CreateOrder", "key", key.KeyExpr);
  CheckHeaderExpression("TQxNTXIndex.CreateOrder", "FOR", key.ForExpr);
  NtxHeader h;
  h.signature = SignatureOf(version);
  h.version = 1;
  h.root = kNtxPageSize;
  h.free_list = 0;
  h.key_size = key.KeySize;
  h.key_decimals = key.KeyDec;
  const DerivedSizes sizes = ComputeDerivedSizes(h.key_size);
  if (h.key_size == 0 || sizes.max_items < 2)
    throw qxdbf::EQxDBFBadArgument("TQxNTXIndex.CreateOrder: a key of " + std::to_string(h.key_size) +
                                   " bytes does not fit an index page of \"" + file_name + "\"");
  h.item_size = sizes.item_size;
  h.max_items = sizes.max_items;
  h.half_page = sizes.half_page;
  h.key_expr = key.KeyExpr;
  h.for_expr = key.ForExpr;
  h.unique = unique;
  h.descend = descend;
  // An order name longer than kOrderNameSize is cut, not refused.
  h.order_name = order_name.substr(0, kOrderNameSize);
  return h;
}

void WriteEmptyIndex(qxdbf::TProxyStream& stream, const NtxHeader& header, const std::string& file_name,
                     const NtxPageCipher& cipher) {
  uint8_t bytes[2 * kNtxPageSize];
  EncodeHeader(header, bytes);
  InitEmptyPage(bytes + kNtxPageSize, header);
  cipher.Encipher(0, bytes, sizeof bytes);
  // A closed stream, a failed seek, a short write or a failed truncate each leaves written false.
  // The stream may then already hold part of the pages.
  const bool written = stream.IsOpen() && stream.Seek(0, 0) == 0 &&
                       stream.Write(bytes, sizeof bytes) == static_cast<int32_t>(sizeof bytes) && stream.Truncate();
  if (!written) throw qxdbf::EQxDBFIoError("TQxNTXIndex.CreateOrder: can not write \"" + file_name + "\"");
}

}  // namespace qxntx
