/*
 * Turns a value typed on the command line into an NTX search key by running it through the index's
 * own key expression. KeyOfValueText compiles the expression and takes the first field it lists.
 * FieldValue converts the text to a Value of that field's type, and the parser builds the key from
 * that single value. The key is built as a prefix when the expression names other fields as well.
 */
#include "cli/value_key.h"

#include "dbf/dataset.h"
#include "dbf/decimal_text.h"
#include "dbf/errors.h"
#include "dbf/field.h"
#include "dbf/text_functions.h"
#include "expr/expr_parser.h"

namespace qxdbf_cli {

namespace {

using qxexpr::Value;

[[noreturn]] void Refuse(const std::string& text, const std::string& what, const std::string& field,
                         const qxntx::TQxNTXIndex& index) {
  throw qxdbf::EQxDBFBadArgument("\"" + text + "\" is not " + what + " for field " + field + ", the first field of key " +
                                 index.KeyExpresion() + " names (--raw-key searches the stored key text)");
}

// The value of `text` as field `field` holds it; blank is null.
Value FieldValue(const std::string& text, qxdbf::TField& field, const qxntx::TQxNTXIndex& index) {
  Value v;
  const std::string t(qxdbf::Trim(text, qxdbf::Blanks::kSpace));
  const qxdbf::TFieldType type = field.DataType();
  // Text fields keep the text untrimmed, so any padding typed becomes part of the key. Other types
  // are trimmed of spaces first, and blank becomes null.
  if (qxexpr::IsTextType(type)) {
    v.SetString(text);
  } else if (t.empty()) {
    v.SetNull();
  } else if (qxexpr::IsNumberType(type)) {
    double number = 0;
    if (!qxdbf::ParseDecimalText(t.data(), t.size(), number)) Refuse(text, "a number", field.FieldName(), index);
    v.SetFloat(number);
  } else if (qxexpr::IsDateType(type)) {
    double day = 0;
    if (!qxexpr::ParseDateText(t, day)) Refuse(text, "a date (YYYY-MM-DD)", field.FieldName(), index);
    v.SetDateKind(qxexpr::ValueType::kDate, day);
  } else if (type == qxdbf::ftBoolean) {
    // Clearing bit 0x20 upper-cases a letter, so t and y pass too; text longer than one character
    // is refused.
    const char c = t.size() == 1 ? static_cast<char>(t[0] & ~0x20) : '\0';
    if (c != 'T' && c != 'F' && c != 'Y' && c != 'N') Refuse(text, "T or F", field.FieldName(), index);
    v.SetBoolean(c == 'T' || c == 'Y');
  } else {
    v.SetString(text);
  }
  return v;
}

}  // namespace

ValueKey KeyOfValueText(qxntx::TQxNTXIndex& index, const std::string& text, bool partial) {
  qxdbf::TDataSet& table = index.Table();
  qxexpr::TQxDBFExprParser parser(table);
  parser.CompileAsKey(index.KeyExpresion());
  const std::string fields = parser.FieldList();  // "A;B;"
  const size_t end = fields.find(';');
  // The field list is names each followed by ';'. With no names, the text itself is the key, with
  // the caller's partial flag.
  if (end == std::string::npos) return ValueKey{text, partial};
  const std::string first = fields.substr(0, end);
  qxdbf::TField* field = table.FindField(first);
  const Value value = FieldValue(text, *field, index);
  // Other fields get no value: the key is then a prefix.
  bool others = false;
  for (size_t at = 0; at < fields.size();) {
    const size_t stop = fields.find(';', at);
    // Any name other than the first makes the key partial; the first field repeated, as in "A;A;",
    // does not.
    others = others || fields.compare(at, stop - at, first) != 0;
    at = stop + 1;
  }
  ValueKey out;
  out.partial = partial || others;
  parser.SetPartialKey(out.partial);
  out.key = parser.KeyFromValues(first, {value});
  return out;
}

}  // namespace qxdbf_cli
