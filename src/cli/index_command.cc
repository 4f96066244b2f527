// qxdbf index info FILE.ntx: the header of an index file.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/cli_commands.h"
#include "cli/index_build.h"
#include "dbf/coding.h"
#include "dbf/errors.h"
#include "dbf/platform_file.h"
#include "ntx/ntx_format.h"

namespace qxdbf_cli {

namespace {

// Lists every index subcommand; the return value 2 is the exit status for bad usage.
int Usage() {
  std::fprintf(stderr, "usage: qxdbf index info FILE.ntx | index verify TABLE FILE.ntx...\n"
                       "       qxdbf index keys TABLE FILE.ntx [--range LO HI] [--raw-key] [--oem] [--raw]\n"
                       "       qxdbf index create TABLE FILE.ntx --key EXPR [--for EXPR] [--unique] [--descend]\n"
                       "                          [--method NAME]\n");
  return 2;
}

// Formats the header's boolean flags as "yes" or "no".
const char* YesNo(bool value) { return value ? "yes" : "no"; }

}  // namespace

int IndexCommand(const std::vector<std::string>& args) {
  // The create, verify and keys subcommands get the arguments after their own word; anything else
  // must be exactly "info FILE".
  if (!args.empty() && args[0] == "create") return IndexCreateCommand({args.begin() + 1, args.end()});
  if (!args.empty() && args[0] == "verify") return IndexVerifyCommand({args.begin() + 1, args.end()});
  if (!args.empty() && args[0] == "keys") return IndexKeysCommand({args.begin() + 1, args.end()});
  if (args.size() != 2 || args[0] != "info") return Usage();
  const std::string& path = args[1];
  qxdbf::PlatformFile file;
  // The file is opened for reading only; a failure raises an I/O error carrying the system's
  // reason.
  if (!file.Open(path, qxdbf::kFileAccessRead, false))
    throw qxdbf::EQxDBFIoError(
        qxdbf::WithSystemReason("TQxNTXBag.Open: Open error \"" + path + "\"", file.LastErrorText()));
  std::vector<uint8_t> bytes(qxntx::kNtxPageSize);
  // A file shorter than a page leaves got below kNtxPageSize, and the check below rejects it
  // before anything is decoded.
  const int32_t got = file.Read(bytes.data(), qxntx::kNtxPageSize);
  const uint16_t signature = qxdbf::DecodeLE16(bytes.data());
  // A half-rebuilt header is shown: its expressions are what a reindex needs.
  const bool half_rebuilt = got == qxntx::kNtxPageSize && qxntx::IsHalfRebuilt(bytes.data());
  // A file is accepted when a full page was read and it carries either Clipper signature, or when
  // it is marked half rebuilt whatever its signature.
  if (got != qxntx::kNtxPageSize ||
      (signature != qxntx::kSignatureClipper50 && signature != qxntx::kSignatureClipper52 && !half_rebuilt))
    throw qxdbf::EQxDBFCorruptFile("TQxNTXIndex.Open: File \"" + path + "\" is not NTX file");
  const qxntx::NtxHeader h = qxntx::DecodeHeader(bytes.data(), path);
  std::printf("signature: %u\n", h.signature);
  std::printf("version: %u\n", h.version);
  std::printf("root: %u\n", h.root);
  std::printf("free list: %u\n", h.free_list);
  std::printf("key size: %u\n", h.key_size);
  std::printf("key decimals: %u\n", h.key_decimals);
  std::printf("max items: %u\n", h.max_items);
  std::printf("half page: %u\n", h.half_page);
  std::printf("key expression: %s\n", h.key_expr.c_str());
  std::printf("for expression: %s\n", h.for_expr.c_str());
  std::printf("unique: %s\n", YesNo(h.unique));
  std::printf("descend: %s\n", YesNo(h.descend));
  std::printf("order name: %s\n", h.order_name.c_str());
  // A half-rebuilt file still exits with 0; the extra line tells the user to reindex it.
  if (half_rebuilt) std::printf("state: half rebuilt by a build that did not finish; reindex it\n");
  return 0;
}

}  // namespace qxdbf_cli
