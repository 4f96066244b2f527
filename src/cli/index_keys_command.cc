// qxdbf index keys TABLE FILE.ntx [--range LO HI] [--raw-key] [--oem] [--raw]:
// the entries of an index in its order, one a line, in the form other
// programs' tools list them: record number, the key's bytes in hexadecimal,
// and the key as text when every byte is printable ASCII (else nothing):
//   712<TAB>20202020202020302e313139<TAB>       0.119
// --range keeps to the keys from LO to HI, given as dump takes them.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/cli_cipher.h"
#include "cli/cli_commands.h"
#include "cli/cli_options.h"
#include "cli/index_dump.h"
#include "cli/terminal_text.h"
#include "dbf/dbf_ntx.h"
#include "ntx/ntx_indexes.h"

namespace qxdbf_cli {

namespace {

constexpr const char* kUsage = "usage: qxdbf index keys TABLE FILE.ntx [--range LO HI] [--raw-key] [--oem] [--raw]\n";

std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : bytes) {
    hex += kDigits[c >> 4];
    hex += kDigits[c & 15];
  }
  return hex;
}

bool PrintableAscii(const std::string& bytes) {
  for (unsigned char c : bytes)
    if (c < 0x20 || c > 0x7E) return false;
  return true;
}

}  // namespace

int IndexKeysCommand(const std::vector<std::string>& args) {
  IndexDumpOptions index_options;
  std::vector<std::string> rest;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--range" || args[i] == "--raw-key") {
      if (!TakeIndexDumpOption(args, i, index_options)) {
        std::fputs(kUsage, stderr);
        return 2;
      }
    } else {
      rest.push_back(args[i]);
    }
  }
  CliOptions options;
  if (!ParseOptions(rest, {"--oem", "--raw"}, options) || options.operands.size() != 2) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  qxdbf::TQxDBFNTX table;
  table.SetDBFFileName(options.operands[0]);
  ApplyCipher(table);
  table.AccessMode().SetAccessMode(qxdbf::kReadShared);  // read, shared with everybody
  table.SetOEM(options.raw && options.oem);
  qxntx::TQxNTXIndex& index = qxntx::Indexes(table).Add(options.operands[1]);
  table.Open();
  options.UseTablePage(table.CodePageByte());
  if (index_options.range) {
    if (!options.raw) {
      index_options.lo = ToTableText(index_options.lo, options.Page(), "the key");
      index_options.hi = ToTableText(index_options.hi, options.Page(), "the key");
    }
    SetIndexRange(index, index_options);
  }
  // The index's own walk: every entry, deleted records' too, tested
  // against the range in key order whatever the direction.
  const bool descend = index.Desc();
  std::string line;
  for (int code = index.GoFirst(); code == qxntx::kOnEntry; code = index.GoNext()) {
    const std::string& key = index.GetCurrentKey();
    if (index_options.range && !index.InRange(key)) {
      // Past the range's end in the walking direction: nothing more.
      const std::string& end = descend ? index.NTXRange().LoKey() : index.NTXRange().HiKey();
      const bool past = descend ? key.compare(0, end.size(), end) < 0 : key.compare(0, end.size(), end) > 0;
      if (past && !end.empty()) break;
      continue;
    }
    line = std::to_string(index.GetCurrentRecNo()) + "\t" + Hex(key) + "\t" + (PrintableAscii(key) ? key : "");
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
  }
  table.Close();
  return 0;
}

}  // namespace qxdbf_cli
