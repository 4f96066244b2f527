// Key ranges of a table without indexes: there is none to keep them.
#include "dbf/errors.h"
#include "dbf/smart_dbf.h"

namespace qxdbf {

void TQxSmartDBF::SetRange(const std::string& fields, const TVariant& values) { SetRange(fields, values, values); }

void TQxSmartDBF::SetRange(const std::string& fields, const TVariant& low, const TVariant& high) {
  (void)fields, (void)low, (void)high;
  throw EQxDBFError("TQxSmartDBF: There is no suitable index!");
}

}  // namespace qxdbf
