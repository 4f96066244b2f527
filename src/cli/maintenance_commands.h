// The table maintenance commands of qxdbf: check, repair, pack and zap.
// Each takes its arguments after the command word and answers the process
// exit status.
#pragma once

#include <string>
#include <vector>

namespace qxdbf_cli {

// `check TABLE [--index FILE.ntx...] [--json]`: one finding a line; 0 when
// there is none, 1 with findings, 2 when the table cannot be read.
int CheckCommand(const std::vector<std::string>& args);
// `repair TABLE [--index FILE.ntx...] [--dry-run]`
int RepairCommand(const std::vector<std::string>& args);
// `pack TABLE [--index FILE.ntx...]`: removes the deleted records.
int PackCommand(const std::vector<std::string>& args);
// `zap TABLE [--index FILE.ntx...]`: removes every record.
int ZapCommand(const std::vector<std::string>& args);

}  // namespace qxdbf_cli
