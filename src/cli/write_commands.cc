// qxdbf append / set / delete / recall / lock: changes made beside the
// legacy programs, through the same shared open (access mode 66) and
// Clipper locks the bridge uses.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "cli/cli_cipher.h"
#include "cli/command_table.h"
#include "cli/cli_commands.h"
#include "cli/cli_options.h"
#include "cli/exit_codes.h"
#include "cli/field_text.h"
#include "cli/index_files.h"
#include "cli/index_warning.h"
#include "cli/input_lines.h"
#include "cli/memo_text.h"
#include "cli/usage_error.h"
#include "dbf/dbf_ntx.h"
#include "dbf/errors.h"

namespace qxdbf_cli {

namespace {

using qxdbf::EQxDBFBadArgument;
using qxdbf::TQxDBFNTX;

// The cipher, access mode, OEM flag and lock attempts are all set before Open. The table's
// code-page byte goes to `options` only after Open. OEM is set only when both --raw and --oem are
// given.
void OpenShared(TQxDBFNTX& table, const std::string& path, CliOptions& options) {
  table.SetDBFFileName(path);
  ApplyCipher(table);
  table.AccessMode().SetAccessMode(qxdbf::kReadWriteShared);  // read-write, shared with everybody
  table.SetOEM(options.raw && options.oem);
  table.SetWaitBusyRes(options.LockAttempts());
  table.Open();
  options.UseTablePage(table.CodePageByte());
}

bool ParseWriteOptions(const std::vector<std::string>& args, CliOptions& options) {
  // Each caller turns a false answer into a usage error.
  return ParseOptions(args, {"--oem", "--raw", "--wait", "--round", "--date-format"}, options);
}

int32_t ParseRecNo(const std::string& text) {
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  // Record numbers start at 1. "0", "-3", "12a", "" and values past INT32_MAX are refused; strtol
  // skips leading blanks, so " 7" passes.
  if (end == text.c_str() || *end != '\0' || value < 1 || value > INT32_MAX)
    throw EQxDBFBadArgument("'" + text + "' is not a record number");
  return static_cast<int32_t>(value);
}

// FIELD=VALUE pairs, values in the forms `dump` prints.
void AssignValues(TQxDBFNTX& table, const std::vector<std::string>& pairs, const CliOptions& options) {
  for (const auto& pair : pairs) {
    const size_t eq = pair.find('=');
    // eq == 0 refuses "=X". Only the first '=' splits, so "NOTE=a=b" stores "a=b" in NOTE.
    if (eq == std::string::npos || eq == 0)
      throw EQxDBFBadArgument("'" + pair + "' is not FIELD=VALUE");
    qxdbf::TField& field = table.FieldByName(TableFieldName(pair.substr(0, eq), options));
    if (HandlesMemo(table, field))
      AssignMemo(table, field, pair.substr(eq + 1), options);
    else
      AssignText(field, pair.substr(eq + 1), options);
  }
}

// Takes `flag` out of `args`; answers whether it was there.
bool TakeFlag(std::vector<std::string>& args, const std::string& flag) {
  // Removes only the first occurrence, so a repeated flag is left for ParseOptions.
  const auto it = std::find(args.begin(), args.end(), flag);
  if (it == args.end()) return false;
  args.erase(it);
  return true;
}

// FIELD=VALUE pairs of one record on one line, separated by tabs.
std::vector<std::string> SplitTabs(const std::string& line) {
  // A line without tabs gives one pair. "A=1\t" gives an empty last item, which AssignValues
  // refuses as not FIELD=VALUE.
  std::vector<std::string> pairs;
  size_t start = 0;
  for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
    pairs.push_back(line.substr(start, tab - start));
  pairs.push_back(line.substr(start));
  return pairs;
}

int ReportIndexNotUpdated(const qxdbf::EQxDBFIndexNotUpdated& e) {
  // Flushing stdout first makes the record number printed before land ahead of this message on
  // stderr.
  std::fflush(stdout);
  std::fprintf(stderr, "qxdbf: %s; rebuild it with qxdbf reindex\n", ShownMessage(e.what()).c_str());
  return kExitIndexNotUpdated;
}

// Answers 0, or kExitIndexNotUpdated when the record went in and an index did
// not take its key (the record's number is printed all the same).
int AppendOne(TQxDBFNTX& table, const std::vector<std::string>& pairs, const CliOptions& options) {
  table.Append();
  AssignValues(table, pairs, options);
  try {
    table.Post();
  } catch (const qxdbf::EQxDBFIndexNotUpdated& e) {
    // The number comes from the exception and is printed before Cancel.
    std::printf("%d\n", e.RecNo());
    table.Cancel();
    return ReportIndexNotUpdated(e);
  }
  std::printf("%d\n", table.RecNo());
  return 0;
}

void GoToRecord(TQxDBFNTX& table, int32_t recno) {
  table.SetRecNo(recno);
  if (table.RecNo() != recno)
    throw EQxDBFBadArgument("record " + std::to_string(recno) + " is not in the table");
}

}  // namespace

int AppendCommand(std::vector<std::string> args) {
  const std::vector<std::string> indexes = TakeIndexFiles(args);
  const bool warn = !TakeFlag(args, "--no-index-warning");
  const bool from_input = TakeFlag(args, "--stdin");
  const bool blank = TakeFlag(args, "--blank");
  CliOptions options;
  // --stdin takes the FILE operand alone and cannot be combined with --blank.
  if (!ParseWriteOptions(args, options) || options.operands.empty() ||
      (from_input && (blank || options.operands.size() != 1)))
    throw CliUsageError("give a FILE and FIELD=VALUE pairs, --stdin or --blank");
  const auto& operands = options.operands;
  // A forgotten value list would otherwise store an empty record.
  if (!from_input && operands.size() == 1 && !blank)
    throw CliUsageError("no FIELD=VALUE given; --blank appends a record with every field empty");
  if (blank && operands.size() > 1) throw CliUsageError("--blank appends an empty record: give no FIELD=VALUE");
  if (warn) WarnOfIndexesLeftBehind(operands[0], indexes);
  TQxDBFNTX table;
  // The indexes are attached before the table is opened.
  AttachIndexes(table, indexes);
  OpenShared(table, operands[0], options);
  int status = 0;
  if (!from_input) {
    status = AppendOne(table, std::vector<std::string>(operands.begin() + 1, operands.end()), options);
  } else {
    // One record a line, each appended on its own as a single append is;
    // an index that missed a key stops the input there. The numbers
    // printed go out whenever the input has no more lines to hand.
    InputLines input(STDIN_FILENO, [] { std::fflush(stdout); });
    // The loop stops at the first nonzero status, so the lines after a missed index key are not
    // read.
    for (std::string line; status == 0 && input.Next(line);) {
      // A trailing CR is dropped so CRLF input works; an empty line appends nothing.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty()) status = AppendOne(table, SplitTabs(line), options);
    }
    std::fflush(stdout);
  }
  table.Close();
  return status;
}

int SetCommand(std::vector<std::string> args) {
  const std::vector<std::string> indexes = TakeIndexFiles(args);
  const bool warn = !TakeFlag(args, "--no-index-warning");
  CliOptions options;
  if (!ParseWriteOptions(args, options) || options.operands.size() < 2)
    throw CliUsageError("give FILE, RECNO and FIELD=VALUE pairs");
  const auto& operands = options.operands;
  if (warn) WarnOfIndexesLeftBehind(operands[0], indexes);
  TQxDBFNTX table;
  AttachIndexes(table, indexes);
  OpenShared(table, operands[0], options);
  // GoToRecord refuses a number past the end by checking that SetRecNo actually landed on it.
  GoToRecord(table, ParseRecNo(operands[1]));
  // Edit comes before the assignments and Post after them. When an index misses the key, the edit
  // is cancelled and the status returned, and the table is still closed.
  table.Edit();
  AssignValues(table, std::vector<std::string>(operands.begin() + 2, operands.end()), options);
  int status = 0;
  try {
    table.Post();
  } catch (const qxdbf::EQxDBFIndexNotUpdated& e) {
    table.Cancel();
    status = ReportIndexNotUpdated(e);
  }
  table.Close();
  return status;
}

int MarkCommand(std::vector<std::string> args, bool deleted) {
  const std::vector<std::string> indexes = TakeIndexFiles(args);
  const bool warn = !TakeFlag(args, "--no-index-warning");
  CliOptions options;
  // Only --wait is taken, since delete and recall read no values; `deleted` is passed straight to
  // MarkDeleted.
  if (!ParseOptions(args, {"--wait"}, options) || options.operands.size() != 2)
    throw CliUsageError("give FILE and RECNO");
  if (warn) WarnOfIndexesLeftBehind(options.operands[0], indexes);
  TQxDBFNTX table;
  AttachIndexes(table, indexes);
  OpenShared(table, options.operands[0], options);
  GoToRecord(table, ParseRecNo(options.operands[1]));
  int status = 0;
  try {
    table.MarkDeleted(deleted);
  } catch (const qxdbf::EQxDBFIndexNotUpdated& e) {
    status = ReportIndexNotUpdated(e);
  }
  table.Close();
  return status;
}

int LockCommand(const std::vector<std::string>& args) {
  std::string path, what;
  int32_t recno = 0;
  double seconds = -1;
  // The arguments are read by hand: the last lock option wins, the first bare word is the path,
  // and a second bare word clears `what` so that usage is printed. A --record or --seconds with
  // nothing after it is taken as the path.
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--file" || args[i] == "--header" || args[i] == "--exclusive") {
      what = args[i];
    } else if (args[i] == "--record" && i + 1 < args.size()) {
      what = args[i];
      recno = ParseRecNo(args[++i]);
    } else if (args[i] == "--seconds" && i + 1 < args.size()) {
      // atof gives 0 for text that is not a number, so "--seconds x" holds the lock for no time.
      // seconds stays -1 only when --seconds is absent.
      seconds = std::atof(args[++i].c_str());
    } else if (path.empty()) {
      path = args[i];
    } else {
      what.clear();
      break;
    }
  }
  // Answers 2, the usage status, with its own message rather than a CliUsageError.
  if (path.empty() || what.empty() || seconds < 0) {
    std::fprintf(stderr, "usage: qxdbf lock FILE (--file | --header | --record N | --exclusive) --seconds S\n");
    return 2;
  }
  TQxDBFNTX table;
  if (what == "--exclusive") {
    // Holding the file open without sharing keeps every other program out.
    table.SetDBFFileName(path);
    ApplyCipher(table);
    table.AccessMode().SetAccessMode(qxdbf::kReadWriteExclusive);
    table.Open();
  } else {
    // The default CliOptions is used because lock takes none of the write options.
    CliOptions defaults;
    OpenShared(table, path, defaults);
  }
  // For --exclusive a successful Open is the lock, so no lock call follows.
  bool locked = what == "--exclusive";
  if (what == "--file") locked = table.FLock();
  if (what == "--header") locked = table.LockHeader();
  if (what == "--record") locked = table.LockRecord(recno);
  if (!locked) {
    std::fprintf(stderr, "qxdbf: the lock was refused\n");
    return kExitLockNotHad;
  }
  // "locked" is flushed before the sleep so that a watching process sees it while the lock is
  // still held.
  std::printf("locked\n");
  std::fflush(stdout);
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  // Each lock is released the way it was taken; --exclusive ends with Close.
  if (what == "--file") table.UnLock();
  if (what == "--header") table.UnlockHeader();
  if (what == "--record") table.UnlockRecord(recno);
  std::printf("unlocked\n");
  table.Close();
  return 0;
}

}  // namespace qxdbf_cli
