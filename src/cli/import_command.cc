// qxdbf import FILE DATA [--format csv|tsv|jsonl|json] [--stop-on-error | --keep-going]
// [--dry-run] [--exclusive] [--round] [--date-format F] [--oem] [--raw]
// [--wait S] [--index FILE.ntx]... [--no-index-warning]: appends the rows
// of a CSV or TSV file whose header row names the fields, or the objects of
// JSON Lines or a JSON array: the forms `dump` writes, so that `dump |
// import` copies records.
//
// Each row is checked whole (every cell assigned to the new record) before
// anything of it is written, so a bad row never leaves part of itself: with
// --stop-on-error the rows before it stay and the count of them is said,
// with --keep-going it is skipped. Memos are written last, once the row's
// other cells are known good, since a memo goes to its file at once.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "cli/command_table.h"
#include "cli/cli_commands.h"
#include "cli/cli_options.h"
#include "cli/csv_reader.h"
#include "cli/did_you_mean.h"
#include "cli/exit_codes.h"
#include "cli/field_text.h"
#include "cli/index_files.h"
#include "cli/index_warning.h"
#include "cli/json_row_reader.h"
#include "cli/memo_text.h"
#include "cli/usage_error.h"
#include "dbf/ascii.h"
#include "dbf/dbf_ntx.h"
#include "dbf/errors.h"

namespace qxdbf_cli {

namespace {

using qxdbf::TField;

struct ImportArgs {
  std::string table, data, format;
  std::vector<std::string> indexes;
  bool keep_going = false, dry_run = false, exclusive = false, index_warning = true;
  CliOptions options;
};

std::string FormatOfName(const std::string& name);

ImportArgs ParseImportArgs(std::vector<std::string> args) {
  ImportArgs a;
  a.indexes = TakeIndexFiles(args);
  std::vector<std::string> rest;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--stop-on-error") a.keep_going = false;
    else if (arg == "--keep-going") a.keep_going = true;
    else if (arg == "--dry-run") a.dry_run = true;
    else if (arg == "--exclusive") a.exclusive = true;
    else if (arg == "--no-index-warning") a.index_warning = false;
    else if (arg == "--format" && i + 1 < args.size()) a.format = args[++i];
    else rest.push_back(arg);
  }
  if (!ParseOptions(rest, {"--oem", "--raw", "--wait", "--round", "--date-format"}, a.options) ||
      a.options.operands.size() != 2)
    throw CliUsageError("give the table FILE and the DATA file (\"-\" for standard input)");
  a.table = a.options.operands[0];
  a.data = a.options.operands[1];
  if (a.format.empty()) a.format = FormatOfName(a.data);
  if (a.format != "csv" && a.format != "tsv" && a.format != "jsonl" && a.format != "json")
    throw CliUsageError("unknown --format " + a.format + " (csv, tsv, jsonl or json)");
  return a;
}

// The format a data file's extension names; csv for any other.
std::string FormatOfName(const std::string& name) {
  const size_t dot = name.rfind('.');
  std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
  qxdbf::AsciiLowerInPlace(extension);
  return extension == "tsv" || extension == "jsonl" || extension == "json" ? extension : "csv";
}

// The rows of the data: a header of column names first, then the cells of
// each row in the header's order.
class RowSource {
 public:
  virtual ~RowSource() = default;
  // Once, first; false when the data holds nothing.
  virtual bool Header(std::vector<std::string>& names) = 0;
  virtual bool Next(std::vector<std::string>& cells) = 0;
  // The line the last row started on.
  virtual long Line() const = 0;
};

class DelimitedRows : public RowSource {
 public:
  DelimitedRows(std::istream& in, char separator) : reader_(in, separator) {}
  bool Header(std::vector<std::string>& names) override {
    if (!reader_.Next(names)) return false;
    columns_ = names.size();
    return true;
  }
  bool Next(std::vector<std::string>& cells) override {
    while (reader_.Next(cells))
      if (!(cells.size() == 1 && cells[0].empty() && columns_ > 1)) return true;  // skips empty lines
    return false;
  }
  long Line() const override { return reader_.Line(); }

