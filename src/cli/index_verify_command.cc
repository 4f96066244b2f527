// qxdbf index verify TABLE FILE.ntx...: every index checked against the
// table, beside the programs that change them.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/cli_cipher.h"
#include "cli/cli_commands.h"
#include "dbf/errors.h"
#include "dbf/dbf_ntx.h"
#include "ntx/ntx_build.h"
#include "ntx/ntx_indexes.h"

namespace qxdbf_cli {

int IndexVerifyCommand(const std::vector<std::string>& args) {
  if (args.size() < 2) {
    std::fprintf(stderr, "usage: qxdbf index verify TABLE FILE.ntx...\n");
    return 2;
  }
  qxdbf::TQxDBFNTX table;
  table.SetDBFFileName(args[0]);
  ApplyCipher(table);
  table.AccessMode().SetAccessMode(0x40);  // read-only, shared with everybody
  qxntx::TIndexes& indexes = qxntx::Indexes(table);
  for (size_t i = 1; i < args.size(); ++i) {
    // What killed builds of the index left beside it goes first.
    for (const std::string& name : qxntx::RemoveStaleBuildFiles(args[i], ""))
      std::fprintf(stderr, "removed \"%s\", left by a build that did not finish\n", name.c_str());
    indexes.Add(args[i]);
  }
  table.Open();
  for (int i = 0; i < indexes.Count(); ++i) {
    qxntx::TQxNTXIndex& index = indexes.Items(i);
    try {
      if (!index.VerifyIndex()) throw qxdbf::EQxDBFError("TQxNTXIndex.VerifyIndex: Can not lock index file");
    } catch (const std::exception& e) {
      std::printf("%s: %s\n", index.NTXFileName().c_str(), e.what());
      return 1;
    }
  }
  std::printf("ok\n");
  return 0;
}

}  // namespace qxdbf_cli
