// Snapshots of selects against a real embedded database, and the
// "containing" lists the transfers build.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pos/client_data_set.h"
#include "pos/ib_error.h"
#include "pos_test_db.h"

namespace veltrix {
namespace {

using veltrix_test::PosTestDatabase;

class PosSnapshotTest : public ::testing::Test {
 protected:
  // The snapshot fetches its rows through the fixture's provider.
  void SetUp() override { snapshot_.SetProvider(&db_.provider); }

  // Opens the snapshot the way the transfers do: close, set the text, open,
  // then ask the statement for the remaining rows.
  void OpenSnapshot(const std::string& text) {
    snapshot_.Close();
    snapshot_.SetCommandText(text);
    snapshot_.Open();
    db_.query.FetchAll();
  }

  // Column walks from First to Eof, so it moves the snapshot's cursor and leaves it past the last
  // row.
  std::vector<int> Column(const std::string& name) {
    std::vector<int> values;
    for (snapshot_.First(); !snapshot_.Eof(); snapshot_.Next()) values.push_back(snapshot_.FieldByName(name).AsInteger());
    return values;
  }

  PosTestDatabase db_;
  TClientDataSet snapshot_;
};

TEST_F(PosSnapshotTest, RowsStayReadableAfterTheConnectionCloses) {
  db_.Exec("insert into produto (cod, nome) values (5, 'Caneta')");
  db_.Exec("insert into produto (cod, nome) values (42, 'Caderno')");
  db_.Exec("insert into produto (cod, nome) values (7, null)");
  OpenSnapshot("select cod, nome from produto order by cod");
  // The snapshot has copied the rows and the statement is closed, so closing the database next
  // loses nothing.
  EXPECT_FALSE(db_.query.Active());
  db_.database.Close();

  ASSERT_TRUE(snapshot_.Active());
  EXPECT_EQ(snapshot_.RecordCount(), 3);
  // Ordering by cod puts the NULL-named product 7 between 5 and 42.
  EXPECT_EQ(Column("COD"), (std::vector<int>{5, 7, 42}));

  // Keyed lookup on "cod", as the sales import finds product names.
  ASSERT_TRUE(snapshot_.Locate("cod", TIBValue::Integer(42), loCaseInsensitive));
  EXPECT_EQ(snapshot_.FieldByName("nome").AsString(), "Caderno");
  // RecNo counts from 1, so 42 is the third of 5, 7 and 42.
  EXPECT_EQ(snapshot_.RecNo(), 3);
  ASSERT_TRUE(snapshot_.Locate("cod", TIBValue::Integer(7), loCaseInsensitive));
  // The NULL name reads as empty text.
  EXPECT_EQ(snapshot_.FieldByName("nome").AsString(), "");
  EXPECT_FALSE(snapshot_.Locate("cod", TIBValue::Integer(99), loCaseInsensitive));
  EXPECT_EQ(snapshot_.RecNo(), 2);  // the current row stays
  // loCaseInsensitive lets CADERNO match Caderno. With no options, as in the next line, it does
  // not match.
  ASSERT_TRUE(snapshot_.Locate("NOME", TIBValue::Text("CADERNO"), loCaseInsensitive));
  EXPECT_FALSE(snapshot_.Locate("nome", TIBValue::Text("CADERNO"), 0));
  // loPartialKey matches a prefix, so "Can" finds Caneta.
  ASSERT_TRUE(snapshot_.Locate("nome", TIBValue::Text("Can"), loPartialKey));
  EXPECT_EQ(snapshot_.FieldByName("cod").AsInteger(), 5);

  snapshot_.Close();
  // Once the snapshot is closed, field access raises instead of reading NULL.
  EXPECT_THROW(snapshot_.FieldByName("cod"), EIBError);
}

TEST_F(PosSnapshotTest, EmptyResultAndFailingSelect) {
  // No sales exist yet, so the result is empty.
  OpenSnapshot("select nota, data, total, vendedor, desconto, ok, crc from venda where exportado = 0 order by nota rows 10");
  EXPECT_TRUE(snapshot_.IsEmpty());
  EXPECT_TRUE(snapshot_.Eof());
  // The field layout exists even without rows: seven columns, each reading NULL.
  EXPECT_EQ(snapshot_.FieldCount(), 7);
  EXPECT_TRUE(snapshot_.FieldByName("total").IsNull());

  snapshot_.Close();
  snapshot_.SetCommandText("select cod from produtos");
  try {
    snapshot_.Open();
    ADD_FAILURE() << "no error";
  } catch (const EIBError& e) {
    EXPECT_NE(std::string(e.what()).find("Table unknown"), std::string::npos) << e.what();
  }
  // A failed Open leaves the snapshot closed but does not end the transaction.
  EXPECT_FALSE(snapshot_.Active());
  EXPECT_TRUE(db_.transaction.InTransaction());

  // With the provider's options cleared, Open raises even on a valid select.
  db_.provider.SetOptions(0);
  snapshot_.SetCommandText("select cod from produto");
  EXPECT_THROW(snapshot_.Open(), EIBError);
}

TEST_F(PosSnapshotTest, PendingSalesAreTheTenLowestUnexported) {
  // There are fourteen sales, and nota 3 is already exported. "order by nota rows 10" takes the
  // ten lowest of the remaining thirteen: 1, 2 and 4 through 11.
  for (int nota = 1; nota <= 14; ++nota) {
    db_.Exec("insert into venda (nota, data, total, exportado) values (" + std::to_string(nota) +
             ", '2014-03-05', 10, " + (nota == 3 ? "1" : "0") + ")");
  }
  OpenSnapshot("select nota, data, total, vendedor, desconto, ok, crc from venda where exportado = 0 order by nota rows 10");
  EXPECT_EQ(Column("nota"), (std::vector<int>{1, 2, 4, 5, 6, 7, 8, 9, 10, 11}));
}

// The transfers pass their numbers as "-12-13-" and select or mark every row
// whose number, as text, occurs inside that list.
class ContainingListTest : public PosSnapshotTest {
 protected:
  // Each of five sales gets two items and an NFCE row whose nota is inserted as text. Sale 112 is
  // not matched, because "112" does not occur inside "-12-13-".
  void SetUp() override {
    PosSnapshotTest::SetUp();
    for (int nota : {5, 12, 13, 14, 112}) {
      const std::string n = std::to_string(nota);
      db_.Exec("insert into venda (nota, exportado) values (" + n + ", 0)");
      db_.Exec("insert into item_venda (nota, cod, quant, total) values (" + n + ", 1, 1, 1)");
      db_.Exec("insert into item_venda (nota, cod, quant, total) values (" + n + ", 2, 1, 1)");
      db_.Exec("insert into NFCE (nota, chave, data, exportado, adic) values ('" + n + "', '', '2014-03-05', 0, '')");
    }
  }