 private:
  CsvReader reader_;
  size_t columns_ = 0;
};

// JSON objects: the first one's keys are the header; a later object may
// leave keys out (empty cells) but name no other.
class JsonRows : public RowSource {
 public:
  explicit JsonRows(std::istream& in) : reader_(in) {}
  bool Header(std::vector<std::string>& names) override {
    if (!reader_.Next(header_, pending_)) return false;
    names = header_;
    has_pending_ = true;
    return true;
  }
  bool Next(std::vector<std::string>& cells) override {
    if (has_pending_) {
      cells = pending_;
      has_pending_ = false;
      return true;
    }
    if (!reader_.Next(keys_, values_)) return false;
    cells.assign(header_.size(), std::string());
    for (size_t i = 0; i < keys_.size(); ++i) {
      const auto at = std::find(header_.begin(), header_.end(), keys_[i]);
      if (at == header_.end())
        throw qxdbf::EQxDBFBadArgument("line " + std::to_string(reader_.Line()) + ": \"" + keys_[i] +
                                       "\" is not a key of the first record");
      cells[static_cast<size_t>(at - header_.begin())] = values_[i];
    }
    return true;
  }
  long Line() const override { return reader_.Line(); }

 private:
  JsonRowReader reader_;
  std::vector<std::string> header_, pending_, keys_, values_;
  bool has_pending_ = false;
};

std::unique_ptr<RowSource> RowsOf(std::istream& in, const std::string& format) {
  if (format == "jsonl" || format == "json") return std::make_unique<JsonRows>(in);
  return std::make_unique<DelimitedRows>(in, format == "tsv" ? '\t' : ',');
}

// What each column of the data is: a field, the deletion mark, or skipped.
struct ImportColumn {
  TField* field = nullptr;  // nullptr: the deletion mark or a skipped column
  bool deletion_mark = false;
  bool memo = false;
};

std::vector<ImportColumn> MapHeader(qxdbf::TQxDBFNTX& table, const std::vector<std::string>& header,
                                    const CliOptions& options) {
  std::vector<std::string> names;
  for (int i = 0; i < table.FieldCount(); ++i) names.push_back(ShownFieldName(table.Fields(i).FieldName(), options));
  std::vector<ImportColumn> columns;
  for (const std::string& name : header) {
    ImportColumn column;
    if (name == "*") {
      column.deletion_mark = true;
    } else if (TField* field = table.FindField(TableFieldName(name, options))) {
      for (const ImportColumn& other : columns)
        if (other.field == field) throw qxdbf::EQxDBFBadArgument("line 1: the field " + name + " is named twice");
      column.field = field;
      column.memo = HandlesMemo(table, *field);
    } else if (name != "RECNO") {  // dump --recno's record numbers
      throw qxdbf::EQxDBFBadArgument("line 1: the table has no field " + name + DidYouMean(name, names));
    }
    columns.push_back(column);
  }
  return columns;
}

// Puts one row into the appended record; raises for a cell its field
// refuses, the message naming line and field. Memos are only checked here.
void FillRecord(qxdbf::TQxDBFNTX& table, const std::vector<ImportColumn>& columns,
                const std::vector<std::string>& cells, long line, const CliOptions& options,
                std::vector<std::pair<TField*, std::vector<uint8_t>>>& memos) {
  if (cells.size() != columns.size())
    throw qxdbf::EQxDBFBadArgument("line " + std::to_string(line) + ": " + std::to_string(cells.size()) +
                                   " cells where the header names " + std::to_string(columns.size()));
  memos.clear();
  for (size_t i = 0; i < columns.size(); ++i) {
    const ImportColumn& column = columns[i];
    if (column.field == nullptr || cells[i].empty()) continue;  // an empty cell leaves the field blank
    try {
      if (column.memo)
        memos.emplace_back(column.field, MemoCellBytes(table, *column.field, cells[i], options));
      else
        AssignText(*column.field, cells[i], options);
    } catch (const qxdbf::EQxDBFError& e) {
      throw qxdbf::EQxDBFBadArgument("line " + std::to_string(line) + ", field " +
                                     ShownFieldName(column.field->FieldName(), options) + ": " + ShownMessage(e.what()));
    }
  }
}

bool RowDeleted(const std::vector<ImportColumn>& columns, const std::vector<std::string>& cells) {
  for (size_t i = 0; i < columns.size() && i < cells.size(); ++i)
    if (columns[i].deletion_mark && cells[i] == "*") return true;
  return false;
}

class Importer {
 public:
  Importer(const ImportArgs& args, qxdbf::TQxDBFNTX& table) : args_(args), table_(table) {}

