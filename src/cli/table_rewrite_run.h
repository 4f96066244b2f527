// What repair, pack and zap share: the backup beside the table, indexes
// built anew beside the new table, and the one run that puts it all in
// place through a FileSwap (dbf/file_swap.h).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "dbf/file_swap.h"
#include "dbf/table_check.h"
#include "dbf/table_rewrite.h"

namespace qxdbf_cli {

// The local date and time as backups are named: "20250131-142503".
std::string BackupStamp();
// Copies `path` to `path`.bak-<stamp> (or -2, -3... after it when that
// exists), written under a temporary name and renamed, and never over an
// existing file; answers the backup's name.
// Raises EQxDBFIoError when the copy cannot be made.
std::string WriteBackup(const std::string& path, const std::string& stamp);

// Raises EQxDBFBadArgument for an index file whose header names no key
// expression: it could not be built again.
void RequireIndexHeaders(const std::vector<std::string>& indexes);
// Builds every index anew from the table `new_table` (a complete table
// file) into swap.NewFileFor(index), with the key, FOR condition, order
// and flags its present header names.
void BuildIndexesAside(const std::string& new_table, const std::vector<std::string>& indexes, qxdbf::FileSwap& swap);

// The files a change of `table` may have left ".new" files of: the table,
// its memo file under every name it may have, the indexes.
std::vector<std::string> ChangedFiles(const std::string& table, const std::vector<std::string>& indexes);
// Opens `table` exclusively for a change, after FileSwap::FinishInterrupted
// for the files ChangedFiles names (each of its lines on standard error):
// a change a kill interrupted is finished, or given up, before this one
// begins. Raises what TableCheck raises.
std::unique_ptr<qxdbf::TableCheck> OpenForChange(const std::string& table, const std::vector<std::string>& indexes);

}  // namespace qxdbf_cli
