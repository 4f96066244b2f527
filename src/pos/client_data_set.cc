/*
 * Implements the snapshot. Open pulls a full TRowSet from the provider once; navigation, field
 * lookup and Locate then work only on that in-memory copy through the cursor. Every read passes
 * CheckActive, so after Close empties the rows and the cursor, later reads raise instead of seeing
 * stale rows.
 */
#include "pos/client_data_set.h"

#include "pos/data_set_provider.h"
#include "pos/ib_error.h"
#include "pos/latin1_text.h"

namespace veltrix {

namespace {

bool IsNumber(const TIBValue& v) { return v.Kind() == vkInteger || v.Kind() == vkScaled || v.Kind() == vkFloat; }

bool IsDateOrTime(const TIBValue& v) { return v.Kind() == vkDate || v.Kind() == vkTime || v.Kind() == vkDateTime; }

// Exact for integers and scaled values (both brought to 18 decimals in 128
// bits); through doubles when either is a float.
bool SameNumber(const TIBValue& a, const TIBValue& b) {
  if (a.Kind() == vkFloat || b.Kind() == vkFloat) return a.AsFloat() == b.AsFloat();
  auto widen = [](const TIBValue& v) {
    __int128 x = v.Units();
    // Scales the stored units up to kMaxDecimals places. For example, the integer 42 (0 decimals)
    // and the scaled 42,0000 (units 420000, 4 decimals) both widen to 42 followed by kMaxDecimals
    // zeros, so they compare equal.
    for (int i = v.Kind() == vkScaled ? v.Decimals() : 0; i < TIBValue::kMaxDecimals; ++i) x *= 10;
    return x;
  };
  return widen(a) == widen(b);
}

bool Matches(const TIBValue& field, const TIBValue& key, TLocateOptions options) {
  // A NULL on either side settles the match before any kind-based comparison is tried.
  if (field.IsNull() || key.IsNull()) return field.IsNull() && key.IsNull();
  if (IsNumber(field) && IsNumber(key)) return SameNumber(field, key);
  if (IsDateOrTime(field) && IsDateOrTime(key)) return field.AsDateTime() == key.AsDateTime();
  std::string value = field.AsString();
  const std::string wanted = key.AsString();
  // The field text is cut to the key's length, so the key "AB" matches "ABC", and an empty key
  // matches every non-NULL field.
  if (options & loPartialKey) value = value.substr(0, wanted.size());
  return (options & loCaseInsensitive) ? SameTextLatin1(value, wanted) : value == wanted;
}

}  // namespace

void TClientDataSet::Open() {
  if (active_) return;
  if (provider_ == nullptr) throw EIBError("Missing data provider or data packet");
  // rows_ and active_ change only after GetRecords returns, so a throwing provider leaves the
  // snapshot closed.
  rows_ = provider_->GetRecords(command_text_);
  active_ = true;
  cursor_.First(rows_);
}

void TClientDataSet::Close() {
  active_ = false;
  cursor_.Clear();
  rows_ = TRowSet();
}

void TClientDataSet::SetActive(bool active) {
  if (active) {
    Open();
  } else {
    Close();
  }
}

void TClientDataSet::CheckActive() const {
  if (!active_) throw EIBError("Cannot perform this operation on a closed dataset");
}

void TClientDataSet::First() {
  CheckActive();
  cursor_.First(rows_);
}

void TClientDataSet::Next() {
  CheckActive();
  cursor_.Next(rows_);
}

const TIBValue* TClientDataSet::FindField(const std::string& name) const {
  CheckActive();
  return cursor_.Field(rows_, name);
}

const TIBValue& TClientDataSet::FieldByName(const std::string& name) const {
  const TIBValue* value = FindField(name);
  if (value == nullptr) throw EIBError("Field '" + name + "' not found");
  return *value;
}

bool TClientDataSet::Locate(const std::string& key_field, const TIBValue& key, TLocateOptions options) {
  CheckActive();
  const int index = rows_.IndexOf(key_field);
  if (index < 0) throw EIBError("Field '" + key_field + "' not found");
  for (size_t row = 0; row < rows_.rows.size(); ++row) {
    if (Matches(rows_.rows[row][static_cast<size_t>(index)], key, options)) {
      // Rows are scanned in stored order, so the earliest match wins; when nothing matches, the
      // cursor is not touched.
      cursor_.StandOn(static_cast<int>(row));
      return true;
    }
  }
  return false;
}

}  // namespace veltrix
