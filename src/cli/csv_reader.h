// Rows of CSV or TSV text as `dump` writes them (record_writer.h), read
// back one row at a time with the number of the line each starts on.
//
// CSV: cells separated by commas; a cell between double quotes may hold
// commas, line ends and doubled quotes. TSV: cells separated by tabs, with
// \t, \n, \r and \\ standing for those characters. Rows end at LF or CRLF;
// a UTF-8 byte-order mark before the first row is skipped.
#pragma once

#include <istream>
#include <string>
#include <vector>

namespace qxdbf_cli {

class CsvReader {
 public:
  CsvReader(std::istream& in, char separator) : in_(in), separator_(separator) {}

  // The next row's cells; false at the end of the input. Raises
  // EQxDBFBadArgument naming the line for a quote never closed.
  bool Next(std::vector<std::string>& cells);
  // The line the row Next gave last starts on (1 for the first).
  long Line() const { return row_line_; }

 private:
  bool NextCsv(std::vector<std::string>& cells);
  bool NextTsv(std::vector<std::string>& cells);

  std::istream& in_;
  char separator_;
  long line_ = 0;      // lines read so far
  long row_line_ = 0;  // where the last row started
};

}  // namespace qxdbf_cli
