/*
 * Turns the FIELDS and VALUES operands of a search into a SearchArgs. NamedFields resolves the
 * ";"-separated names to fields of the table, SplitValues splits the values the same way, and
 * ValueFor checks each value against its field. Texts are converted and padded and numbers are
 * checked to fit, then all values are packed into one list variant. OpenForSearch must run first:
 * the fields are looked up in the open table, and it records the table's code page in the options
 * that text conversion uses.
 */
#include "cli/cli_cipher.h"
#include "cli/search_args.h"

#include <algorithm>

#include "cli/field_text.h"
#include "cli/index_files.h"
#include "dbf/errors.h"
#include "dbf/field_def.h"
#include "dbf/field_list.h"
#include "dbf/text_functions.h"

namespace qxdbf_cli {

namespace {

using qxdbf::EQxDBFBadArgument;
using qxdbf::TField;

// The phrase that names a field in error messages, with the name passed through ShownFieldName.
std::string What(const TField& field, const CliOptions& options) {
  return "field " + ShownFieldName(field.FieldName(), options);
}

// The values of VALUES, split at ";" like the names (blanks kept: they are
// part of a text).
std::vector<std::string> SplitValues(const std::string& values) {
  // Always yields at least one part: "" gives one empty value, "a;;b" gives three with an empty
  // middle one, and a trailing ";" adds a final empty part.
  std::vector<std::string> parts;
  size_t at = 0;
  for (;;) {
    const size_t end = values.find(';', at);
    parts.push_back(values.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) return parts;
    at = end + 1;
  }
}

// A number must fit the N or F field it is compared with, or no record
// could hold it.
void CheckNumberFits(const TField& field, const std::string& value, const CliOptions& options) {
  // Checks only fields whose tag is a definition of type N or F; a field without a tag, or of any
  // other type, passes unchecked.
  const auto* def = static_cast<const qxdbf::TQxDBFFieldDef*>(field.Tag());
  if (def == nullptr || (def->field_type() != 'N' && def->field_type() != 'F')) return;
  // Surrounding spaces are ignored, but a sign counts toward the width. For width 6 with 2
  // decimals, "12.345" fits the width (6). Its point is at 2, so it has 6-2-1 = 3 decimals, more
  // than 2, and it is refused.
  const std::string_view text = qxdbf::Trim(value, qxdbf::Blanks::kSpace);
  if (text.size() > static_cast<size_t>(def->Width()))
    throw EQxDBFBadArgument("the value \"" + value + "\" of " + What(field, options) + " is wider than its " +
                            std::to_string(def->Width()) + " characters");
  // A comma is accepted as the decimal point as well as a period.
  const size_t point = text.find_first_of(".,");
  const size_t decimals = point == std::string_view::npos ? 0 : text.size() - point - 1;
  if (decimals > static_cast<size_t>(def->dec()))
    throw EQxDBFBadArgument("the value \"" + value + "\" of " + What(field, options) + " has more decimals than its " +
                            std::to_string(def->dec()));
}

// Returns the value of one search key in the form its field's data type needs, or raises for a
// field that cannot be searched.
qxdbf::TVariant ValueFor(const TField& field, const std::string& value, bool partial, const CliOptions& options) {
  switch (field.DataType()) {
    case qxdbf::ftString: case qxdbf::ftFixedChar: {
      // Under --raw the bytes are used as given; otherwise they are converted into the table's
      // code page. The length check applies to the stored bytes, not to the typed characters.
      std::string stored = options.raw ? value : ToTableText(value, options.Page(), What(field, options));
      if (stored.size() > static_cast<size_t>(field.Size()))
        throw EQxDBFBadArgument("the value \"" + value + "\" of " + What(field, options) + " is longer than its " +
                                std::to_string(field.Size()) + " characters");
      // An exact search pads the text with spaces to the full field width; a partial one leaves it
      // unpadded.
      if (!partial) stored.resize(static_cast<size_t>(field.Size()), ' ');
      return qxdbf::TVariant(stored);
    }
    // Types whose cells hold stored bytes cannot be used as search keys.
    case qxdbf::ftBytes: case qxdbf::ftMemo: case qxdbf::ftBlob: case qxdbf::ftGraphic:
    case qxdbf::ftParadoxOle: case qxdbf::ftDataSet: case qxdbf::ftBCD: case qxdbf::ftVarBytes:
      throw EQxDBFBadArgument(What(field, options) + " holds stored bytes and cannot be searched");
    default:
      CheckNumberFits(field, value, options);
      // Every other type goes on as the given text once it passes the number check.
      return qxdbf::TVariant(value);
  }
}

}  // namespace

// Removes only the first occurrence of flag.
bool TakeSearchFlag(std::vector<std::string>& args, const std::string& flag) {
  const auto it = std::find(args.begin(), args.end(), flag);
  if (it == args.end()) return false;
  args.erase(it);
  return true;
}

std::vector<TField*> NamedFields(qxdbf::TQxDBFNTX& table, const std::string& names, const CliOptions& options) {
  std::vector<TField*> fields;
  for (const std::string& name : qxdbf::SplitFieldList(names)) {
    // The name is mapped through TableFieldName before the lookup; the error quotes it as the user
    // typed it.
    TField* field = table.FindField(TableFieldName(name, options));
    if (field == nullptr) throw EQxDBFBadArgument("the table has no field " + name);
    fields.push_back(field);
  }
  // Raised when SplitFieldList yields no names at all, for example for an empty FIELDS.
  if (fields.empty()) throw EQxDBFBadArgument("no field named in \"" + names + "\"");
  return fields;
}

SearchArgs ReadSearchArgs(qxdbf::TQxDBFNTX& table, const std::string& fields, const std::string& values,
                          bool partial, const CliOptions& options) {
  const std::vector<TField*> named = NamedFields(table, fields, options);
  const std::vector<std::string> texts = SplitValues(values);
  if (texts.size() != named.size())
    throw EQxDBFBadArgument(std::to_string(texts.size()) + " values for " + std::to_string(named.size()) +
                            " fields");
  SearchArgs args;
  std::vector<qxdbf::TVariant> list;
  for (size_t i = 0; i < named.size(); ++i) {
    // The table's own field names are collected, not the names as typed.
    args.fields += (i > 0 ? ";" : "") + named[i]->FieldName();
    list.push_back(ValueFor(*named[i], texts[i], partial, options));
  }
  // One variant holding a list, with one element for each field, in the same order as args.fields.
  args.values = qxdbf::TVariant(std::move(list));
  return args;
}

void OpenForSearch(qxdbf::TQxDBFNTX& table, const std::string& path, const std::vector<std::string>& index_files,
                   CliOptions& options) {
  table.SetDBFFileName(path);
  // The cipher is applied before Open, which reads the file.
  ApplyCipher(table);
  table.AccessMode().SetAccessMode(qxdbf::kReadShared);
  // OEM conversion is switched on only when both raw and oem are set.
  table.SetOEM(options.raw && options.oem);
  table.SetSetDeleted(true);
  AttachIndexes(table, index_files);
  table.Open();
  // Called after Open, because the code page byte comes from the header that was just read.
  options.UseTablePage(table.CodePageByte());
}

}  // namespace qxdbf_cli
