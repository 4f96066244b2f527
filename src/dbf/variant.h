// TVariant: the values callers hand to searches, ranges and the
// master-detail link, and the values Lookup answers.
//
// It carries what the dataset framework's variants carry for these uses:
// nothing at all (empty, an unassigned value), null, a Boolean, an
// integer, a floating value, a date-time (days since 30 December 1899 with
// the time as fraction), a text, or an array of such values. A search over
// several fields takes an array with one value per field; over one field,
// the value itself or an array of one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qxdbf {

enum class TVariantKind : uint8_t { kEmpty, kNull, kBoolean, kInteger, kFloat, kDateTime, kString, kArray };

class TVariant {
 public:
  TVariant() = default;  // empty
  TVariant(bool value) : kind_(TVariantKind::kBoolean), boolean_(value) {}
  TVariant(int value) : kind_(TVariantKind::kInteger), integer_(value) {}
  TVariant(int64_t value) : kind_(TVariantKind::kInteger), integer_(value) {}
  TVariant(double value) : kind_(TVariantKind::kFloat), number_(value) {}
  TVariant(const char* text) : kind_(TVariantKind::kString), text_(text) {}
  TVariant(std::string text) : kind_(TVariantKind::kString), text_(std::move(text)) {}
  TVariant(std::vector<TVariant> items) : kind_(TVariantKind::kArray), items_(std::move(items)) {}

  static TVariant Null() {
    TVariant v;
    v.kind_ = TVariantKind::kNull;
    return v;
  }
  static TVariant DateTime(double days) {
    TVariant v;
    v.kind_ = TVariantKind::kDateTime;
    v.number_ = days;
    return v;
  }

  TVariantKind Kind() const { return kind_; }
  bool IsEmpty() const { return kind_ == TVariantKind::kEmpty; }
  bool IsNull() const { return kind_ == TVariantKind::kNull; }
  // Empty or null: a value that stands for no value.
  bool IsAbsent() const { return IsEmpty() || IsNull(); }
  bool IsArray() const { return kind_ == TVariantKind::kArray; }

  bool AsBoolean() const { return boolean_; }
  int64_t AsInteger() const { return integer_; }
  // Floating and date-time values; integers converted.
  double AsNumber() const { return kind_ == TVariantKind::kInteger ? static_cast<double>(integer_) : number_; }
  const std::string& AsText() const { return text_; }
  const std::vector<TVariant>& Items() const { return items_; }

  // The value as text, as the framework shows a variant: integers in
  // decimal, floating values shortest, date-times as YYYY-MM-DD[ HH:MM:SS],
  // T or F; empty for null and empty; an array's items separated by ";".
  std::string Text() const;

  // The values a search or range takes from this one, one per field:
  // the items of an array, else the value itself (one field).
  std::vector<TVariant> AsList() const;

  bool operator==(const TVariant& other) const;

 private:
  TVariantKind kind_ = TVariantKind::kEmpty;
  bool boolean_ = false;
  int64_t integer_ = 0;
  double number_ = 0;
  std::string text_;
  std::vector<TVariant> items_;
};

}  // namespace qxdbf
