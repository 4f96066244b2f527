// The nearest known word to a mistyped one, for "did you mean ...?".
#pragma once

#include <string>
#include <vector>

namespace qxdbf_cli {

// The candidate closest to `word` by edit distance (letters inserted,
// removed or replaced), when close enough to be a likely typing slip (at
// most a third of the word's letters, at least 2); empty when none is.
std::string ClosestWord(const std::string& word, const std::vector<std::string>& candidates);

// " (did you mean X?)"-style suffix: "; did you mean X?" or "".
std::string DidYouMean(const std::string& word, const std::vector<std::string>& candidates);

}  // namespace qxdbf_cli
