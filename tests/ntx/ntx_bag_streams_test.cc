// Bags whose file lives in a memory stream (the bag's own, or one a caller
// lends), bags and orders made afresh, the collections' kind codes, and the
// operations of an index without an engine.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "dbf/errors.h"
#include "dbf/stream.h"
#include "ntx_test_table.h"

namespace {

// B appears twice, so the key order holds a duplicate.
std::vector<std::string> Letters() { return {"D", "B", "E", "A", "C", "B", "F"}; }

// A second table object on the key table's file, without indexes.
struct SameTable {
  qxdbf::TQxDBFNTX table;
  // The mode is passed straight to SetAccessMode. The table is not opened here, so tests can set
  // up bags and events first.
  explicit SameTable(const ntx_test::KeyTable& t, uint32_t mode = 0x42) {
    table.SetDBFFileName(t.dbf_path());
    table.AccessMode().SetAccessMode(mode);
  }
  std::vector<int> Forward() {
    std::vector<int> seen;
    for (table.First(); !table.Eof(); table.Next()) seen.push_back(table.RecNo());
    return seen;
  }
};

TEST(NtxBagStreams, AnIndexReadsItsBagsInnerStream) {
  ntx_test::KeyTable t(Letters(), 4, 2);
  SameTable s(t);
  qxntx::TIndexes& indexes = qxntx::Indexes(s.table);
  qxntx::TQxNTXBag& bag = indexes.DBFIndexDefs().Add();
  bag.SetName("KEYS");
  bag.SetStorageType(qxdbf::pstInnerStream);
  // The bag's own memory stream is filled from the file, and the file is then deleted, so the
  // index can only be read from memory.
  bag.Stream().InnerStream().LoadFromFile(t.ntx_path());
  std::filesystem::remove(t.ntx_path());
  s.table.SetIndexName("KEYS");
  s.table.Open();
  ASSERT_EQ(indexes.Count(), 1);
  EXPECT_EQ(s.Forward(), t.order());
  // In Letters, E is the third record (D, B, E), so the seek returns record 3.
  EXPECT_EQ(indexes.Items(0).SeekKey("E   ", false, 0, false), 3);
  EXPECT_FALSE(std::filesystem::exists(t.ntx_path()));
}

TEST(NtxBagStreams, AnOuterStreamTakesItsLocksFromTheTablesEvents) {
  ntx_test::KeyTable t(Letters(), 4, 2);
  SameTable s(t);
  qxdbf::TMemoryStream lent;
  lent.LoadFromFile(t.ntx_path());
  int locks = 0;
  bool grant = true;
  // Each access to the lent stream asks this event for a lock, and grant decides the answer.
  s.table.OnOuterStreamLock = [&](qxdbf::TProxyStream&, qxdbf::TProxyStreamType type, qxdbf::TStream* stream,
                                  bool& ok) {
    EXPECT_EQ(type, qxdbf::pstOuterStream);
    EXPECT_EQ(stream, &lent);
    ++locks;
    ok = grant;
  };
  s.table.OnOuterStreamUnlock = [](qxdbf::TProxyStream&, qxdbf::TProxyStreamType, qxdbf::TStream*, bool& ok) {
    ok = true;
  };
  // The table retries a busy resource three times; the lock event counts those attempts below.
  s.table.SetWaitBusyRes(3);
  qxntx::TQxNTXBag& bag = qxntx::Indexes(s.table).DBFIndexDefs().Add();
  bag.SetName("KEYS");
  bag.SetStorageType(qxdbf::pstOuterStream);
  bag.SetOuterStream(&lent);
  s.table.SetIndexName("KEYS");
  s.table.Open();
  EXPECT_EQ(s.Forward(), t.order());
  EXPECT_GT(locks, 0);
  grant = false;
  locks = 0;
  // With every lock refused, the seek finds nothing and returns 0.
  EXPECT_EQ(qxntx::Indexes(s.table).Items(0).SeekKey("E   ", false, 0, false), 0);
  EXPECT_EQ(locks, 3);  // the table's attempts
}

TEST(NtxBagStreams, AnOuterBagWithoutItsStreamIsRefused) {
  qxntx::TQxDBFIndexDefs defs;
  qxntx::TQxNTXBag& bag = defs.Add();
  bag.SetStorageType(qxdbf::pstOuterStream);
  // Both operations must throw exactly this text when no outer stream was set.
  const std::pair<bool (qxntx::TQxNTXBag::*)(), const char*> cases[] = {
      {&qxntx::TQxNTXBag::Open, "TQxNTXBag.Open: StorageType = pstOuterStream but OuterStream = nil!"},
      {&qxntx::TQxNTXBag::CreateBag, "TQxNTXBag.CreateBag: StorageType = pstOuterStream but OuterStream = nil!"},
  };
  for (const auto& [operation, message] : cases) {
    try {
      (bag.*operation)();
      ADD_FAILURE() << message;
    } catch (const qxdbf::EQxDBFError& e) {
      EXPECT_STREQ(e.what(), message);
    }
  }
}

TEST(NtxBagStreams, ANewBagAndOrderMakeAnEmptyIndexThatOpens) {
  // Runs once writing a file and once keeping the bag in its inner stream; the inner-stream run
  // must leave no file.
  for (const bool inner : {false, true}) {
    SCOPED_TRACE(inner ? "inner stream" : "file");
    ntx_test::KeyTable t(Letters(), 4, 2);
    SameTable s(t);
    s.table.Open();
    qxntx::TIndexes& indexes = qxntx::Indexes(s.table);
    qxntx::TQxNTXBag& bag = indexes.DBFIndexDefs().Add();
    bag.SetIndexFileName(t.dbf_path() + ".new.ntx");
    if (inner) bag.SetStorageType(qxdbf::pstInnerStream);
    ASSERT_TRUE(bag.CreateBag());
    qxntx::TQxNTXOrder& order = bag.AddOrder();
    order.KeyExpresion = "K";
    order.Name = "BYKEY";
    // v520 gives the Clipper 5.2 signature checked below.
    order.ClipperVer = qxntx::v520;
    ASSERT_TRUE(order.CreateOrder());
    bag.Close();
    EXPECT_EQ(std::filesystem::exists(bag.IndexFileName()), !inner);
    qxntx::TQxNTXIndex& index = indexes.Add();
    index.SetBagName(bag.Name());
    // The index finds its bag by name and opens it, whether the bag is held in a file or in a
    // stream.
    ASSERT_TRUE(index.Open());
    EXPECT_EQ(index.Header().signature, qxntx::kSignatureClipper52);
    EXPECT_EQ(index.Header().key_size, 4);
    EXPECT_EQ(index.Header().key_expr, "K");
    EXPECT_EQ(index.Order(), "BYKEY");
    // A new, empty index has no first key, so GoFirst reports kNothingAfter.
    EXPECT_EQ(index.GoFirst(), qxntx::kNothingAfter);
    // The index uses the bag's own order object, not a copy.
    EXPECT_EQ(index.GetNTXOrder(), &bag.Order());
  }
}

TEST(NtxBagStreams, OnCreateIndexGivesTheNewHeadersKey) {
  ntx_test::KeyTable t(Letters(), 4, 2);
  SameTable s(t);
  s.table.Open();
  qxntx::TIndexes& indexes = qxntx::Indexes(s.table);
  qxntx::TQxNTXBag& bag = indexes.DBFIndexDefs().Add();
  bag.SetIndexFileName(t.dbf_path() + ".bag.ntx");
  ASSERT_TRUE(bag.CreateBag());
  qxntx::TQxNTXOrder& order = bag.AddOrder();
  // The event overrides the attributes the new header is written from, so its KeySize of 12 must
  // reach the encoded header.
  order.OnCreateIndex = [](qxntx::TQxDBFOrder&, qxntx::TIndexAttributes& a) {
    a.KeySize = 12;
    a.KeyDec = 2;
    a.KeyExpr = "STR(N, 12, 2)";
    a.ForExpr = "N > 0";
  };
  ASSERT_TRUE(order.CreateOrder());
  EXPECT_EQ(qxntx::DecodeHeader(order.Header.data(), "").key_size, 12);
  bag.Close();
  // The index's own creation asks its event the same way.
  qxntx::TQxNTXIndex& index = indexes.Add();
  index.SetNTXFileName(t.dbf_path() + ".own.ntx");
  int asked = 0;
  // An index without a bag creates its own file and calls its own event exactly once.
  index.OnCreateIndex = [&](qxntx::TQxNTXIndex&, qxntx::TIndexAttributes& a) {
    ++asked;
    a.KeySize = 10;
    a.KeyExpr = "K";
  };
  ASSERT_TRUE(index.CreateOrder());
  ASSERT_TRUE(index.Open());
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(index.Header().key_size, 10);
  // max_items is derived from the key size; a key size of 10 gives 50.
  EXPECT_EQ(index.Header().max_items, 50);
  // A key that cannot fill a page makes no file.
  index.SetNTXFileName(t.dbf_path() + ".zero.ntx");
  index.OnCreateIndex = [](qxntx::TQxNTXIndex&, qxntx::TIndexAttributes& a) { a.KeySize = 0; };
  EXPECT_THROW(index.CreateOrder(), qxdbf::EQxDBFError);
  // The throw must come before any file is written.
  EXPECT_FALSE(std::filesystem::exists(t.dbf_path() + ".zero.ntx"));
}

TEST(NtxBagStreams, DefineBagAndOrderBindsTheOrderOfTheWantedName) {
  ntx_test::KeyTable t(Letters(), 4, 2);
  SameTable s(t);
  s.table.Open();
  qxntx::TIndexes& indexes = qxntx::Indexes(s.table);
  qxntx::TQxNTXBag& bag = indexes.DBFIndexDefs().Add();
  // The bag points at the same file the index is given next, which is how DefineBagAndOrder finds
  // it.
  bag.SetIndexFileName(t.ntx_path());
  qxntx::TQxNTXIndex& index = indexes.Add(t.ntx_path());
  // Finds the bag by file, opens it and returns its order, whose key expression comes from that
  // file's header.
  qxntx::TQxNTXOrder* order = index.DefineBagAndOrder();
  EXPECT_EQ(order, &bag.Order());
  EXPECT_EQ(order->KeyExpresion, "K");
  EXPECT_TRUE(bag.IsOpen());
  qxntx::TQxNTXIndex& other = indexes.Add(t.dbf_path() + ".none.ntx");
  try {
    // No bag covers this file, so there is no order to bind and the call throws.
    other.DefineBagAndOrder();
    FAIL() << "no order";
  } catch (const qxdbf::EQxDBFError& e) {
    EXPECT_STREQ(e.what(), "TQxNTXIndex.DefineBagAndOrder: FNTXOrder not defined!");
  }
  // A second index on the same file counts as equal.
  EXPECT_TRUE(index.IsEqual(indexes.Add(t.ntx_path())));
  EXPECT_FALSE(index.IsEqual(other));
  // Collections: the same indexes in the same places.
  qxdbf::TQxDBFNTX copy;
  qxntx::TIndexes& copies = qxntx::Indexes(copy);
  copies.Add(t.ntx_path());
  copies.Add(t.dbf_path() + ".none.ntx");
  // Collections compare item by item and position by position: copies lacks the third entry until
  // it is added.
  EXPECT_FALSE(copies.IsEqual(indexes));
  copies.Add(t.ntx_path());
  EXPECT_TRUE(copies.IsEqual(indexes));
}

TEST(NtxKinds, KindCodesComeFromTheItemClassNames) {
  const std::pair<const char*, int> indexes[] = {
      {"TQxNTXIndex", 1}, {"TQxNDXIndex", 2}, {"TQxMDXIndex", 3}, {"TQxCDXIndex", 5}, {"TQxFooIndex", 0}};
  for (const auto& [name, code] : indexes) EXPECT_EQ(qxntx::IndexKindCode(name), code) << name;
  const std::pair<const char*, int> bags[] = {
      {"TQxNTXBag", 1}, {"TQxNDXBag", 2}, {"TQxMDXBag", 3}, {"TQxCDXBag", 5}, {"TQxNTXIndex", 0}};
  for (const auto& [name, code] : bags) EXPECT_EQ(qxntx::BagKindCode(name), code) << name;
  qxdbf::TQxDBFNTX table;
  EXPECT_EQ(qxntx::Indexes(table).Kind(), 1);
  EXPECT_EQ(qxntx::Indexes(table).DBFIndexDefs().Kind(), 1);
}

TEST(NtxKinds, AnIndexWithoutAnEngineDoesNothing) {
  // A bare TIndex has no engine: navigation returns kNoIndex, and queries report nothing.
  struct NoEngine : qxntx::TIndex {};
  NoEngine none;
  EXPECT_EQ(none.GoFirst(), qxntx::kNoIndex);
  EXPECT_EQ(none.GoPrior(), qxntx::kNoIndex);
  int32_t recno = 5;
  EXPECT_EQ(none.GetRecordByMode(1, recno), qxntx::kNoIndex);
  std::string key = "x";
  // GetLastKey also resets its outputs, setting key to empty and recno to -1.
  EXPECT_FALSE(none.GetLastKey(key, recno));
  EXPECT_EQ(key, "");
  EXPECT_EQ(recno, -1);
  EXPECT_EQ(none.SeekKey("A", true, 0, true), 0);
  EXPECT_FALSE(none.Open());
  EXPECT_EQ(none.GetCurrentKey(), "");
}

}  // namespace
