// qxdbf index create and qxdbf reindex: NTX indexes built from a table
// opened shared with Clipper-compatible locks, beside the programs that
// use it.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli/cli_cipher.h"
#include "cli/cli_commands.h"
#include "cli/expression_pointer.h"
#include "cli/index_build.h"
#include "dbf/errors.h"
#include "dbf/dbf_ntx.h"
#include "ntx/ntx_format.h"
#include "ntx/ntx_indexes.h"

namespace qxdbf_cli {

namespace {

using qxdbf::EQxDBFBadArgument;

constexpr uint32_t kSharedReadWrite = 0x42;
// The table is read in pieces this big.
constexpr int32_t kReadBuffer = 1 << 20;

void OpenTable(qxdbf::TQxDBFNTX& table, const std::string& path) {
  table.SetDBFFileName(path);
  ApplyCipher(table);
  table.AccessMode().SetAccessMode(kSharedReadWrite);
  table.SetBufferSize(kReadBuffer);
  table.Open();
}

bool MethodKnown(const std::string& name) {
  for (const std::string& n : MethodNames())
    if (n == name) return true;
  return false;
}

// Takes "--method NAME" out of `args`; false for a missing or unknown name.
bool TakeMethod(std::vector<std::string>& args, std::string& method) {
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] != "--method") continue;
    if (i + 1 >= args.size() || !MethodKnown(args[i + 1])) return false;
    method = args[i + 1];
    args.erase(args.begin() + static_cast<std::ptrdiff_t>(i), args.begin() + static_cast<std::ptrdiff_t>(i + 2));
    return true;
  }
  return true;
}

int CreateUsage() {
  std::fprintf(stderr,
               "usage: qxdbf index create TABLE FILE.ntx --key EXPR [--for EXPR] [--unique] [--descend]\n"
               "                          [--method insert|compact|quick|binary|redblack|avl|trie|merge|merge4|merge8]\n");
  return 2;
}

int ReindexUsage() {
  std::fprintf(stderr, "usage: qxdbf reindex TABLE FILE.ntx... [--method NAME]\n");
  return 2;
}

}  // namespace

int IndexCreateCommand(const std::vector<std::string>& in) {
  std::vector<std::string> args = in;
  std::string method, key, for_expr;
  bool unique = false, descend = false;
  if (!TakeMethod(args, method)) return CreateUsage();
  std::vector<std::string> operands;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--key" && i + 1 < args.size()) key = args[++i];
    else if (args[i] == "--for" && i + 1 < args.size()) for_expr = args[++i];
    else if (args[i] == "--unique") unique = true;
    else if (args[i] == "--descend") descend = true;
    else if (args[i].rfind("--", 0) == 0) return CreateUsage();
    else operands.push_back(args[i]);
  }
  if (operands.size() != 2 || key.empty()) return CreateUsage();
  // The index object reads an expression with a control character as
  // none, which would build an index without its FOR condition.
  qxntx::CheckHeaderExpression("qxdbf index create", "key", key);
  qxntx::CheckHeaderExpression("qxdbf index create", "FOR", for_expr);
  qxdbf::TQxDBFNTX table;
  OpenTable(table, operands[0]);
  qxntx::TQxNTXIndex& index = qxntx::Indexes(table).Add(operands[1]);
  // The index reads its expressions as typed, byte for byte.
  PointingAtErrors(key, TableTextOf(), [&] { index.SetKeyExpresion(key); });
  PointingAtErrors(for_expr, TableTextOf(), [&] { index.SetForExpresion(for_expr); });
  index.SetUnique(unique);
  index.SetDesc(descend);
  ShowProgress(index, operands[1]);
  BuildIndex(index, method);
  return 0;
}

int ReindexCommand(const std::vector<std::string>& in) {
  std::vector<std::string> args = in;
  std::string method;
  if (!TakeMethod(args, method) || args.size() < 2) return ReindexUsage();
  for (const std::string& a : args)
    if (a.rfind("--", 0) == 0) return ReindexUsage();
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& path = args[i];
    qxntx::NtxHeader header;
    if (!ReadIndexHeader(path, header))
      throw EQxDBFBadArgument("\"" + path + "\" has no readable key expression: build it with qxdbf index create");
    qxdbf::TQxDBFNTX table;
    qxntx::TQxNTXIndex* index = &qxntx::Indexes(table).Add(path);
    try {
      // Rebuilt in place, so that programs holding the file open see the
      // new contents.
      OpenTable(table, args[0]);
    } catch (const qxdbf::EQxDBFError&) {
      // The file does not open as an index: a new one takes its name.
      qxntx::Indexes(table).Remove(*index);
      OpenTable(table, args[0]);
      index = &qxntx::Indexes(table).Add(path);
      index->SetDefinitionOf(header);
    }
    ShowProgress(*index, path);
    BuildIndex(*index, method);
  }
  return 0;
}

}  // namespace qxdbf_cli
