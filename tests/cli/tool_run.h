// Runs the qxdbf tool as a child process and keeps all it printed: standard
// output whole (blank lines too) and standard error apart.
#pragma once

#include <string>
#include <vector>

#include "test_util.h"

namespace qxdbf_cli_test {

struct ToolRun {
  int status = -1;  // -1: it did not exit normally
  std::string out;
  std::string err;
};

// qxdbf with `args`; `input`, when given, is its standard input.
ToolRun RunQxdbf(const qxdbf_test::TempDir& dir, const std::vector<std::string>& args, const std::string& input = "");

std::string ReadText(const std::string& path);
void WriteText(const std::string& path, const std::string& text);

}  // namespace qxdbf_cli_test
