/*
 * Implements the shared command-line options: ParseOptions fills a CliOptions from the arguments,
 * and its methods turn the settings into lock retries and a code page.
 */
#include "cli/cli_options.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace qxdbf_cli {

int32_t CliOptions::LockAttempts() const {
  // One attempt per millisecond waited, at least one: 4 s gives 4000, while 0 or 0.0004 s gives 1.
  return static_cast<int32_t>(std::max(1.0, std::round(wait_seconds * 1000)));
}

CodePage CliOptions::Page() const {
  // --oem wins over the table's own code page.
  if (oem) return kCp850;
  if (table_driver) return CodePage{table_driver->iconv_name, table_driver->name, table_driver->multi_byte};
  return kWindows1252;
}

void CliOptions::UseTablePage(uint8_t code_page_byte) { table_driver = qxdbf::LanguageDriverOf(code_page_byte); }

bool ParseOptions(const std::vector<std::string>& args, std::initializer_list<const char*> allowed,
                  CliOptions& out) {
  const auto takes = [&](const std::string& option) {
    for (const char* a : allowed)
      if (option == a) return true;
    return false;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Anything not starting with "--" is an operand, including "-" and negative numbers.
    if (arg.rfind("--", 0) != 0) {
      out.operands.push_back(arg);
      continue;
    }
    if (!takes(arg)) return false;
    if (arg == "--oem") {
      out.oem = true;
    } else if (arg == "--raw") {
      out.raw = true;
    } else if (arg == "--deleted") {
      out.deleted = true;
    } else if (arg == "--filter") {
      if (i + 1 >= args.size()) return false;
      // The next argument is taken as the value even when it starts with "--".
      out.filter = args[++i];
    } else if (arg == "--date-format") {
      if (i + 1 >= args.size()) return false;
      out.date_format = args[++i];
    } else if (arg == "--round") {
      out.round = true;
    } else if (arg == "--nocase") {
      out.filter_nocase = true;
    } else if (arg == "--no-partial") {
      out.filter_no_partial = true;
    } else if (arg == "--wait") {
      if (i + 1 >= args.size()) return false;
      const std::string& text = args[++i];
      char* end = nullptr;
      const double seconds = std::strtod(text.c_str(), &end);
      // The negated range test also refuses NaN, and the end check needs the whole text to be a
      // number, so "2s" is refused.
      if (end == text.c_str() || *end != '\0' || !(seconds >= 0 && seconds <= 3600)) return false;
      out.wait_seconds = seconds;
    }
  }
  return true;
}

}  // namespace qxdbf_cli
