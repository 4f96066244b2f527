// The comparison of Locate and Lookup: whether a record's key fields equal
// the searched values, prepared once per search and then run on every
// record of a scan.
//
//   field type                          compared as
//   text (C)                            text as the callers see it (code page
//                                       translated); TrimInLocate trims both
//                                       sides; loCaseInsensitive folds case by
//                                       the code page; loPartialKey: the field
//                                       begins with the value
//   16-, 32-, 64-bit integer, autoinc   integers (a floating value: as floating)
//   float, currency                     floating values
//   date, time, date-time               date-times, to the millisecond
//   logical                             Booleans
//   anything else                       the field's text, exactly
//
// A null field reads as the empty text, 0 or false. The values are those
// TQxSmartDBF::SearchValue gives: already of the field's kind.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dbf/field.h"
#include "dbf/field_codec.h"
#include "dbf/locate_options.h"
#include "dbf/variant.h"

namespace qxdbf {

struct LocateSettings {
  TLocateOptions options = 0;
  bool trim_in_locate = false;
  bool oem = false;            // text is stored in the OEM code page
  CodecContext codec;          // the open table's codec settings
};

class LocateMatcher {
 public:
  // REQUIRES: as many values as fields, none of them absent; the fields
  // belong to the open table and are data fields.
  LocateMatcher(const std::vector<TField*>& fields, const std::vector<TVariant>& values,
                const LocateSettings& settings);

  // Whether `record` matches; stops at the first field that does not.
  // REQUIRES: `record` is the table's active record (the temporary record
  // pointer), for the fields read through their field objects.
  bool Matches(const uint8_t* record);

 private:
  enum class Way : uint8_t { kRawText, kText, kInteger, kFloat, kDateTime, kBoolean, kExact };
  struct Key {
    TField* field;
    Way way;
    const TQxDBFFieldDef* def;  // kRawText: the bytes are read in place
    std::string text;           // prepared text (trimmed, folded)
    int64_t integer = 0;
    double number = 0;
    bool integral = false;      // kInteger: compare the integer, else the number
    bool boolean = false;
  };
  bool KeyMatches(Key& key, const uint8_t* record);
  bool TextMatches(const Key& key, std::string_view field_text);
  // The callers' form of a text for comparing: trimmed and folded as asked.
  std::string_view Prepared(std::string_view text, std::string& scratch) const;

  std::vector<Key> keys_;
  LocateSettings settings_;
  std::string scratch_;
};

// Whether two date-times are the same to the millisecond.
bool SameMillisecond(double a, double b);

}  // namespace qxdbf
