// FindRecord, behind FindFirst, FindLast, FindNext and FindPrior: a move to
// the next record the table's acceptance test passes.
#include "dbf/smart_dbf.h"

namespace qxdbf {

bool TQxSmartDBF::FindRecord(bool restart, bool go_forward) {
  // Filter is only checked here; it decides nothing unless Filtered.
  if (!Filtered() && !Filter().empty()) CompileFilter(Filter(), filter_options_);
  CheckBrowseMode();
  FireBeforeScroll();
  found_ = false;
  // The table's cursor onto the record shown, unless starting afresh.
  if (ActiveBuffer() != nullptr) InternalSetToRecord(ActiveBuffer());
  if (restart) {
    if (go_forward)
      InternalFirst();
    else
      InternalLast();
  }
  const TGetMode mode = go_forward ? gmNext : gmPrior;
  uint8_t* target = filter_buffer_.data();
  bool accepted = false;
  while (FetchRecord(target, mode) == grOK) {
    WithTempState(dsFilter, [&] { accepted = IsRecordAccepted(); });
    if (accepted) break;
  }
  if (!accepted) {
    if (ActiveBuffer() != nullptr) InternalSetToRecord(ActiveBuffer());
    return false;
  }
  // The window's cursor stands on the record found.
  Resync();
  found_ = true;
  FireAfterScroll();
  return true;
}

}  // namespace qxdbf
