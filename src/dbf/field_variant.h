// A field's value of the active record as a TVariant: what Lookup answers
// and what the master-detail link hands to SetRange.
#pragma once

#include "dbf/field.h"
#include "dbf/variant.h"

namespace qxdbf {

// Null when the field is null; texts, integers, floating values (also
// money), date-times and Booleans by the field's type; the field's text
// for every other type.
TVariant FieldAsVariant(TField& field);

}  // namespace qxdbf
