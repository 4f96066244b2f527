// NtxListAhead: the records listed ahead of the read window, and serving
// them.
#include "ntx/ntx_list_ahead.h"

#include <algorithm>

namespace qxntx {

void NtxListAhead::Begin(bool forward, int32_t after, uint64_t generation, uint64_t lock_requests, bool range_active,
                         const std::string& lo, const std::string& hi, size_t wanted) {
  // Begin leaves valid_ as it was; End decides whether the new list may be served.
  rec_nos_.clear();
  next_ = 0;
  forward_ = forward;
  after_ = after;
  generation_ = generation;
  lock_requests_ = lock_requests;
  range_active_ = range_active;
  lo_ = lo;
  hi_ = hi;
  rec_nos_.reserve(wanted);
}

bool NtxListAhead::Continues(bool forward, int32_t recno, uint64_t generation, uint64_t lock_requests) const {
  // The range is not checked here; callers check it with ListedUnder.
  return valid_ && forward_ == forward && after_ == recno && generation_ == generation && lock_requests_ == lock_requests &&
         next_ < rec_nos_.size();
}

bool NtxListAhead::ListedUnder(bool range_active, const std::string& lo, const std::string& hi) const {
  return range_active_ == range_active && lo_ == lo && hi_ == hi;
}

int32_t NtxListAhead::Serve(bool forward, int32_t* rec_nos, int32_t slots) {
  // Serves at most what is left: with 5 left and 3 slots, 3 are served and next_ goes from 0 to 3.
  const int32_t served = static_cast<int32_t>(std::min<size_t>(static_cast<size_t>(slots), rec_nos_.size() - next_));
  for (int32_t i = 0; i < served; ++i) {
    const int32_t listed = rec_nos_[next_ + static_cast<size_t>(i)];
    if (forward) rec_nos[i] = listed;
    else rec_nos[slots - 1 - i] = listed;
  }
  next_ += static_cast<size_t>(served);
  // The last record served becomes the point the next Continues call must ask from.
  after_ = rec_nos_[next_ - 1];
  return served;
}

}  // namespace qxntx
