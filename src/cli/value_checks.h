// The checks a value passes before a write stores it, where the engine
// would take more than it should: a number with more decimals than its
// field (the engine cuts them off), and dates in any form but the one dump
// prints (the engine guesses at day and month order).
#pragma once

#include <functional>
#include <string>

namespace qxdbf_cli {

// `value`, a number in plain decimal notation, with at most `decimals`
// digits after the point: as it is when it has no more, rounded half away
// from zero when `round`. Raises EQxDBFBadArgument naming `what` otherwise.
// Text that is no plain decimal number is answered unchanged, for the
// engine to judge.
// `what` names the field in a refusal; it is asked only then.
using FieldWords = std::function<std::string()>;

std::string CheckedDecimals(const std::string& value, int decimals, bool round, const FieldWords& what);

// `value` as YYYY-MM-DD: taken as it is when `format` is empty, else read
// through `format`, whose DD, MM and YYYY stand for the day, month and
// year and whose other characters must be there as they are
// ("DD/MM/YYYY"). Raises EQxDBFBadArgument naming `what` for a value that
// does not fit, or a day the month lacks. An empty value stays empty.
std::string CheckedDate(const std::string& value, const std::string& format, const FieldWords& what);

}  // namespace qxdbf_cli
