// A new, empty NTX index: its header from the key's attributes, and the
// file written as that header and one empty root page.
#pragma once

#include <string>

#include "dbf/proxy_stream.h"
#include "ntx/ntx_format.h"
#include "ntx/ntx_index_attributes.h"
#include "ntx/ntx_page_cipher.h"

namespace qxntx {

// Version 1, root 1024, no free page, the page geometry of the key size.
// Raises EQxDBFBadArgument naming `file_name` when the key cannot fill a
// page (size 0, or too long for two items a page).
NtxHeader EmptyIndexHeader(TCLIPPER_VERSION version, const TIndexAttributes& key, bool unique, bool descend,
                           const std::string& order_name, const std::string& file_name);

// Writes the header and one empty page at the start of the open `stream`
// and cuts it after them. Raises EQxDBFIoError naming `file_name` when the
// stream does not take them.
// The root page goes through `cipher` (the table's).
void WriteEmptyIndex(qxdbf::TProxyStream& stream, const NtxHeader& header, const std::string& file_name,
                     const NtxPageCipher& cipher);

}  // namespace qxntx
