// NtxListAhead: the record numbers an index walked past the read window's
// last list, kept to serve the window's next lists without the lock.
//
// One lock lists many windows' worth of records; the following lists take
// them from here while they continue where the previous one ended, in the
// same direction, and nothing they were listed under has moved:
//
//   - the page cache's generation (a new header version empties the cache),
//   - the index lock's requests (any other lock asked for since, a seek
//     or a change of the keys, may have changed the tree),
//   - the key range (on or off, and its bounds).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qxntx {

class NtxListAhead {
 public:
  // Nothing is served until the next Begin.
  void Forget() { valid_ = false; }
  // Starts a new list of the records after `after` in walking order
  // (`forward`, else backward), listed under that cache generation, lock
  // request count and range; room is made for `wanted` records.
  void Begin(bool forward, int32_t after, uint64_t generation, uint64_t lock_requests, bool range_active,
             const std::string& lo, const std::string& hi, size_t wanted);
  void Add(int32_t recno) { rec_nos_.push_back(recno); }
  size_t Count() const { return rec_nos_.size(); }
  // The list is complete: it serves when it holds any record.
  void End() { valid_ = !rec_nos_.empty(); }

  // Whether a list in that direction after `recno` continues this one,
  // under the same cache generation and lock requests, with records left.
  bool Continues(bool forward, int32_t recno, uint64_t generation, uint64_t lock_requests) const;
  // Whether the range is the one the records were listed under.
  bool ListedUnder(bool range_active, const std::string& lo, const std::string& hi) const;
  // Moves up to `slots` records into `rec_nos` (a backward list fills it
  // from its end, as the window reads it); answers how many.
  // REQUIRES: Continues, slots > 0.
  int32_t Serve(bool forward, int32_t* rec_nos, int32_t slots);

 private:
  bool valid_ = false;           // the list may be served
  bool forward_ = true;          // its walking direction
  uint64_t generation_ = 0;      // the page cache's generation when listed
  uint64_t lock_requests_ = 0;   // the index lock's Requests when listed
  int32_t after_ = 0;            // the record the next list follows
  size_t next_ = 0;              // the first record not yet served
  bool range_active_ = false;    // the range it was listed under ...
  std::string lo_, hi_;          // ... and its bounds
  std::vector<int32_t> rec_nos_;  // in walking order
};

}  // namespace qxntx
