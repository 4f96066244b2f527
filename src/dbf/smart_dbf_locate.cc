// Record search: LocateRecord, Locate and Lookup, and the values they
// compare.
#include <cstring>

#include "dbf/decimal_text.h"
#include "dbf/errors.h"
#include "dbf/field_list.h"
#include "dbf/field_variant.h"
#include "dbf/locate_match.h"
#include "dbf/smart_dbf.h"
#include "dbf/text_functions.h"

namespace qxdbf {

namespace {

bool IsTextType(TFieldType type) { return type == ftString || type == ftFixedChar; }

[[noreturn]] void NotValid(const TField& field, const std::string& text, const char* what) {
  throw EQxDBFBadArgument("'" + text + "' is not a valid " + what + " value for field '" + field.FieldName() + "'");
}

// A number given as text for a number field.
TVariant NumberValue(const TField& field, const std::string& text, bool integer_field) {
  const std::string_view trimmed = Trim(text, Blanks::kControl);
  if (trimmed.empty()) return TVariant::Null();
  int64_t whole = 0;
  if (integer_field && ParseIntegerText(trimmed.data(), trimmed.size(), INT64_MIN, INT64_MAX, whole))
    return TVariant(whole);
  double number = 0;
  if (!ParseDecimalText(trimmed.data(), trimmed.size(), number))
    NotValid(field, std::string(trimmed), integer_field ? "integer" : "floating point");
  return TVariant(number);
}

// Whether a text value can never match its text field: longer than the
// field, also after the trim the comparison makes.
bool TooLongForField(const TField& field, const TVariant& value, bool trim) {
  if (!IsTextType(field.DataType()) || value.Kind() != TVariantKind::kString) return false;
  const std::string_view text = trim ? Trim(value.AsText(), Blanks::kControl) : std::string_view(value.AsText());
  return text.size() > static_cast<size_t>(field.Size());
}

bool TrimsText(const std::vector<TField*>& fields, bool trim) {
  if (!trim) return false;
  for (const TField* field : fields)
    if (IsTextType(field->DataType())) return true;
  return false;
}

}  // namespace

TVariant TQxSmartDBF::SearchValue(TField& field, const TVariant& value) {
  if (value.IsAbsent() || value.IsArray()) return value;
  const TFieldType type = field.DataType();
  if (IsTextType(type)) return value.Kind() == TVariantKind::kString ? value : TVariant(value.Text());
  if (value.Kind() != TVariantKind::kString) return value;
  switch (type) {
    case ftSmallint: case ftInteger: case ftWord: case ftLargeint: case ftAutoInc:
      return NumberValue(field, value.AsText(), true);
    case ftFloat: case ftCurrency:
      return NumberValue(field, value.AsText(), false);
    case ftDate: case ftTime: case ftDateTime: case ftBoolean: {
      // Read by the field's own text rules, in the set-key buffer, which
      // holds no record of the table.
      TVariant converted;
      WithTempState(dsSetKey, [&] {
        field.SetAsString(value.AsText());
        converted = FieldAsVariant(field);
      });
      return converted;
    }
    default:
      return value;
  }
}

std::vector<TVariant> TQxSmartDBF::SearchValues(const std::string& fields, const TVariant& values) {
  const std::vector<TField*> resolved = ResolveFieldList(*this, fields);
  std::vector<TVariant> list = values.AsList();
  if (list.size() != resolved.size())
    throw EQxDBFBadArgument("TQxSmartDBF: " + std::to_string(list.size()) + " values for the " +
                            std::to_string(resolved.size()) + " fields \"" + fields + "\"");
  for (size_t i = 0; i < list.size(); ++i) list[i] = SearchValue(*resolved[i], list[i]);
  return list;
}

uint8_t* TQxSmartDBF::ScanBuffer() {
  // Sized to BufferSize as it is now: it may have grown since the open.
  if (scan_buffer_.size() < buffer_size_) scan_buffer_ = TrackedBuffer(this, "TQxSmartDBF", buffer_size_);
  return scan_buffer_.data();
}

int32_t TQxSmartDBF::LocateRecord(const std::string& key_fields, const TVariant& key_values,
                                  TLocateOptions options) {
  const std::vector<TField*> fields = ResolveFieldList(*this, key_fields);
  for (TField* field : fields)
    if (field->FieldKind() != fkData)
      throw EQxDBFBadArgument("TQxSmartDBF.LocateRecord: field '" + field->FieldName() +
                              "' is calculated; only stored fields can be searched");
  if (key_values.IsAbsent()) return 0;
  const std::vector<TVariant> values = SearchValues(key_fields, key_values);
  for (size_t i = 0; i < values.size(); ++i) {
    // Nothing equals a missing value, nor a text its field cannot hold.
    if (values[i].IsAbsent() || TooLongForField(*fields[i], values[i], trim_in_locate_)) return 0;
  }
  // An index compares keys as stored: case always counts there.
  if (!(options & loCaseInsensitive)) {
    std::string names;
    for (TField* field : fields) names += (names.empty() ? "" : ";") + field->FieldName();
    int32_t recno = 0;
    if (IndexLocate(names, values, (options & loPartialKey) != 0, recno)) {
      // The index's key may equal the values where the fields do not (a
      // text the comparison does not trim, a number rounded to the
      // field's decimals): its answer stands only when the record agrees.
      // Keys keep their leading blanks, so with TrimInLocate a text found
      // in no key may still match.
      if (recno != 0 ? RecordMatches(fields, values, options, recno) : !TrimsText(fields, trim_in_locate_))
        return recno;
    }
  }
  return ScanLocate(fields, values, options);
}

bool TQxSmartDBF::RecordMatches(const std::vector<TField*>& fields, const std::vector<TVariant>& values,
                                TLocateOptions options, int32_t recno) {
  uint8_t* record = ScanBuffer();
  if (record_size_ > buffer_size_) throw EQxDBFError("TQxSmartDBF.LocateRecord: Record size too large");
  ++search_reads_;
  if (io_.Read(recno, 1, record) != 1) return false;
  LocateMatcher matcher(fields, values, LocateSettings{options, trim_in_locate_, file_.OEM(), Codec()});
  bool matches = false;
  WithActiveRecord(record, recno, [&] { matches = matcher.Matches(record); });
  return matches;
}

int32_t TQxSmartDBF::ScanLocate(const std::vector<TField*>& fields, const std::vector<TVariant>& values,
                                TLocateOptions options) {
  const int32_t chunk = record_size_ > 0 ? buffer_size_ / record_size_ : 0;
  if (chunk <= 0) throw EQxDBFError("TQxSmartDBF.LocateRecord: Record size too large");
  uint8_t* records = ScanBuffer();
  LocateMatcher matcher(fields, values, LocateSettings{options, trim_in_locate_, file_.OEM(), Codec()});
  // The temporary record pointer shows each record to the field objects;
  // cleared on every way out.
  uint8_t* const saved = sync_record_;
  struct Restore {
    uint8_t*& pointer;
    uint8_t* value;
    ~Restore() { pointer = value; }
  } restore{sync_record_, saved};
  for (int32_t first = 1;; first += chunk) {
    ++search_reads_;
    const int32_t got = io_.Read(first, chunk, records);
    if (got <= 0) return 0;
    for (int32_t i = 0; i < got; ++i) {
      uint8_t* record = records + static_cast<size_t>(i) * static_cast<size_t>(record_size_);
      sync_record_ = record;
      if (!matcher.Matches(record)) continue;
      // The filters may read the record number: they see a whole record
      // buffer, not the chunk.
      const int32_t recno = first + i;
      uint8_t* probe = blank_buffer_.data();
      std::memcpy(probe, record, static_cast<size_t>(record_size_));
      std::memcpy(probe + record_size_ + kTrailerRecNo, &recno, 4);
      probe[record_size_ + kTrailerFlag] = bfCurrent;
      sync_record_ = probe;
      if (IsRecordAccepted()) return recno;
    }
  }
}

bool TQxSmartDBF::Locate(const std::string& key_fields, const TVariant& key_values, TLocateOptions options) {
  CheckBrowseMode();
  const int32_t recno = LocateRecord(key_fields, key_values, options);
  if (recno == 0) return false;
  FireBeforeScroll();
  window_.GoToRecord(recno);
  Resync();
  FireAfterScroll();
  return true;
}

TVariant TQxSmartDBF::Lookup(const std::string& key_fields, const TVariant& key_values,
                             const std::string& result_fields) {
  CheckBrowseMode();
  const std::vector<TField*> results = ResolveFieldList(*this, result_fields);
  const int32_t recno = LocateRecord(key_fields, key_values, lookup_options_);
  if (recno == 0) return TVariant::Null();
  uint8_t* buffer = blank_buffer_.data();
  ++search_reads_;
  if (io_.Read(recno, 1, buffer) != 1) return TVariant::Null();
  std::memcpy(buffer + record_size_ + kTrailerRecNo, &recno, 4);
  buffer[record_size_ + kTrailerStatus] = kStatusRead;
  buffer[record_size_ + kTrailerFlag] = bfCurrent;
  std::vector<TVariant> values;
  WithActiveRecord(buffer, [&] {
    CalculateFields(buffer);
    WithCalcBuffer(buffer, [&] {
      for (TField* field : results) values.push_back(FieldAsVariant(*field));
    });
  });
  if (values.size() == 1) return values.front();
  return TVariant(std::move(values));
}

}  // namespace qxdbf
