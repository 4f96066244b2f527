// The options the commands share, split from their operands.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "cli/terminal_text.h"
#include "dbf/language_driver.h"

namespace qxdbf_cli {

struct CliOptions {
  bool oem = false;          // --oem: the table's text is in code page 850
  bool raw = false;          // --raw: values pass as the table's bytes, unconverted
  bool deleted = false;      // --deleted: dump shows deleted records too
  double wait_seconds = 4;   // --wait SECONDS: how long a refused lock is retried
  std::string filter;        // --filter EXPR: only the records it accepts
  bool filter_nocase = false;      // --nocase: texts compare without case
  bool filter_no_partial = false;  // --no-partial: a trailing "*" is no prefix pattern
  bool round = false;        // --round: numbers with more decimals than their field are rounded
  std::string date_format;   // --date-format F: dates as written in F (DD/MM/YYYY); empty: YYYY-MM-DD
  std::vector<std::string> operands;

  // The code page named by the open table's code-page byte; nullptr before
  // the table is open or when the byte names none (see UseTablePage).
  const qxdbf::LanguageDriver* table_driver = nullptr;

  // --oem: code page 850; otherwise the table's own, or Windows-1252.
  CodePage Page() const;
  // Takes the code page the open table's header names.
  void UseTablePage(uint8_t code_page_byte);
  // Lock attempts are a millisecond apart.
  int32_t LockAttempts() const;
};

// Splits `args`; `allowed` lists the options the command takes (of
// "--oem", "--raw", "--deleted", "--wait", "--filter", "--nocase",
// "--no-partial", "--round", "--date-format"). Answers false for an option
// not allowed, a --wait without a number of seconds (0 to 3600), a --filter
// without its expression or a --date-format without its format.
bool ParseOptions(const std::vector<std::string>& args, std::initializer_list<const char*> allowed,
                  CliOptions& out);

}  // namespace qxdbf_cli