  // Answers the exit status; the counts are said on the way.
  int Run(std::istream& in);

 private:
  // Appends one checked row; answers false when it was refused (reported).
  bool ImportRow(const std::vector<std::string>& cells, long line);
  int Finish(int status);

  const ImportArgs& args_;
  qxdbf::TQxDBFNTX& table_;
  std::vector<ImportColumn> columns_;
  std::vector<std::pair<TField*, std::vector<uint8_t>>> memos_;
  long stored_ = 0, refused_ = 0;
};

bool Importer::ImportRow(const std::vector<std::string>& cells, long line) {
  table_.Append();
  try {
    FillRecord(table_, columns_, cells, line, args_.options, memos_);
  } catch (const qxdbf::EQxDBFBadArgument& e) {
    table_.Cancel();
    std::fprintf(stderr, "qxdbf: %s\n", e.what());
    ++refused_;
    return false;
  }
  if (args_.dry_run) {
    table_.Cancel();
    ++stored_;
    return true;
  }
  for (auto& [field, bytes] : memos_) table_.SaveLobContent(*field, bytes, false);
  table_.Post();
  ++stored_;
  if (RowDeleted(columns_, cells)) table_.MarkDeleted(true);
  return true;
}

std::string Counted(long count, const char* what) {
  return std::to_string(count) + " " + what + (count == 1 ? "" : "s");
}

int Importer::Finish(int status) {
  std::fflush(stdout);
  std::string said = Counted(stored_, "record") + (args_.dry_run ? " would be stored" : " stored");
  if (refused_ > 0)
    said += ", " + Counted(refused_, "row") + " refused" +
            (args_.keep_going || args_.dry_run ? "" : " (the import stopped there)");
  std::fprintf(stderr, "qxdbf: %s\n", said.c_str());
  return status;
}

int Importer::Run(std::istream& in) {
  const std::unique_ptr<RowSource> rows = RowsOf(in, args_.format);
  std::vector<std::string> cells;
  if (!rows->Header(cells)) {
    // JSON holding no object is no record; CSV without a header row names
    // no field at all.
    if (args_.format == "json" || args_.format == "jsonl") return Finish(kExitDone);
    throw qxdbf::EQxDBFBadArgument("the data has no header row");
  }
  columns_ = MapHeader(table_, cells, args_.options);
  try {
    while (rows->Next(cells)) {
      if (!ImportRow(cells, rows->Line()) && !args_.keep_going && !args_.dry_run) break;
    }
  } catch (const qxdbf::EQxDBFIndexNotUpdated& e) {
    ++stored_;
    std::fprintf(stderr, "qxdbf: %s; rebuild it with qxdbf reindex\n", ShownMessage(e.what()).c_str());
    return Finish(kExitIndexNotUpdated);
  } catch (const std::exception&) {
    Finish(kExitFailed);  // the count of what is in, then the reason
    throw;
  }
  return Finish(refused_ > 0 ? kExitFailed : kExitDone);
}

}  // namespace

int ImportCommand(const std::vector<std::string>& in_args) {
  const ImportArgs args = ParseImportArgs(in_args);
  std::ifstream file;
  if (args.data != "-") {
    file.open(args.data, std::ios::binary);
    if (!file) throw qxdbf::EQxDBFBadArgument("the file \"" + args.data + "\" cannot be read");
  }
  if (args.index_warning && !args.dry_run) WarnOfIndexesLeftBehind(args.table, args.indexes);
  qxdbf::TQxDBFNTX table;
  AttachIndexes(table, args.indexes);
  table.SetDBFFileName(args.table);
  // Exclusive: no other program may open the table meanwhile, so appends
  // need no locks and the header is written once, at the close.
  table.AccessMode().SetAccessMode(args.exclusive ? qxdbf::kReadWriteExclusive : qxdbf::kReadWriteShared);
  CliOptions options = args.options;
  table.SetOEM(options.raw && options.oem);
  table.SetWaitBusyRes(options.LockAttempts());
  table.Open();
  options.UseTablePage(table.CodePageByte());
  ImportArgs with_page = args;
  with_page.options = options;
  Importer importer(with_page, table);
  const int status = importer.Run(args.data == "-" ? std::cin : file);
  table.Close();
  return status;
}

}  // namespace qxdbf_cli
