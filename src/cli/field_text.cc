/*
 * Converts between a field's stored value and the text the tool prints or reads. CellText and
 * AssignText are mirror paths: byte fields travel as hexadecimal digits or as right-aligned digit
 * strings, and character fields pass through the table's code page unless raw is set. N and F
 * floats print with their layout precision, and other values go through the engine's AsString and
 * SetAsString after the checks of value_checks.h. Field names get the same code page conversion in
 * each direction.
 */
#include "cli/field_text.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "cli/value_checks.h"
#include "dbf/errors.h"
#include "dbf/field_def.h"
#include "dbf/text_functions.h"

namespace qxdbf_cli {

namespace {

using qxdbf::TField;

bool IsByteField(const TField& field) {
  switch (field.DataType()) {
    case qxdbf::ftBytes: case qxdbf::ftMemo: case qxdbf::ftBlob: case qxdbf::ftGraphic:
    case qxdbf::ftParadoxOle: case qxdbf::ftDataSet:
      return true;
    default:
      return false;
  }
}

bool IsTextField(const TField& field) {
  return field.DataType() == qxdbf::ftString || field.DataType() == qxdbf::ftFixedChar;
}

std::string RightTrimmed(std::string_view text) { return std::string(qxdbf::TrimRight(text, qxdbf::Blanks::kSpace)); }

std::string Hex(const std::vector<uint8_t>& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (const uint8_t b : bytes) {
    // The high nibble comes first, so byte 0x3A gives "3a".
    out += kDigits[b >> 4];
    out += kDigits[b & 0x0F];
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Block numbers that older tables keep as right-aligned digits: blanks,
// then at least one digit.
bool IsDigitPointer(const std::vector<uint8_t>& bytes) {
  size_t i = 0;
  while (i < bytes.size() && bytes[i] == ' ') ++i;
  // An all-blank field is not taken as digits, so a 4-byte one prints as 20202020.
  if (i == bytes.size()) return false;
  for (; i < bytes.size(); ++i)
    if (bytes[i] < '0' || bytes[i] > '9') return false;
  return true;
}

std::string What(const TField& field, const CliOptions& options) {
  return "field " + ShownFieldName(field.FieldName(), options);
}

void AssignBytes(TField& field, const std::string& value, const CliOptions& options) {
  const size_t size = static_cast<size_t>(field.DataSize());
  // The field is blank-filled so short digit strings end up right-aligned: "12" in a 10-byte field
  // becomes eight spaces and then 12.
  std::vector<uint8_t> bytes(size, ' ');
  // Digits fit the field only when shorter than its hexadecimal form, so
  // the two forms never meet.
  if (value.size() <= size && value.find_first_not_of("0123456789") == std::string::npos) {
    std::copy(value.begin(), value.end(), bytes.end() - static_cast<std::ptrdiff_t>(value.size()));
    field.SetData(bytes.data());
    return;
  }
  // Otherwise exactly two hexadecimal digits per byte are needed, for example 20 digits for a
  // 10-byte field.
  bool ok = value.size() == 2 * size;
  for (size_t i = 0; ok && i < size; ++i) {
    const int high = HexDigit(value[2 * i]), low = HexDigit(value[2 * i + 1]);
    ok = high >= 0 && low >= 0;
    bytes[i] = static_cast<uint8_t>(high * 16 + low);
  }
  if (!ok)
    throw qxdbf::EQxDBFBadArgument("the value \"" + value + "\" of " + What(field, options) + " is not " +
                                   std::to_string(2 * size) + " hexadecimal digits nor up to " +
                                   std::to_string(size) + " decimal ones");
  field.SetData(bytes.data());
}

// A number or date as the engine is to take it (value_checks.h).
std::string CheckedValue(const TField& field, const std::string& value, const CliOptions& options) {
  const auto what = [&] { return What(field, options); };
  // Dates are checked against the date format option; N and F fields are checked against the
  // decimals their definition stores, with options.round passed along.
  if (field.DataType() == qxdbf::ftDate) return CheckedDate(value, options.date_format, what);
  // Tag holds the field's definition when set; a null Tag skips the decimals check.
  const auto* def = static_cast<const qxdbf::TQxDBFFieldDef*>(field.Tag());
  if (def != nullptr && (def->field_type() == 'N' || def->field_type() == 'F'))
    return CheckedDecimals(value, def->Rec().Dec(), options.round, what);
  return value;
}

}  // namespace

std::string TableFieldName(const std::string& name, const CliOptions& options) {
  return options.raw ? name : ToTableText(name, options.Page(), "a field name");
}

std::string ShownFieldName(const std::string& name, const CliOptions& options) {
  return options.raw ? name : FromTableText(name, options.Page());
}

std::string CellText(TField& field, const CliOptions& options) {
  // A null value prints as an empty cell.
  if (field.IsNull()) return {};
  if (IsByteField(field) && !options.raw) {
    std::vector<uint8_t> bytes(static_cast<size_t>(field.DataSize()));
    field.GetData(bytes.data());
    if (!IsDigitPointer(bytes)) return Hex(bytes);
    // Drops the leading blanks and keeps the block number, so "    12" gives "12".
    const auto digits = std::find_if(bytes.begin(), bytes.end(), [](uint8_t b) { return b != ' '; });
    return std::string(digits, bytes.end());
  }
  const auto* def = static_cast<const qxdbf::TQxDBFFieldDef*>(field.Tag());
  // Numbers of N or F fields with decimals print with exactly that many digits after the point;
  // for example, 3.1 with precision 2 gives 3.10.
  if (field.DataType() == qxdbf::ftFloat && def != nullptr && def->Layout().precision > 0 &&
      (def->field_type() == 'N' || def->field_type() == 'F')) {
    // This leaves room for the integer part of the largest double, which has 309 digits.
    char buf[400];
    std::snprintf(buf, sizeof(buf), "%.*f", def->Layout().precision, field.AsFloat());
    return buf;
  }
  const std::string text = RightTrimmed(field.AsString());
  // Only character fields are converted from the table's code page; other values keep the engine's
  // text.
  return options.raw || !IsTextField(field) ? text : FromTableText(text, options.Page());
}

void AssignText(TField& field, const std::string& value, const CliOptions& options) {
  if (IsByteField(field) && !options.raw) {
    // An empty cell clears a byte field, the reverse of the empty text CellText gives for null.
    if (value.empty())
      field.Clear();
    else
      AssignBytes(field, value, options);
    return;
  }
  if (!IsTextField(field)) {
    field.SetAsString(CheckedValue(field, value, options));
    return;
  }
  // ASCII is itself in every single-byte code page: no conversion, and no
  // field name looked up for a message that cannot come.
  const CodePage page = options.Page();
  const bool ascii = !page.multi_byte && std::all_of(value.begin(), value.end(), [](char c) {
    return static_cast<uint8_t>(c) < 0x80;
  });
  const std::string stored = options.raw || ascii ? value : ToTableText(value, page, What(field, options));
  // The length is checked on the converted bytes. In a single-byte page, five two-byte UTF-8
  // letters become five table bytes and fit a 5-character field.
  if (stored.size() > static_cast<size_t>(field.Size()))
    throw qxdbf::EQxDBFBadArgument("the value \"" + value + "\" of " + What(field, options) +
                                   " is longer than its " + std::to_string(field.Size()) + " characters");
  field.SetAsString(stored);
}

}  // namespace qxdbf_cli
