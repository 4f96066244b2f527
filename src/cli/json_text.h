// JSON texts as the tool writes them.
#pragma once

#include <string>

namespace qxdbf_cli {

// `text` (UTF-8) between double quotes, with quotes, backslashes and
// control characters escaped.
std::string JsonString(const std::string& text);

// Whether `text` is a number as JSON writes it (an optional minus, digits
// without leading zeros, an optional fraction and exponent): the numbers a
// table holds go out as numbers only when they read as one.
bool IsJsonNumber(const std::string& text);

}  // namespace qxdbf_cli
