// A command line the tool cannot run: exit status 2, with the message and a
// pointer to the command's help.
#pragma once

#include <stdexcept>

namespace qxdbf_cli {

class CliUsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace qxdbf_cli
