// Rows of a result held in memory: column names and one value per column per
// row. Shared by the statement object, which keeps the rows fetched so far,
// and the snapshots, which keep a copy of all of them; both move over their
// rows with the one TRowCursor.
#pragma once

#include <string>
#include <vector>

#include "pos/ib_value.h"

namespace veltrix {

struct TRowSet {
  std::vector<std::string> names;
  std::vector<std::vector<TIBValue>> rows;

  // Position of the column named `name`, compared without regard to case;
  // the first of equal names wins; -1 when there is none.
  int IndexOf(const std::string& name) const;
};

// The current row of a row set and whether a move ran past its end. With no
// row current, every field reads as null. Next past the last row sets Eof and
// keeps the last row current.
class TRowCursor {
 public:
  int Row() const { return current_; }  // -1 when none
  bool Eof() const { return eof_; }

  // No row, at the end: a closed query or snapshot.
  void Clear() {
    current_ = -1;
    eof_ = true;
  }
  // The first row; at the end when there is none.
  void First(const TRowSet& rows) {
    current_ = rows.rows.empty() ? -1 : 0;
    eof_ = rows.rows.empty();
  }
  // The row after the current one; `fetch_more` is asked to add a row to
  // `rows` when the current one is the last held, and answers whether it did.
  template <typename FetchMore>
  void Next(const TRowSet& rows, FetchMore fetch_more) {
    if (current_ + 1 < static_cast<int>(rows.rows.size()) || fetch_more()) {
      ++current_;
      eof_ = false;
    } else {
      eof_ = true;
    }
  }
  void Next(const TRowSet& rows) {
    Next(rows, [] { return false; });
  }
  // Row `row` (from 0), which exists.
  void StandOn(int row) {
    current_ = row;
    eof_ = false;
  }

  // The value of column `name` in the current row: null when there is no
  // row, nullptr when there is no such column.
  const TIBValue* Field(const TRowSet& rows, const std::string& name) const;

 private:
  int current_ = -1;
  bool eof_ = true;
};

}  // namespace veltrix
