#include "ntx/ntx_collation.h"

#include <cstdlib>
#include <utility>
#include <vector>

#include "dbf/contract.h"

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

// Letters that share an anchor follow it in the order listed. Code points
// are those of the code page each type is named for (437 where none is).
std::vector<Placement> PlacementsOf(TQxCollationTypes type) {
  switch (type) {
    case cltClipper501Rus:  // code page 866: YO beside YE
      return {{240, 133}, {241, 165}};
    case cltGermanCollation:  // code page 437 umlauts and sharp s
      return {{142, 'A'}, {153, 'O'}, {154, 'U'}, {132, 'a'}, {148, 'o'}, {129, 'u'}, {225, 's'}};
    case cltFrenchCollation:  // accents in dictionary order: acute, grave, circumflex, diaeresis
      return {{146, 'A'}, {128, 'C'}, {144, 'E'}, {133, 'a'}, {131, 'a'}, {145, 'a'}, {135, 'c'}, {130, 'e'},
              {138, 'e'}, {136, 'e'}, {137, 'e'}, {140, 'i'}, {139, 'i'}, {147, 'o'}, {151, 'u'}, {150, 'u'},
              {129, 'u'}, {152, 'y'}};
    case cltSpanishCollation:
      return {{144, 'E'}, {165, 'N'}, {154, 'U'}, {160, 'a'}, {130, 'e'}, {161, 'i'}, {164, 'n'},
              {162, 'o'}, {163, 'u'}, {129, 'u'}};
    case cltItalianCollation:
      return {{144, 'E'}, {133, 'a'}, {130, 'e'}, {138, 'e'}, {141, 'i'}, {161, 'i'}, {140, 'i'},
              {149, 'o'}, {162, 'o'}, {151, 'u'}, {163, 'u'}};
    case cltSwedishCollation:
    case cltFinnishCollation:  // after Z: A-ring, A-umlaut (AE with it), O-umlaut; U-umlaut as Y
      return {{144, 'E'}, {154, 'Y'}, {143, 'Z'}, {142, 'Z'}, {146, 'Z'}, {153, 'Z'},
              {130, 'e'}, {129, 'y'}, {134, 'z'}, {132, 'z'}, {145, 'z'}, {148, 'z'}};
    case cltNorwegianCollation:
    case cltDanishCollation:  // code page 865, after Z: AE (A-umlaut), O-slash (O-umlaut), A-ring
      return {{144, 'E'}, {154, 'Y'}, {146, 'Z'}, {142, 'Z'}, {157, 'Z'}, {153, 'Z'}, {143, 'Z'},
              {130, 'e'}, {129, 'y'}, {145, 'z'}, {132, 'z'}, {155, 'z'}, {148, 'z'}, {134, 'z'}};
    case cltDutchCollation:
      return {{144, 'E'}, {160, 'a'}, {133, 'a'}, {131, 'a'}, {132, 'a'}, {130, 'e'}, {138, 'e'}, {136, 'e'},
              {137, 'e'}, {161, 'i'}, {139, 'i'}, {162, 'o'}, {147, 'o'}, {148, 'o'}, {163, 'u'}, {150, 'u'},
              {129, 'u'}};
    case cltGreek437Collation:  // code page 737: accented vowels beside plain
      return {{234, 128}, {235, 132}, {236, 134}, {237, 136}, {244, 136}, {238, 142}, {239, 147}, {245, 147},
              {240, 151}, {225, 152}, {226, 156}, {227, 158}, {229, 160}, {228, 160}, {230, 166}, {231, 172},
              {232, 172}, {233, 224}};
    case cltGreek851Collation:  // code page 851
      return {{134, 164}, {141, 168}, {143, 170}, {144, 173}, {145, 190}, {148, 209}, {151, 213},
              {154, 214}, {156, 222}, {157, 225}, {158, 227}, {160, 227}, {161, 227}, {162, 233},
              {163, 242}, {251, 242}, {252, 242}, {253, 250}};
    case cltIcelandic850Collation:  // after Z: thorn, AE, O-umlaut
      return {{181, 'A'}, {209, 'D'}, {144, 'E'}, {214, 'I'}, {224, 'O'}, {233, 'U'}, {237, 'Y'},
              {232, 'Z'}, {146, 'Z'}, {153, 'Z'}, {160, 'a'}, {208, 'd'}, {130, 'e'}, {161, 'i'}, {162, 'o'},
              {163, 'u'}, {236, 'y'}, {231, 'z'}, {145, 'z'}, {148, 'z'}};
    case cltIcelandic861Collation:
      return {{164, 'A'}, {139, 'D'}, {144, 'E'}, {165, 'I'}, {166, 'O'}, {167, 'U'}, {151, 'Y'},
              {141, 'Z'}, {146, 'Z'}, {153, 'Z'}, {160, 'a'}, {140, 'd'}, {130, 'e'}, {161, 'i'}, {162, 'o'},
              {163, 'u'}, {152, 'y'}, {149, 'z'}, {145, 'z'}, {148, 'z'}};
    case cltPolish852Collation:
      return {{164, 'A'}, {165, 'a'}, {143, 'C'}, {134, 'c'}, {168, 'E'}, {169, 'e'}, {157, 'L'}, {136, 'l'},
              {227, 'N'}, {228, 'n'}, {224, 'O'}, {162, 'o'}, {151, 'S'}, {152, 's'}, {141, 'Z'}, {171, 'z'},
              {189, 'Z'}, {190, 'z'}};
    case cltHungarianCWICollation:  // code page CWI-2
      return {{143, 'A'}, {144, 'E'}, {141, 'I'}, {149, 'O'}, {153, 'O'}, {167, 'O'}, {151, 'U'}, {154, 'U'},
              {152, 'U'}, {160, 'a'}, {130, 'e'}, {161, 'i'}, {162, 'o'}, {148, 'o'}, {147, 'o'}, {163, 'u'},
              {129, 'u'}, {150, 'u'}};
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
  QX_REQUIRE(type >= cltClipper501Rus);
  static const auto tables = [] {
    std::array<WeightTable, 20> all{};
    for (int t = cltClipper501Rus; t <= cltHungarian852Collation; ++t)
      all[static_cast<size_t>(t)] = Place(PlacementsOf(static_cast<TQxCollationTypes>(t)));
    return all;
  }();
  return tables[static_cast<size_t>(type)];
}

}  // namespace qxntx
