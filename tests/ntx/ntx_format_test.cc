// The file format: derived sizes, header fields, signatures, creation of an
// empty index, names and collations.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "dbf/errors.h"
#include "ntx/ntx_collation.h"
#include "ntx/ntx_format.h"
#include "ntx_test_table.h"

namespace {

using namespace qxntx;

// Each slot is key_size + 8 bytes. max_items is the largest count for which 2 * max + 4 + (max +
// 1) * item_size stays within 1024: a 10-byte key gives 100 + 4 + 51 * 18 = 1022, while 51 items
// would need 1042. half_page is max_items / 2.
TEST(NtxFormat, DerivedSizesFitMaxItemsPlusOneSlotsInAPage) {
  struct Case {
    uint16_t key_size, item, max, half;
  } cases[] = {{10, 18, 50, 25}, {8, 16, 54, 27}, {6, 14, 62, 31}, {40, 48, 18, 9}, {250, 258, 2, 1}};
  for (const Case& c : cases) {
    const DerivedSizes s = ComputeDerivedSizes(c.key_size);
    EXPECT_EQ(s.item_size, c.item);
    EXPECT_EQ(s.max_items, c.max) << c.key_size;
    EXPECT_EQ(s.half_page, c.half) << c.key_size;
    EXPECT_LE(2 * s.max_items + 4 + (s.max_items + 1) * s.item_size, 1024);
  }
}

TEST(NtxFormat, VersionCounterRestartsAtZeroFromFFFB) {
  // Counts up by one until 0xFFFB, then restarts at 0; any value above 0xFFFB also gives 0.
  EXPECT_EQ(NextVersion(1), 2);
  EXPECT_EQ(NextVersion(0xFFFA), 0xFFFB);
  EXPECT_EQ(NextVersion(0xFFFB), 0);
  EXPECT_EQ(NextVersion(0xFFFF), 0);
}

TEST(NtxFormat, HeaderRoundTripsWithAnEightCharacterOrderName) {
  NtxHeader h;
  h.key_size = 10;
  const DerivedSizes s = ComputeDerivedSizes(10);
  h.item_size = s.item_size;
  h.max_items = s.max_items;
  h.half_page = s.half_page;
  h.key_expr = "UPPER(NOME)";
  h.for_expr = "ATIVO";
  h.order_name = "ABCDEFGH";
  h.unique = h.descend = true;
  // A whole page serves as the buffer the header is encoded into.
  uint8_t bytes[kNtxPageSize];
  EncodeHeader(h, bytes);
  // ABCDEFGH fills all eight name bytes, leaving no terminator inside the field, so decoding must
  // still stop at eight.
  EXPECT_EQ(bytes[kHeaderOrderName + 7], 'H');
  EXPECT_EQ(bytes[kHeaderOrderName + 8], 0);  // the first reserved byte
  const NtxHeader back = DecodeHeader(bytes, "x.ntx");
  EXPECT_EQ(back.order_name, "ABCDEFGH");
  EXPECT_EQ(back.key_expr, "UPPER(NOME)");
  EXPECT_EQ(back.for_expr, "ATIVO");
  EXPECT_TRUE(back.unique);
  EXPECT_TRUE(back.descend);
  // A control character makes a text field read as empty.
  bytes[kHeaderForExpr + 1] = 7;
  EXPECT_EQ(DecodeHeader(bytes, "x.ntx").for_expr, "");
}

TEST(NtxFormat, OnlySignaturesSixAndSevenOpen) {
  // Each signature gets a fresh table, so the byte patched into one file never reaches the next
  // case.
  for (uint8_t signature : {5, 6, 7, 8}) {
    ntx_test::KeyTable t({"A", "B"}, 4, 0);
    std::vector<uint8_t> bytes = qxdbf_test::ReadAll(t.ntx_path());
    bytes[0] = signature;
    qxdbf_test::WriteAll(t.ntx_path(), bytes);
    // Signatures 6 and 7 open and walk in key order. 5 and 8 must throw the not-NTX message and
    // leave both the index and the table closed.
    if (signature == 6 || signature == 7) {
      t.Open();
      EXPECT_EQ(t.Forward(), t.order());
      continue;
    }
    try {
      t.Open();
      FAIL() << "signature " << int(signature) << " opened";
    } catch (const qxdbf::EQxDBFError& e) {
      EXPECT_EQ(std::string(e.what()), "TQxNTXIndex.Open: File \"" + t.ntx_path() + "\" is not NTX file");
    }
    EXPECT_FALSE(t.index().IsOpen());
    EXPECT_FALSE(t.table().Active());
  }
}

TEST(NtxFormat, CreateOrderWritesAHeaderAndOneEmptyRoot) {
  ntx_test::KeyTable t({}, 10, 0);
  qxdbf::TQxDBFNTX& table = t.table();
  table.AccessMode().SetAccessMode(qxdbf::kReadWriteShared);
  table.Open();
  qxntx::TQxNTXIndex& index = qxntx::Indexes(table).Add(t.ntx_path() + ".new.ntx");
  index.SetKeyExpresion("K");
  index.SetOrder("ORDERNAME9");
  index.SetClipperVer(v520);
  ASSERT_TRUE(index.CreateOrder());
  const std::vector<uint8_t> bytes = qxdbf_test::ReadAll(t.ntx_path() + ".new.ntx");
  // Two pages: the header and an empty root at offset 1024.
  ASSERT_EQ(bytes.size(), 2048u);
  const NtxHeader h = DecodeHeader(bytes.data(), "new");
  EXPECT_EQ(h.signature, 7);
  EXPECT_EQ(h.version, 1);
  EXPECT_EQ(h.root, 1024u);
  EXPECT_EQ(h.key_size, 10);
  // 50 and 25 are the derived sizes for a 10-byte key, as in the size test above.
  EXPECT_EQ(h.max_items, 50);
  EXPECT_EQ(h.half_page, 25);
  // ORDERNAME9 is cut to its first eight characters.
  EXPECT_EQ(h.order_name, "ORDERNAM");
  // The root page's first two bytes are zero. After Open, GoFirst on the empty index returns 2, as
  // a step past the end does.
  EXPECT_EQ(bytes[1024], 0);
  EXPECT_EQ(bytes[1025], 0);
  ASSERT_TRUE(index.Open());
  EXPECT_EQ(index.GoFirst(), 2);
  EXPECT_EQ(index.Order(), "ORDERNAM");
}

TEST(NtxNames, NTXFileNameGivesTheNameWithEitherSeparator) {
  qxdbf::TQxDBFNTX table;
  qxntx::TQxNTXIndex& index = qxntx::Indexes(table).Add();
  // Either separator strips the directory, and everything from the first dot is dropped:
  // CLI.IDX.NTX and CLI.idx.ntx both give CLI, as does a bare CLI.
  for (const char* path : {"C:\\DATA\\CLI.IDX.NTX", "/data/CLI.idx.ntx", "CLI.NTX", "CLI"}) {
    index.SetNTXFileName(path);
    EXPECT_EQ(index.Name(), "CLI") << path;
  }
}

TEST(NtxCollation, BuiltInTablesArePermutationsWithNationalLettersBesideTheirBase) {
  // Assumes the collation types from cltClipper501Rus to cltHungarian852Collation are consecutive.
  // A table with 256 distinct weights gives each byte its own place in the order.
  for (int type = cltClipper501Rus; type <= cltHungarian852Collation; ++type) {
    const WeightTable& w = BuiltInWeights(static_cast<TQxCollationTypes>(type));
    EXPECT_EQ(std::set<int>(w.begin(), w.end()).size(), 256u) << type;
  }
  const WeightTable& german = BuiltInWeights(cltGermanCollation);
  // Each of these byte's weight must fall between its base letter and the letter after it.
  EXPECT_LT(german['A'], german[142]);
  EXPECT_LT(german[142], german['B']);
  EXPECT_LT(german['O'], german[153]);
  EXPECT_LT(german[153], german['P']);
  EXPECT_LT(german['U'], german[154]);
  EXPECT_LT(german[154], german['V']);
  const WeightTable& portuguese = BuiltInWeights(cltPortugueseCollation);
  // Portuguese keeps plain byte order: every weight equals its byte.
  for (int i = 0; i < 256; ++i) EXPECT_EQ(portuguese[static_cast<size_t>(i)], i);
}

// Letters of each national alphabet, in its code page, in the order the
// weights must give them (each below the next).
struct AlphabetCase {
  TQxCollationTypes type;
  std::vector<int> ascending;
};

TEST(NtxCollation, NationalLettersFollowTheirAlphabets) {
  const AlphabetCase cases[] = {
      {cltClipper501Rus, {133, 240, 134, 165, 241, 166}},                    // Е Ё Ж е ё ж
      {cltFrenchCollation, {'a', 133, 131, 145, 'b', 'e', 130, 138, 136, 137, 'f', 'u', 151, 150, 129, 'v'}},
      {cltSpanishCollation, {'N', 165, 'O', 'e', 130, 'f', 'n', 164, 'o', 'u', 163, 129, 'v'}},
      {cltItalianCollation, {'a', 133, 'b', 'e', 130, 138, 'f', 'o', 149, 162, 'p'}},
      {cltSwedishCollation, {'E', 144, 'F', 'Y', 154, 'Z', 143, 142, 146, 153, 'z', 134, 132, 145, 148}},
      {cltFinnishCollation, {'Z', 143, 142, 153, '[', 'z', 134, 132, 148, '{'}},
      {cltNorwegianCollation, {'Z', 146, 142, 157, 153, 143, 'z', 145, 132, 155, 148, 134}},
      {cltDanishCollation, {'Y', 154, 'Z', 146, 157, 143, 'y', 129, 'z', 145, 155, 134}},
      {cltDutchCollation, {'e', 130, 138, 136, 137, 'f', 'i', 161, 139, 'j'}},
      // Α Ά Ε Έ Ι Ί Ϊ Κ ... ι ί ϊ κ ο ό π υ ύ ϋ φ ω ώ
      {cltGreek437Collation, {128, 234, 129, 132, 235, 133, 136, 237, 244, 137, 160, 229, 228, 161, 166, 230, 167,
                              172, 231, 232, 173, 224, 233}},
      // Α Ά Β Ι Ί Κ ε έ ζ ι ί ϊ ΐ κ υ ύ ϋ ΰ φ ω ώ
      {cltGreek851Collation, {164, 134, 165, 173, 144, 181, 222, 156, 224, 227, 158, 160, 161, 228, 242, 163, 251,
                              252, 243, 250, 253}},
      // A Á B D Ð E Y Ý Z Þ Æ Ö, and the small letters
      {cltIcelandic850Collation, {'A', 181, 'B', 'D', 209, 'E', 'Y', 237, 'Z', 232, 146, 153, 'a', 160, 'b', 'd',
                                  208, 'e', 'y', 236, 'z', 231, 145, 148}},
      {cltIcelandic861Collation, {'A', 164, 'B', 'D', 139, 'E', 'Y', 151, 'Z', 141, 146, 153, 'a', 160, 'b', 'd',
                                  140, 'e', 'y', 152, 'z', 149, 145, 148}},
      {cltPolish852Collation, {'L', 157, 'M', 'Z', 141, 189, 'l', 136, 'm', 'z', 171, 190}},
      // O Ó Ö Ő P, U Ú Ü Ű V, and the small letters, in CWI-2
      {cltHungarianCWICollation, {'A', 143, 'B', 'I', 141, 'J', 'O', 149, 153, 167, 'P', 'U', 151, 154, 152, 'V',
                                  'o', 162, 148, 147, 'p', 'u', 163, 129, 150, 'v'}},
      {cltHungarian852Collation, {'O', 224, 153, 138, 'P', 'u', 163, 129, 251, 'v'}},
  };
  for (const AlphabetCase& c : cases) {
    const WeightTable& w = BuiltInWeights(c.type);
    // Only neighbouring pairs are compared; strict order along the whole list follows from them.
    for (size_t i = 1; i < c.ascending.size(); ++i)
      EXPECT_LT(w[static_cast<size_t>(c.ascending[i - 1])], w[static_cast<size_t>(c.ascending[i])])
          << "type " << static_cast<int>(c.type) << ": " << c.ascending[i - 1] << " before " << c.ascending[i];
  }
}

TEST(NtxCollation, CustomSequenceKeepsIdentityForTokensThatAreNoNumber) {
  std::string text = DefaultCollatingSequence();
  // The default sequence leaves byte 200 at its own weight.
  EXPECT_EQ(CustomWeights(text)[200], 200);
  // Semicolon-separated tokens set weights from byte 0 up. 5 and 7 go to bytes 0 and 2; x is not a
  // number, so byte 1 keeps 1; byte 3, past the list, keeps 3.
  text = "5;x;7;";
  const WeightTable w = CustomWeights(text);
  EXPECT_EQ(w[0], 5);
  EXPECT_EQ(w[1], 1);
  EXPECT_EQ(w[2], 7);
  EXPECT_EQ(w[3], 3);
}

TEST(NtxCollation, CollationChangesOnlyWhileClosed) {
  ntx_test::KeyTable t({"B", "A"}, 4, 0);
  TQxCollation german;
  german.CollationType = cltGermanCollation;
  // Set while closed, before Open, so it takes effect on the walk.
  t.index().SetCollation(german);
  t.Open();
  EXPECT_EQ(t.Forward(), t.order());
  // Once the index is open, any change of collation throws, even a change to a default-constructed
  // one.
  EXPECT_THROW(t.index().SetCollation(TQxCollation{}), qxdbf::EQxDBFError);
}

}  // namespace
