// qxdbf eval FILE EXPR [--key] [--recno N] [--oem] [--raw]: the value of an
// expression for every record (deleted ones too, as an index holds them),
// or for record N; with --key the key text an index would store, between
// quotes, as its bytes. The expression and the values printed are texts of
// the terminal, converted as dump converts them (--raw: the table's bytes).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/cli_cipher.h"
#include "cli/cli_commands.h"
#include "cli/cli_options.h"
#include "cli/expression_pointer.h"
#include "dbf/dbf_ntx.h"
#include "dbf/decimal_text.h"
#include "dbf/engine_util.h"
#include "expr/expr_parser.h"

namespace qxdbf_cli {

namespace {

using qxexpr::Value;
using qxexpr::ValueType;

constexpr const char* kUsage = "usage: qxdbf eval FILE EXPR [--key] [--recno N] [--oem] [--raw]\n";

// Numbers with their decimals, dates as YYYY-MM-DD (with hh:mm:ss when
// there is a time), T or F, NULL for a null value.
std::string ValueText(const Value& v) {
  switch (v.type) {
    case ValueType::kNull: return "NULL";
    case ValueType::kBoolean: return v.boolean ? "T" : "F";
    case ValueType::kString: case ValueType::kBytes: return v.text;
    case ValueType::kLargeInt: return std::to_string(v.integer);
    case ValueType::kDate: case ValueType::kDateTime: case ValueType::kTime: {
      const std::string stamp = qxdbf::DateTimeToKeyText(v.number);
      const std::string date = stamp.substr(0, 4) + "-" + stamp.substr(4, 2) + "-" + stamp.substr(6, 2);
      const std::string time = stamp.substr(8, 2) + ":" + stamp.substr(10, 2) + ":" + stamp.substr(12, 2);
      if (v.type == ValueType::kTime) return time;
      return v.type == ValueType::kDate ? date : date + " " + time;
    }
    default: break;
  }
  const double d = qxexpr::AsDouble(v);
  char buf[qxdbf::kFixedTextCapacity];
  const int decimals = v.decimals < 0 ? 0 : (v.decimals > 18 ? 18 : v.decimals);
  if (d != d || d > 1e300 || d < -1e300) return "*";
  return std::string(buf, qxdbf::FormatFixedText(d, decimals, buf));
}

void PrintRecord(qxdbf::TQxDBFNTX& table, qxexpr::TQxDBFExprParser& parser, bool key,
                 const CliOptions& options) {
  std::string text;
  if (key) {
    text = "\"" + parser.KeyText() + "\"";
  } else {
    const Value& v = parser.Evaluate();
    text = ValueText(v);
    if (v.IsText() && !options.raw) text = FromTableText(text, options.Page());
  }
  std::printf("%d\t", table.RecNo());
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
}

}  // namespace

int EvalCommand(const std::vector<std::string>& args) {
  std::vector<std::string> rest;
  bool key = false;
  long recno = 0;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--key") {
      key = true;
    } else if (args[i] == "--recno" && i + 1 < args.size()) {
      char* end = nullptr;
      recno = std::strtol(args[++i].c_str(), &end, 10);
      if (*end != '\0' || recno < 1) {
        std::fprintf(stderr, "qxdbf: record number must be a whole number from 1: %s\n", args[i].c_str());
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
  const std::vector<std::string>& positional = options.operands;
  qxdbf::TQxDBFNTX table;
  table.SetDBFFileName(positional[0]);
  ApplyCipher(table);
  table.AccessMode().SetAccessMode(qxdbf::kReadShared);  // read, shared with everybody
  // As dump: raw output keeps the engine's own code page translation;
  // otherwise texts are converted here, straight from the table's page.
  table.SetOEM(options.raw && options.oem);
  table.Open();
  options.UseTablePage(table.CodePageByte());
  qxexpr::TQxDBFExprParser parser(table);
  const TableTextOf table_text = options.raw ? TableTextOf() : [&](const std::string& c) {
    return ToTableText(c, options.Page(), "the expression");
  };
  PointingAtErrors(positional[1], table_text, [&] {
    // The expression's texts are compared with the table's bytes.
    parser.CompileAsKey(options.raw ? positional[1] : ToTableText(positional[1], options.Page(), "the expression"));
  });
  parser.SetKeyMode(key);
  if (recno > table.RecordCount()) {
    std::fprintf(stderr, "qxdbf: no record %ld (the table has %d)\n", recno, table.RecordCount());
    return 1;
  }
  // Errors of evaluating point at their spot too.
  PointingAtErrors(positional[1], table_text, [&] {
    if (recno > 0) {
      table.SetRecNo(static_cast<int>(recno));
      PrintRecord(table, parser, key, options);
    } else {
      for (table.First(); !table.Eof(); table.Next()) PrintRecord(table, parser, key, options);
    }
  });
  table.Close();
  return 0;
}

}  // namespace qxdbf_cli