  // Exported reads through the snapshot, so its result is sorted by nota.
  std::vector<int> Exported(const std::string& table) {
    OpenSnapshot("select nota from " + table + " where exportado = 1 order by nota");
    return Column("nota");
  }

  // The list is already quoted as an SQL literal, ready to splice into a statement.
  const std::string list_ = "'-12-13-'";
};

TEST_F(ContainingListTest, ItemsSelectTakesTheListedSales) {
  OpenSnapshot("select nota, cod, quant, p_compra, p_venda, unid, total, aliquota from item_venda where " + list_ +
               " containing( cast(nota as varchar(6))) order by nota");
  // Sales 12 and 13 contribute two items each, while 5, 14 and 112 do not occur inside the list.
  EXPECT_EQ(Column("nota"), (std::vector<int>{12, 12, 13, 13}));
}

TEST_F(ContainingListTest, MarkingStatementsFlagTheListedRows) {
  // Each marking routine: commit, start, run the statement (open, close),
  // commit.
  auto mark = [&](const std::string& sql) {
    // Pending work is committed first so each marking runs in a transaction of its own. Open
    // executes the update, since it returns no rows.
    if (db_.transaction.InTransaction()) db_.transaction.Commit();
    db_.query.Close();
    db_.transaction.StartTransaction();
    db_.query.SetSQL(sql);
    db_.query.Open();
    db_.query.Close();
    db_.transaction.Commit();
  };
  mark("update venda set exportado = 1 where " + list_ + " containing( cast(nota as varchar(6)))");
  mark("update nfce set exportado = 1 where " + list_ + " containing( cast(nota as varchar(6)) )");
  // Both tables flag exactly 12 and 13.
  EXPECT_EQ(Exported("venda"), (std::vector<int>{12, 13}));
  EXPECT_EQ(Exported("NFCE"), (std::vector<int>{12, 13}));
}

TEST_F(ContainingListTest, ANumberInsideAListedNumberMatchesToo) {
  // "1" and "2" occur inside "-12-13-": the plain containing test cannot tell
  // a listed number from part of one.
  db_.Exec("insert into item_venda (nota, cod, quant, total) values (1, 1, 1, 1)");
  db_.Exec("insert into item_venda (nota, cod, quant, total) values (3, 1, 1, 1)");
  // distinct merges the two items of 12 and of 13, leaving 1, 3, 12 and 13.
  OpenSnapshot("select distinct nota from item_venda where " + list_ + " containing( cast(nota as varchar(6)))");
  EXPECT_EQ(Column("nota"), (std::vector<int>{1, 3, 12, 13}));
}

}  // namespace
}  // namespace veltrix
