// qxdbf info: the memo file beside a table, its format, block size and the
// block where the next memo would go.
#include "cli/memo_info.h"

#include <cstdio>

#include "dbf/access_mode.h"
#include "dbf/errors.h"
#include "dbf/memo_file.h"
#include "dbf/proxy_stream.h"

namespace qxdbf_cli {

void PrintMemoInfo(const std::string& table_path, uint8_t version_byte, qxdbf::xBaseVersion lob_version) {
  // A Visual FoxPro table whose memo flag is clear may still have its .fpt.
  const bool vfp_without_flag = lob_version == qxdbf::xUnknown && (version_byte == 0x30 || version_byte == 0x31);
  if (vfp_without_flag) lob_version = qxdbf::xVisualFoxPro;
  std::string name = qxdbf::MemoFileName(table_path, version_byte, lob_version);
  if (name.empty()) return;
  qxdbf::TProxyStream proxy;
  proxy.AccessMode().SetAccessMode(qxdbf::kReadShared);
  proxy.SetFileName(name);
  proxy.Open();
  if (!proxy.IsOpen()) {
    const std::string other = qxdbf::MemoFileNameOtherCase(name);
    proxy.SetFileName(other);
    proxy.Open();
    if (proxy.IsOpen()) name = other;
  }
  const qxdbf::MemoFormat format = qxdbf::MemoFormatOf(lob_version);
  if (!proxy.IsOpen() && vfp_without_flag) return;
  if (!proxy.IsOpen()) {
    std::printf("Memo file:      %s (missing: %s)\n", name.c_str(), proxy.LastErrorText().c_str());
    return;
  }
  std::printf("Memo file:      %s\n", name.c_str());
  std::printf("Memo format:    %s\n", qxdbf::MemoFormatName(format));
  qxdbf::MemoFile memo(proxy);
  try {
    memo.Attach(format, name);
    std::printf("Block size:     %d\n", memo.BlockSize());
    std::printf("Next free block: %u\n", memo.NextFreeBlock());
  } catch (const qxdbf::EQxDBFError& e) {
    std::printf("Memo damage:    %s\n", e.what());
  }
  proxy.Close();
}

}  // namespace qxdbf_cli
