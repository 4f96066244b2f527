/*
 * Builds per-field comparison keys for a locate from search values and checks records against
 * them. The constructor chooses for each field a way to compare by its data type and prepares the
 * value once. Matches then tests each key against a record, reading raw C field bytes where it can
 * and the field's accessors otherwise.
 */
#include "dbf/locate_match.h"

#include <cmath>
#include <cstring>

#include "dbf/code_page.h"
#include "dbf/contract.h"
#include "dbf/field_def.h"
#include "dbf/text_functions.h"

namespace qxdbf {

namespace {

bool IsTextType(TFieldType type) { return type == ftString || type == ftFixedChar; }

bool IsIntegerType(TFieldType type) {
  switch (type) {
    case ftSmallint: case ftInteger: case ftWord: case ftLargeint: case ftAutoInc: return true;
    default: return false;
  }
}

}  // namespace

bool SameMillisecond(double a, double b) {
  // Date-times are counted in days, so scaling by 86,400,000 compares whole milliseconds: 0.5 and
  // 0.5000000001 both round to 43,200,000.
  return std::llround(a * 86400000.0) == std::llround(b * 86400000.0);
}

LocateMatcher::LocateMatcher(const std::vector<TField*>& fields, const std::vector<TVariant>& values,
                             const LocateSettings& settings)
    : settings_(settings) {
  QX_REQUIRE(values.size() == fields.size());
  for (size_t i = 0; i < fields.size(); ++i) {
    TField& field = *fields[i];
    const TVariant& value = values[i];
    // Starts as kExact, which stays for any type the branches below do not handle; def comes from
    // the field's tag and may be null.
    Key key{&field, Way::kExact, static_cast<const TQxDBFFieldDef*>(field.Tag()), {}};
    const TFieldType type = field.DataType();
    if (IsTextType(type)) {
      // Read in place when nothing but the bytes decides: a C field of a
      // table without null flags.
      const bool in_place = key.def != nullptr && key.def->field_type() == 'C' && settings.codec.null_flags_offset == 0;
      key.way = in_place ? Way::kRawText : Way::kText;
      std::string scratch;
      // The search text goes through the same trimming and upper-casing that field texts get
      // later; a null value searches for empty text.
      key.text = std::string(Prepared(value.IsNull() ? std::string() : value.Text(), scratch));
    } else if (IsIntegerType(type)) {
      key.way = Way::kInteger;
      // Booleans count as the integers 0 and 1. Other non-integral values compare as doubles, so
      // 2.5 matches no integer field.
      key.integral = value.Kind() == TVariantKind::kInteger || value.Kind() == TVariantKind::kBoolean;
      key.integer = value.Kind() == TVariantKind::kBoolean ? value.AsBoolean() : value.AsInteger();
      key.number = value.AsNumber();
    } else if (type == ftFloat || type == ftCurrency) {
      key.way = Way::kFloat;
      key.number = value.Kind() == TVariantKind::kBoolean ? value.AsBoolean() : value.AsNumber();
    } else if (type == ftDate || type == ftTime || type == ftDateTime) {
      key.way = Way::kDateTime;
      key.number = value.AsNumber();
    } else if (type == ftBoolean) {
      key.way = Way::kBoolean;
      key.boolean = value.Kind() == TVariantKind::kBoolean ? value.AsBoolean() : value.AsNumber() != 0;
    } else {
      key.text = value.Text();
    }
    keys_.push_back(std::move(key));
  }
}

std::string_view LocateMatcher::Prepared(std::string_view text, std::string& scratch) const {
  if (settings_.trim_in_locate) text = Trim(text, Blanks::kControl);
  if (!(settings_.options & loCaseInsensitive)) return text;
  // When upper-casing, the answer is a view into scratch and stays valid only until scratch is
  // next changed.
  scratch.assign(text);
  for (char& c : scratch) c = AnsiUpper(c);
  return scratch;
}

bool LocateMatcher::TextMatches(const Key& key, std::string_view field_text) {
  const std::string_view text = Prepared(field_text, scratch_);
  // With loPartialKey the field text need only start with the search text.
  if (settings_.options & loPartialKey) return text.substr(0, key.text.size()) == key.text;
  return text == key.text;
}

bool LocateMatcher::KeyMatches(Key& key, const uint8_t* record) {
  switch (key.way) {
    case Way::kRawText: {
      const char* bytes = reinterpret_cast<const char*>(record + key.def->Offset());
      const size_t width = static_cast<size_t>(key.def->Width());
      // The raw text ends at the first zero byte or at the field width.
      const void* zero = std::memchr(bytes, 0, width);
      std::string_view text(bytes, zero ? static_cast<size_t>(static_cast<const char*>(zero) - bytes) : width);
      std::string translated;
      if (settings_.oem) {
        translated.assign(text);
        OemToAnsiBuffer(reinterpret_cast<uint8_t*>(translated.data()), translated.size());
        text = translated;
      }
      if (settings_.codec.trim_c_type) text = TrimRight(text, Blanks::kSpace);
      return TextMatches(key, text);
    }
    case Way::kText: return TextMatches(key, key.field->AsString());
    case Way::kInteger:
      if (key.integral) return key.field->AsLargeInt() == key.integer;
      return static_cast<double>(key.field->AsLargeInt()) == key.number;
    case Way::kFloat: return key.field->AsFloat() == key.number;
    case Way::kDateTime: return SameMillisecond(key.field->AsDateTime(), key.number);
    case Way::kBoolean: return key.field->AsBoolean() == key.boolean;
    case Way::kExact: return key.field->AsString() == key.text;
  }
  return false;
}

bool LocateMatcher::Matches(const uint8_t* record) {
  // Every key must match, and the loop stops at the first that does not; an empty key list matches
  // every record.
  for (Key& key : keys_)
    if (!KeyMatches(key, record)) return false;
  return true;
}

}  // namespace qxdbf
