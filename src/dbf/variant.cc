/*
 * Renders a TVariant as text and compares two variants. Text switches on the kind: empty and null
 * give "", Booleans T or F, integers decimal, floating values the shortest form std::to_chars
 * writes, date-times go through DateTimeText, and arrays join their items' texts with ";". AsList
 * gives an array's items, or any other value as a list of one. Equality first requires the same
 * kind, so the integer 1 and the floating 1.0 are not equal.
 */
#include "dbf/variant.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "dbf/engine_util.h"

namespace qxdbf {

namespace {

// Takes whole days plus the time as a fraction; a NaN or infinite value prints as the empty text.
std::string DateTimeText(double days) {
  if (!std::isfinite(days)) return std::string();
  // To the nearest millisecond, then whole seconds, as the fields show it.
  const double ms_total = std::round(days * 86400000.0);
  const double day = std::floor(ms_total / 86400000.0);
  const auto ms = static_cast<int64_t>(ms_total - day * 86400000.0);
  int y = 0, m = 0, d = 0;
  // A day number outside the int32 range is passed as INT32_MIN, so the cast never overflows.
  DecodeDays(day < INT32_MIN || day > INT32_MAX ? INT32_MIN : static_cast<int32_t>(day), y, m, d);
  char buf[40];
  // A time below one second prints the date alone. For example, 0.5 days gives ms 43200000, which
  // prints as 12:00:00.
  if (ms / 1000 == 0)
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
  else
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", y, m, d, static_cast<int>(ms / 3600000),
                  static_cast<int>(ms / 60000 % 60), static_cast<int>(ms / 1000 % 60));
  return buf;
}

}  // namespace

std::string TVariant::Text() const {
  switch (kind_) {
    case TVariantKind::kEmpty:
    case TVariantKind::kNull: return std::string();
    case TVariantKind::kBoolean: return boolean_ ? "T" : "F";
    case TVariantKind::kInteger: return std::to_string(integer_);
    case TVariantKind::kFloat: {
      char buf[64];
      // Without a format, to_chars writes the shortest text that reads back as the same double; a
      // failed conversion yields "".
      const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, number_);
      return ec == std::errc() ? std::string(buf, end) : std::string();
    }
    case TVariantKind::kDateTime: return DateTimeText(number_);
    case TVariantKind::kString: return text_;
    case TVariantKind::kArray: {
      std::string text;
      // Nested arrays flatten: {1, {2, 3}} gives "1;2;3", and an empty array gives "".
      for (size_t i = 0; i < items_.size(); ++i) text += (i > 0 ? ";" : "") + items_[i].Text();
      return text;
    }
  }
  return std::string();
}

std::vector<TVariant> TVariant::AsList() const {
  if (IsArray()) return items_;
  return {*this};
}

bool TVariant::operator==(const TVariant& other) const {
  if (kind_ != other.kind_) return false;
  switch (kind_) {
    case TVariantKind::kEmpty:
    case TVariantKind::kNull: return true;
    case TVariantKind::kBoolean: return boolean_ == other.boolean_;
    case TVariantKind::kInteger: return integer_ == other.integer_;
    case TVariantKind::kFloat:
    // These are plain double comparisons: a NaN never equals itself, and 0.0 equals -0.0.
    case TVariantKind::kDateTime: return number_ == other.number_;
    case TVariantKind::kString: return text_ == other.text_;
    case TVariantKind::kArray: return items_ == other.items_;
  }
  return false;
}

}  // namespace qxdbf
