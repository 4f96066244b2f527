// The file format: derived sizes, header fields, signatures, creation of an
// empty index, names and collations.
#include <gtest/gtest.h>

#include <set>

#include "dbf/errors.h"
#include "ntx/ntx_collation.h"
#include "ntx/ntx_format.h"
#include "ntx_test_table.h"

namespace {

using namespace qxntx;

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
  uint8_t bytes[kNtxPageSize];
  EncodeHeader(h, bytes);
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
  for (uint8_t signature : {5, 6, 7, 8}) {
    ntx_test::KeyTable t({"A", "B"}, 4, 0);
    std::vector<uint8_t> bytes = qxdbf_test::ReadAll(t.ntx_path());
    bytes[0] = signature;
    qxdbf_test::WriteAll(t.ntx_path(), bytes);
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
  ASSERT_EQ(bytes.size(), 2048u);
  const NtxHeader h = DecodeHeader(bytes.data(), "new");
  EXPECT_EQ(h.signature, 7);
  EXPECT_EQ(h.version, 1);
  EXPECT_EQ(h.root, 1024u);
  EXPECT_EQ(h.key_size, 10);
  EXPECT_EQ(h.max_items, 50);
  EXPECT_EQ(h.half_page, 25);
  EXPECT_EQ(h.order_name, "ORDERNAM");
  EXPECT_EQ(bytes[1024], 0);
  EXPECT_EQ(bytes[1025], 0);
  ASSERT_TRUE(index.Open());
  EXPECT_EQ(index.GoFirst(), 2);
  EXPECT_EQ(index.Order(), "ORDERNAM");
}

TEST(NtxNames, NTXFileNameGivesTheNameWithEitherSeparator) {
  qxdbf::TQxDBFNTX table;
  qxntx::TQxNTXIndex& index = qxntx::Indexes(table).Add();
  for (const char* path : {"C:\\DATA\\CLI.IDX.NTX", "/data/CLI.idx.ntx", "CLI.NTX", "CLI"}) {
    index.SetNTXFileName(path);
    EXPECT_EQ(index.Name(), "CLI") << path;
  }
}

TEST(NtxCollation, BuiltInTablesArePermutationsWithNationalLettersBesideTheirBase) {
  for (int type = cltClipper501Rus; type <= cltHungarian852Collation; ++type) {
    const WeightTable& w = BuiltInWeights(static_cast<TQxCollationTypes>(type));
    EXPECT_EQ(std::set<int>(w.begin(), w.end()).size(), 256u) << type;
  }
  const WeightTable& german = BuiltInWeights(cltGermanCollation);
  EXPECT_LT(german['A'], german[142]);
  EXPECT_LT(german[142], german['B']);
  EXPECT_LT(german['O'], german[153]);
  EXPECT_LT(german[153], german['P']);
  EXPECT_LT(german['U'], german[154]);
  EXPECT_LT(german[154], german['V']);
  const WeightTable& portuguese = BuiltInWeights(cltPortugueseCollation);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(portuguese[static_cast<size_t>(i)], i);
}

TEST(NtxCollation, CustomSequenceKeepsIdentityForTokensThatAreNoNumber) {
  std::string text = DefaultCollatingSequence();
  EXPECT_EQ(CustomWeights(text)[200], 200);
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
  t.index().SetCollation(german);
  t.Open();
  EXPECT_EQ(t.Forward(), t.order());
  EXPECT_THROW(t.index().SetCollation(TQxCollation{}), qxdbf::EQxDBFError);
}

}  // namespace
