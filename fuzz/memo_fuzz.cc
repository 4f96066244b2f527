// Arbitrary bytes as a memo file. The first byte picks the format and the
// field kind; the rest is the file. Every block number the file's own
// bytes suggest is read, then a memo is saved and read back. Refusing the
// bytes with the engine's error is fine; any other exception, a crash, a
// hang, a huge allocation or a sanitizer report is a fault.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "dbf/coding.h"
#include "dbf/errors.h"
#include "dbf/memo_file.h"
#include "dbf/proxy_stream.h"

namespace {

using qxdbf::MemoFile;
using qxdbf::MemoFormat;
using qxdbf::MemoKind;

void ReadSuggestedBlocks(MemoFile& memo, const uint8_t* data, size_t size, const MemoKind& kind) {
  // Every 32-bit number in the first bytes, in both byte orders, and a few
  // small block numbers.
  std::vector<uint32_t> blocks = {1, 2, 8};
  for (size_t i = 0; i + 4 <= size && i < 64; i += 4) {
    blocks.push_back(qxdbf::DecodeLE32(data + i));
    blocks.push_back(qxdbf::DecodeBE32(data + i));
  }
  for (const uint32_t block : blocks) {
    try {
      (void)memo.Read(block, kind);
    } catch (const qxdbf::EQxDBFError&) {
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 1 << 20) return 0;
  const uint8_t pick = data[0];
  ++data, --size;
  static const MemoFormat kFormats[] = {MemoFormat::kDBase3, MemoFormat::kDBase4, MemoFormat::kFox};
  const MemoFormat format = kFormats[pick % 3];
  MemoKind kind;
  kind.text = (pick & 0x04) == 0;
  kind.extended = (pick & 0x08) != 0;
  kind.byte_offset = kind.extended && (pick & 0x10) != 0;

  qxdbf::TProxyStream proxy;
  proxy.SetProxyStreamType(qxdbf::pstInnerStream);
  proxy.Open();
  if (size > 0 && proxy.Write(data, static_cast<int32_t>(size)) != static_cast<int32_t>(size)) return 0;
  MemoFile memo(proxy);
  try {
    memo.Attach(format, "fuzz");
    ReadSuggestedBlocks(memo, data, size, kind);
    (void)memo.NextFreeBlock();
    const std::vector<uint8_t> content(1 + pick % 700, 'm');
    const uint32_t where = memo.Write(content, kind, nullptr);
    if (memo.Read(where, kind) != content) __builtin_trap();
    if (format == MemoFormat::kDBase4) memo.FreeRun(where);
  } catch (const qxdbf::EQxDBFError&) {
  }
  return 0;
}
