// qxdbf dump FILE [--format F] [--fields A,B] [--limit N] [--no-header]
// [--deleted] [--oem] [--raw] [--hex] [--filter EXPR [--nocase]
// [--no-partial]] [--index FILE.ntx [--recno] [--seek KEY [--soft]
// [--partial]] [--range LO HI] [--raw-key]]: the records, in the formats
// of record_writer.h.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/cli_cipher.h"
#include "cli/cli_commands.h"
#include "cli/cli_options.h"
#include "cli/did_you_mean.h"
#include "cli/field_text.h"
#include "cli/index_dump.h"
#include "cli/memo_text.h"
#include "cli/record_writer.h"
#include "cli/table_open.h"
#include "cli/usage_error.h"
#include "dbf/dbf_ntx.h"

namespace qxdbf_cli {

namespace {

struct OutputOptions {
  std::string format = "csv";
  std::string fields;  // --fields A,B,C; empty: all
  long limit = -1;     // --limit N; -1: no limit
  bool header = true;  // --no-header clears it
  bool hex = false;    // --hex: binary memos as hexadecimal digits
};

// Takes the output option at args[i] with its value; false when args[i]
// is none of them.
bool TakeOutputOption(const std::vector<std::string>& args, size_t& i, OutputOptions& o) {
  const std::string& arg = args[i];
  const bool has_value = i + 1 < args.size();
  if (arg == "--hex") {
    o.hex = true;
  } else if (arg == "--no-header") {
    o.header = false;
  } else if ((arg == "--format" || arg == "--fields" || arg == "--limit") && !has_value) {
    throw CliUsageError(arg + " needs a value");
  } else if (arg == "--format") {
    o.format = args[++i];
  } else if (arg == "--fields") {
    o.fields = args[++i];
  } else if (arg == "--limit") {
    const std::string& text = args[++i];
    char* end = nullptr;
    o.limit = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || o.limit < 0) throw CliUsageError("--limit " + text + " is no count");
  } else {
    return false;
  }
  return true;
}

CellKind KindOf(qxdbf::TField& field) {
  switch (field.DataType()) {
    case qxdbf::ftSmallint: case qxdbf::ftInteger: case qxdbf::ftWord: case qxdbf::ftFloat:
    case qxdbf::ftCurrency: case qxdbf::ftBCD: case qxdbf::ftAutoInc: case qxdbf::ftLargeint:
      return CellKind::kNumber;
    case qxdbf::ftBoolean:
      return CellKind::kLogical;
    case qxdbf::ftDate: case qxdbf::ftTime: case qxdbf::ftDateTime:
      return CellKind::kDate;
    default:
      return CellKind::kText;
  }
}

// The fields --fields names, in its order (all when it names none).
std::vector<qxdbf::TField*> ChosenFields(qxdbf::TQxDBFNTX& table, const std::string& list,
                                         const CliOptions& options) {
  std::vector<qxdbf::TField*> fields;
  if (list.empty()) {
    for (int i = 0; i < table.FieldCount(); ++i) fields.push_back(&table.Fields(i));
    return fields;
  }
  std::vector<std::string> names;
  for (int i = 0; i < table.FieldCount(); ++i) names.push_back(ShownFieldName(table.Fields(i).FieldName(), options));
  size_t start = 0;
  while (start <= list.size()) {
    size_t comma = list.find(',', start);
    if (comma == std::string::npos) comma = list.size();
    const std::string name = list.substr(start, comma - start);
    qxdbf::TField* field = table.FindField(TableFieldName(name, options));
    if (field == nullptr) throw CliUsageError("the table has no field " + name + DidYouMean(name, names));
    fields.push_back(field);
    start = comma + 1;
  }
  return fields;
}

}  // namespace

int DumpCommand(const std::vector<std::string>& args) {
  // The index and output options first; the rest are those every command shares.
  IndexDumpOptions index_options;
  OutputOptions output;
  std::vector<std::string> rest;
  for (size_t i = 0; i < args.size(); ++i) {
    if (!TakeOutputOption(args, i, output) && !TakeIndexDumpOption(args, i, index_options)) rest.push_back(args[i]);
  }
  CliOptions options;
  if (!ParseOptions(rest, {"--deleted", "--oem", "--raw", "--filter", "--nocase", "--no-partial"}, options) ||
      options.operands.size() != 1 || !IndexDumpOptionsValid(index_options))
    throw CliUsageError("give one FILE; --seek, --range and the other key options need --index");
  std::unique_ptr<RecordWriter> writer = MakeRecordWriter(output.format, output.header, stdout);
  if (!writer) throw CliUsageError("unknown --format " + output.format + " (csv, tsv, jsonl or json)");

  qxdbf::TQxDBFNTX table;
  table.SetDBFFileName(options.operands[0]);
  ApplyCipher(table);
  table.AccessMode().SetAccessMode(qxdbf::kReadShared);  // read, shared with everybody
  // Raw output keeps the engine's own code page translation; otherwise the
  // text is converted here, straight from the table's code page.
  table.SetOEM(options.raw && options.oem);
  table.SetSetDeleted(!options.deleted);
  PrepareIndexDump(table, index_options);
  table.Open();
  options.UseTablePage(table.CodePageByte());
  ApplyFilter(table, options);
  // Keys are compared with the table's bytes too.
  if (!options.raw) {
    for (std::string* key : {&index_options.key, &index_options.lo, &index_options.hi})
      *key = ToTableText(*key, options.Page(), "the key");
  }
  const std::vector<qxdbf::TField*> fields = ChosenFields(table, output.fields, options);
  if (!StartIndexDump(table, index_options)) return 1;

  std::vector<Column> columns;
  if (index_options.recno) columns.push_back({"RECNO", CellKind::kRecNo});
  if (options.deleted) columns.push_back({"*", CellKind::kDeletedMark});
  for (qxdbf::TField* field : fields) columns.push_back({ShownFieldName(field->FieldName(), options), KindOf(*field)});
  writer->Begin(columns);
  std::vector<std::string> cells(columns.size());
  bool memo_damaged = false;  // some memo could not be read: status 1
  for (long written = 0; !table.Eof() && written != output.limit; table.Next(), ++written) {
    size_t c = 0;
    if (index_options.recno) cells[c++] = std::to_string(table.RecNo());
    if (options.deleted) cells[c++] = table.Deleted() ? "*" : "";
    for (qxdbf::TField* field : fields)
      cells[c++] = HandlesMemo(table, *field) ? MemoCellText(table, *field, options, output.hex, memo_damaged)
                                              : CellText(*field, options);
    writer->Row(cells);
  }
  writer->End();
  table.Close();
  return memo_damaged ? 1 : 0;
}

}  // namespace qxdbf_cli
