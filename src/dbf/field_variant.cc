/*
 * Converts the active record's value of a field to a TVariant, returning Null first and otherwise
 * choosing the variant kind from the field's data type.
 */
#include "dbf/field_variant.h"

namespace qxdbf {

TVariant FieldAsVariant(TField& field) {
  if (field.IsNull()) return TVariant::Null();
  switch (field.DataType()) {
    case ftSmallint: case ftInteger: case ftWord: case ftLargeint: case ftAutoInc:
      return TVariant(field.AsLargeInt());
    case ftFloat: case ftCurrency: return TVariant(field.AsFloat());
    case ftDate: case ftTime: case ftDateTime: return TVariant::DateTime(field.AsDateTime());
    case ftBoolean: return TVariant(field.AsBoolean());
    default: return TVariant(field.AsString());
  }
}

}  // namespace qxdbf
