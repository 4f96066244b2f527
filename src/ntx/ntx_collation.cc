#include "ntx/ntx_collation.h"

#include <cstdlib>
#include <utility>
#include <vector>

namespace qxntx {

namespace {

// A national letter (OEM code) and the code it follows in the order.
struct Placement {
  uint8_t code;
  uint8_t after;
};

// Builds the permutation: the codes in byte order, each national letter
// moved to just after its anchor (after letters placed there before it).
WeightTable Place(const std::vector<Placement>& placements) {
  std::vector<int> order;
  std::vector<bool> moved(256, false);
  for (const Placement& p : placements) moved[p.code] = true;
  for (int c = 0; c < 256; ++c)
    if (!moved[c]) order.push_back(c);
  for (const Placement& p : placements) {
    size_t at = 0;
    while (at < order.size() && order[at] != p.after) ++at;
    if (at < order.size()) ++at;
    while (at < order.size() && moved[order[at]]) ++at;
    order.insert(order.begin() + static_cast<long>(at), p.code);
  }
  WeightTable table{};
  for (size_t w = 0; w < order.size(); ++w) table[static_cast<size_t>(order[w])] = static_cast<uint8_t>(w);
  return table;
}

std::vector<Placement> PlacementsOf(TQxCollationTypes type) {
  switch (type) {
    case cltClipper501Rus:  // code page 866: YO beside YE
      return {{240, 133}, {241, 165}};
    case cltGermanCollation:  // code page 437 umlauts and sharp s
      return {{142, 'A'}, {153, 'O'}, {154, 'U'}, {132, 'a'}, {148, 'o'}, {129, 'u'}, {225, 's'}};
    case cltFrenchCollation:
      return {{128, 'C'}, {144, 'E'}, {131, 'a'}, {133, 'a'}, {135, 'c'}, {130, 'e'}, {136, 'e'}, {137, 'e'},
              {138, 'e'}, {139, 'i'}, {140, 'i'}, {147, 'o'}, {150, 'u'}, {151, 'u'}};
    case cltSpanishCollation:
      return {{165, 'N'}, {160, 'a'}, {161, 'i'}, {164, 'n'}, {162, 'o'}, {163, 'u'}};
    case cltItalianCollation:
      return {{133, 'a'}, {130, 'e'}, {138, 'e'}, {141, 'i'}, {149, 'o'}, {151, 'u'}};
    case cltSwedishCollation:
    case cltFinnishCollation:  // after Z: A-ring, A-umlaut, O-umlaut
      return {{143, 'Z'}, {142, 'Z'}, {153, 'Z'}, {134, 'z'}, {132, 'z'}, {148, 'z'}};
    case cltNorwegianCollation:
    case cltDanishCollation:  // after Z: AE, O-slash, A-ring
      return {{146, 'Z'}, {157, 'Z'}, {143, 'Z'}, {145, 'z'}, {155, 'z'}, {134, 'z'}};
    case cltDutchCollation:
      return {{137, 'e'}, {139, 'i'}};
    case cltGreek437Collation:  // code page 737: accented vowels beside plain
      return {{234, 128}, {235, 132}, {236, 134}, {237, 136}, {225, 152}, {226, 156}, {227, 158}, {229, 160}};
    case cltGreek851Collation:
      return {{134, 164}, {141, 168}, {143, 170}, {144, 172}, {155, 214}, {157, 221}, {158, 222}, {159, 224}};
    case cltIcelandic850Collation:
      return {{209, 'D'}, {208, 'd'}, {232, 'T'}, {231, 't'}, {146, 'Z'}, {145, 'z'}, {153, 'Z'}, {148, 'z'},
              {181, 'A'}, {160, 'a'}, {144, 'E'}, {130, 'e'}, {214, 'I'}, {161, 'i'}, {224, 'O'}, {162, 'o'},
              {233, 'U'}, {163, 'u'}, {237, 'Y'}, {236, 'y'}};
    case cltIcelandic861Collation:
      return {{139, 'D'}, {140, 'd'}, {141, 'T'}, {149, 't'}, {146, 'Z'}, {145, 'z'}, {153, 'Z'}, {148, 'z'},
              {164, 'A'}, {160, 'a'}, {144, 'E'}, {130, 'e'}, {165, 'I'}, {161, 'i'}, {166, 'O'}, {162, 'o'},
              {167, 'U'}, {163, 'u'}};
    case cltPolish852Collation:
      return {{164, 'A'}, {165, 'a'}, {143, 'C'}, {134, 'c'}, {168, 'E'}, {169, 'e'}, {157, 'L'}, {136, 'l'},
              {227, 'N'}, {228, 'n'}, {224, 'O'}, {162, 'o'}, {151, 'S'}, {152, 's'}, {141, 'Z'}, {171, 'z'},
              {189, 'Z'}, {190, 'z'}};
    case cltHungarianCWICollation:
      return {{160, 'a'}, {144, 'E'}, {130, 'e'}, {161, 'i'}, {162, 'o'}, {153, 'O'}, {148, 'o'}, {163, 'u'},
              {154, 'U'}, {129, 'u'}};
    case cltHungarian852Collation:
      return {{181, 'A'}, {160, 'a'}, {144, 'E'}, {130, 'e'}, {214, 'I'}, {161, 'i'}, {224, 'O'}, {162, 'o'},
              {153, 'O'}, {148, 'o'}, {138, 'O'}, {139, 'o'}, {233, 'U'}, {163, 'u'}, {154, 'U'}, {129, 'u'},
              {235, 'U'}, {251, 'u'}};
    default:  // cltPortugueseCollation: the code page's own order
      return {};
  }
}

}  // namespace

std::string DefaultCollatingSequence() {
  std::string text;
  for (int i = 0; i < 256; ++i) text += std::to_string(i) + ";";
  return text;
}

WeightTable CustomWeights(const std::string& sequence) {
  WeightTable table{};
  for (int i = 0; i < 256; ++i) table[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
  size_t position = 0, start = 0;
  for (size_t i = 0; i < sequence.size() && position < 256; ++i) {
    if (sequence[i] != ';') continue;
    const std::string token = sequence.substr(start, i - start);
    char* end = nullptr;
    const long value = std::strtol(token.c_str(), &end, 10);
    if (!token.empty() && end != nullptr && *end == '\0' && value >= 0 && value <= 255)
      table[position] = static_cast<uint8_t>(value);
    ++position;
    start = i + 1;
  }
  return table;
}

const WeightTable& BuiltInWeights(TQxCollationTypes type) {
  static const auto tables = [] {
    std::array<WeightTable, 20> all{};
    for (int t = cltClipper501Rus; t <= cltHungarian852Collation; ++t)
      all[static_cast<size_t>(t)] = Place(PlacementsOf(static_cast<TQxCollationTypes>(t)));
    return all;
  }();
  return tables[static_cast<size_t>(type)];
}

}  // namespace qxntx
