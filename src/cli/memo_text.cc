/*
 * Converts memo fields between their stored bytes and the cell text the command line prints and
 * reads. MemoCellText reads a memo's content and shows text memos converted from the table's code
 * page, and binary ones as hex or a byte count. AssignMemo and MemoCellBytes go the other way,
 * from text, from a file named after '@', or from hex digits. Whether a memo holds text is decided
 * from the field's definition, which is reached through the field's Tag.
 */
#include "cli/memo_text.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "cli/command_table.h"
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
    // High nibble first; for example byte 0x3F becomes "3f".
    out += kDigits[b >> 4];
    out += kDigits[b & 0x0F];
  }
  return out;
}

bool IsTextMemo(qxdbf::TQxSmartDBF& table, qxdbf::TField& field) {
  // Relies on each field's Tag holding its TQxDBFFieldDef; MemoKindOf decides from that definition
  // and the table's version.
  const auto* def = static_cast<const qxdbf::TQxDBFFieldDef*>(field.Tag());
  return qxdbf::MemoKindOf(*def, table.DbfVersion()).text;
}

std::vector<uint8_t> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw qxdbf::EQxDBFBadArgument("the file \"" + path + "\" cannot be read");
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The stream is checked again after reading, so an error partway through raises instead of
  // returning short content.
  if (in.bad()) throw qxdbf::EQxDBFBadArgument("the file \"" + path + "\" cannot be read");
  return bytes;
}

// Hexadecimal digits, two a byte; false for anything else.
bool FromHex(const std::string& text, std::vector<uint8_t>& bytes) {
  // An odd count of digits cannot form whole bytes; "abc" fails while "0a1B" gives 0x0A 0x1B.
  if (text.size() % 2 != 0) return false;
  const auto digit = [](char c) {
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
  };
  for (size_t i = 0; i < text.size(); i += 2) {
    const int high = digit(text[i]), low = digit(text[i + 1]);
    if (high < 0 || low < 0) return false;
    bytes.push_back(static_cast<uint8_t>(high * 16 + low));
  }
  return true;
}

}  // namespace

bool HandlesMemo(qxdbf::TQxSmartDBF& table, qxdbf::TField& field) {
  // A memo field is handled here only when the table also names a memo file.
  return table.IsLobField(field) && !table.LobFileName().empty();
}

std::string MemoCellText(qxdbf::TQxSmartDBF& table, qxdbf::TField& field, const CliOptions& options,
                         bool hex, bool& damaged) {
  if (field.IsNull()) return {};
  // A table whose memo file is not open shows a marker instead of failing.
  if (!table.LobFileOpen()) return "<missing memo>";
  std::vector<uint8_t> content;
  try {
    // A false answer from LobContent gives an empty cell, the same as a null field.
    if (!table.LobContent(field, content)) return {};
  } catch (const qxdbf::EQxDBFCorruptFile& e) {
    std::fprintf(stderr, "qxdbf: record %d, field %s: %s\n", table.RecNo(), field.FieldName().c_str(), ShownMessage(e.what()).c_str());
    damaged = true;
    return "<damaged memo>";
  }
  if (!IsTextMemo(table, field))
    return hex ? Hex(content) : "<" + std::to_string(content.size()) + " bytes>";
  const std::string text(content.begin(), content.end());
  // Raw mode keeps the stored bytes as they are; otherwise the text is converted from the chosen
  // code page.
  return options.raw ? text : FromTableText(text, options.Page());
}

void AssignMemo(qxdbf::TQxSmartDBF& table, qxdbf::TField& field, const std::string& value,
                const CliOptions& options) {
  // A value starting with '@' names a file whose bytes are stored unconverted, for text and binary
  // memos alike.
  if (!value.empty() && value[0] == '@') {
    table.SaveLobContent(field, FileBytes(value.substr(1)), false);
    return;
  }
  std::string stored = value;
  if (!options.raw && IsTextMemo(table, field))
    stored = ToTableText(value, options.Page(), "field " + field.FieldName());
  table.SaveLobContent(field, std::vector<uint8_t>(stored.begin(), stored.end()), false);
}

std::vector<uint8_t> MemoCellBytes(qxdbf::TQxSmartDBF& table, qxdbf::TField& field, const std::string& cell,
                                  const CliOptions& options) {
  if (IsTextMemo(table, field)) {
    const std::string stored = options.raw ? cell : ToTableText(cell, options.Page(), "field " + field.FieldName());
    return std::vector<uint8_t>(stored.begin(), stored.end());
  }
  std::vector<uint8_t> bytes;
  // A binary memo is read back from the hexadecimal digits that dump --hex writes, two digits per
  // byte.
  if (!FromHex(cell, bytes))
    throw qxdbf::EQxDBFBadArgument("the binary memo of field " + field.FieldName() +
                                   " is not hexadecimal digits (dump --hex writes them)");
  return bytes;
}

}  // namespace qxdbf_cli
