// The options the commands share, split from their operands.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "cli/terminal_text.h"

namespace qxdbf_cli {

struct CliOptions {
  bool oem = false;          // --oem: the table's text is in code page 850
  bool raw = false;          // --raw: values pass as the table's bytes, unconverted
  bool deleted = false;      // --deleted: dump shows deleted records too
  double wait_seconds = 4;   // --wait SECONDS: how long a refused lock is retried
  std::vector<std::string> operands;

  CodePage Page() const { return oem ? CodePage::kCp850 : CodePage::kWindows1252; }
  // Lock attempts are a millisecond apart.
  int32_t LockAttempts() const;
};

// Splits `args`; `allowed` lists the options the command takes (of
// "--oem", "--raw", "--deleted", "--wait"). Answers false for an option
// not allowed or a --wait without a number of seconds (0 to 3600).
bool ParseOptions(const std::vector<std::string>& args, std::initializer_list<const char*> allowed,
                  CliOptions& out);

}  // namespace qxdbf_cli
