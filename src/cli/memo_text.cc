#include "cli/memo_text.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "dbf/errors.h"
#include "dbf/field_def.h"
#include "dbf/memo_pointer.h"

namespace qxdbf_cli {

namespace {

std::string Hex(const std::vector<uint8_t>& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const uint8_t b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 0x0F];
  }
  return out;
}

bool IsTextMemo(qxdbf::TQxSmartDBF& table, qxdbf::TField& field) {
  const auto* def = static_cast<const qxdbf::TQxDBFFieldDef*>(field.Tag());
  return qxdbf::MemoKindOf(*def, table.DbfVersion()).text;
}

std::vector<uint8_t> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw qxdbf::EQxDBFBadArgument("the file \"" + path + "\" cannot be read");
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw qxdbf::EQxDBFBadArgument("the file \"" + path + "\" cannot be read");
  return bytes;
}

}  // namespace

bool HandlesMemo(qxdbf::TQxSmartDBF& table, qxdbf::TField& field) {
  return table.IsLobField(field) && !table.LobFileName().empty();
}

std::string MemoCellText(qxdbf::TQxSmartDBF& table, qxdbf::TField& field, const CliOptions& options,
                         bool hex, bool& damaged) {
  if (field.IsNull()) return {};
  if (!table.LobFileOpen()) return "<missing memo>";
  std::vector<uint8_t> content;
  try {
    if (!table.LobContent(field, content)) return {};
  } catch (const qxdbf::EQxDBFCorruptFile& e) {
    std::fprintf(stderr, "qxdbf: record %d, field %s: %s\n", table.RecNo(), field.FieldName().c_str(), e.what());
    damaged = true;
    return "<damaged memo>";
  }
  if (!IsTextMemo(table, field))
    return hex ? Hex(content) : "<" + std::to_string(content.size()) + " bytes>";
  const std::string text(content.begin(), content.end());
  return options.raw ? text : FromTableText(text, options.Page());
}

void AssignMemo(qxdbf::TQxSmartDBF& table, qxdbf::TField& field, const std::string& value,
                const CliOptions& options) {
  if (!value.empty() && value[0] == '@') {
    table.SaveLobContent(field, FileBytes(value.substr(1)), false);
    return;
  }
  std::string stored = value;
  if (!options.raw && IsTextMemo(table, field))
    stored = ToTableText(value, options.Page(), "field " + field.FieldName());
  table.SaveLobContent(field, std::vector<uint8_t>(stored.begin(), stored.end()), false);
}

}  // namespace qxdbf_cli
