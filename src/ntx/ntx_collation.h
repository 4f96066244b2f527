// Collations of NTX keys: a table of 256 weights indexed by an OEM byte.
//
// Keys of a collated index compare by the weights of their bytes instead of
// the bytes. cltNone installs no table; cltCustom builds one from a text of
// weights; the national types install built-in permutations of 0..255 in
// which each national letter weighs right after its base letter (or, for
// the Nordic and Icelandic letters that end their alphabets, after Z), the
// letters behind it moving up by one.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace qxntx {

enum TQxCollationTypes : uint8_t {
  cltNone,
  cltCustom,
  cltClipper501Rus,
  cltGermanCollation,
  cltFrenchCollation,
  cltSpanishCollation,
  cltItalianCollation,
  cltSwedishCollation,
  cltPortugueseCollation,
  cltNorwegianCollation,
  cltFinnishCollation,
  cltDutchCollation,
  cltDanishCollation,
  cltGreek437Collation,
  cltGreek851Collation,
  cltIcelandic850Collation,
  cltIcelandic861Collation,
  cltPolish852Collation,
  cltHungarianCWICollation,
  cltHungarian852Collation,
};

using WeightTable = std::array<uint8_t, 256>;

// "0;1;2;...;255;": the identity as a custom sequence.
std::string DefaultCollatingSequence();

// The weights of a custom sequence: from the identity, each ";"-ended token
// is the weight of the next position; a token that is no number 0..255
// keeps that position's identity weight.
WeightTable CustomWeights(const std::string& sequence);

// The built-in table of a national type (cltClipper501Rus and later).
// REQUIRES: type >= cltClipper501Rus.
const WeightTable& BuiltInWeights(TQxCollationTypes type);

// TQxCollation: the published collation setting of an index.
struct TQxCollation {
  TQxCollationTypes CollationType = cltNone;
  std::string CustomCollatingSequence = DefaultCollatingSequence();
};

}  // namespace qxntx
