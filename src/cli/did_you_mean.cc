/*
 * Finds a likely intended word for a mistyped one. ClosestWord scores each candidate with a
 * case-insensitive Levenshtein distance and keeps the first best one within a tolerance.
 * DidYouMean turns that into a message suffix.
 */
#include "cli/did_you_mean.h"

#include <algorithm>
#include <cctype>

namespace qxdbf_cli {

namespace {

// Levenshtein distance, case-insensitive: field names are typed either way.
size_t EditDistance(const std::string& a, const std::string& b) {
  // Only one row of the distance table is kept; diagonal saves the previous row's value at j-1
  // before it is overwritten.
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t above = row[j];
      const bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                        std::tolower(static_cast<unsigned char>(b[j - 1]));
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

}  // namespace

std::string ClosestWord(const std::string& word, const std::vector<std::string>& candidates) {
  // For example, a 9-letter word allows 3 edits, and any word under 6 letters allows 2.
  const size_t allowed = std::max<size_t>(2, word.size() / 3);
  std::string best;
  // Starting one past the limit means only candidates within it replace best; the strict < keeps
  // the earliest of equally close ones.
  size_t best_distance = allowed + 1;
  for (const std::string& candidate : candidates) {
    const size_t distance = EditDistance(word, candidate);
    if (distance < best_distance) {
      best = candidate;
      best_distance = distance;
    }
  }
  return best;
}

std::string DidYouMean(const std::string& word, const std::vector<std::string>& candidates) {
  const std::string closest = ClosestWord(word, candidates);
  return closest.empty() ? std::string() : "; did you mean " + closest + "?";
}

}  // namespace qxdbf_cli
