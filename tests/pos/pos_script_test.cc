// Creating a database from a script, and the generator helpers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pos/ib_error.h"
#include "pos/pos_generators.h"
#include "pos_test_db.h"

namespace veltrix {
namespace {

using veltrix_test::PosTestDatabase;

// A fresh PosTestDatabase already holds the schema. The single count checks that all seven tables
// exist.
TEST(PosSchema, CreatesEveryTableTheBridgeTouches) {
  PosTestDatabase db;
  db.query.SetSQL("select count(*) as n from rdb$relations where rdb$relation_name in "
                  "('PRODUTO', 'USUARIO', 'VENDEDOR', 'VENDA', 'ITEM_VENDA', 'SPED_REDUCAOZ', 'NFCE')");
  db.query.Open();
  EXPECT_EQ(db.query.FieldByName("n").AsInteger(), 7);
  // Money keeps four decimals exactly.
  db.Exec("insert into sped_reducaoz (data, ecf, tot_geral) values ('2014-03-05', 105, 12345.6789)");
  db.query.SetSQL("select tot_geral, tot_canc, tot_aliq08 from sped_reducaoz");
  db.query.Open();
  EXPECT_EQ(db.query.FieldByName("tot_geral").AsCurrency(), 123456789);
  // A column left unset reads 0, whether it is NULL or defaulted.
  EXPECT_EQ(db.query.FieldByName("tot_aliq08").AsCurrency(), 0);
}

TEST(PosSchema, ScriptWithProcedureBodyAndAFailingStatement) {
  PosTestDatabase db;
  const std::string script =
      "create table t (a integer);\n"
      "SET TERM ^ ;\n"
      "create procedure dobra (x integer) returns (y integer) as\n"
      "begin y = :x * 2; suspend; end^\n"
      "SET TERM ; ^\n"
      "insert into t values (1);\n"
      "insert into nada values (1);\n"
      "insert into t values (2);\n";
  // RunSqlScript stops at the first failing statement and raises. The message adds a newline,
  // "Statement: " and the failing text without its terminator.
  try {
    RunSqlScript(db.database, script);
    ADD_FAILURE() << "no error";
  } catch (const EIBError& e) {
    const std::string text = e.what();
    EXPECT_NE(text.find("Table unknown"), std::string::npos) << text;
    EXPECT_NE(text.find("\nStatement: insert into nada values (1)"), std::string::npos) << text;
  }
  // The procedure defined inside the SET TERM block exists and doubles 21 to 42.
  db.query.SetSQL("select y from dobra(:x)");
  db.query.ParamByName("x").SetAsInteger(21);
  db.query.Open();
  EXPECT_EQ(db.query.FieldByName("y").AsInteger(), 42);
  db.query.SetSQL("select count(*) as n from t");
  db.query.Open();
  EXPECT_EQ(db.query.FieldByName("n").AsInteger(), 1);  // statements before the failure stay committed
}

TEST(PosSchema, CreatingOverAnExistingFileFails) {
  PosTestDatabase db;
  db.database.Close();
  // The database name still points at the existing file, so creation must fail even with the real
  // schema script. The second call must fail too.
  EXPECT_THROW(CreateDatabaseFromScript(db.database, POS_SCHEMA_PATH), EIBError);
  EXPECT_THROW(CreateDatabaseFromScript(db.database, db.dir.File("sem_script.sql")), EIBError);
}

TEST(PosGenerators, StepReadAndRestart) {
  PosTestDatabase db;
  std::vector<std::string> log;
  const TLogLine sink = [&](const std::string& line) { log.push_back(line); };
  // VerValorGenerator advances the generator by the step and returns the new value, and step 0
  // only reads it: 0+1=1, 1+10=11, 11+0=11. Success writes nothing to the sink.
  EXPECT_EQ(VerValorGenerator(db.query, 1, "gen_venda", sink), 1);
  EXPECT_EQ(VerValorGenerator(db.query, 10, "gen_venda", sink), 11);
  EXPECT_EQ(VerValorGenerator(db.query, 0, "gen_venda", sink), 11);
  EXPECT_TRUE(log.empty());

  // The new value is passed as text. After the commit, the next step of 1 yields 501.
  restartGeneratorWithValorVeltrix(db.query, "gen_venda", "500", sink);
  db.transaction.Commit();
  EXPECT_EQ(VerValorGenerator(db.query, 1, "gen_venda", sink), 501);
  EXPECT_TRUE(log.empty());

  // Failures go to the sink instead of being thrown. An unknown generator returns 0 and logs one
  // line, and a non-numeric value logs another.
  EXPECT_EQ(VerValorGenerator(db.query, 1, "gen_nada", sink), 0);
  restartGeneratorWithValorVeltrix(db.query, "gen_venda", "quinhentos", sink);
  ASSERT_EQ(log.size(), 2u);
  // rfind(prefix, 0) == 0 checks that the line starts with the prefix.
  EXPECT_EQ(log[0].rfind("Erro em Abrir Dataset do Generator Vendas: ", 0), 0u) << log[0];
  // The server reports the generator name in upper case.
  EXPECT_NE(log[0].find("GEN_NADA"), std::string::npos) << log[0];
  EXPECT_EQ(log[1].rfind("Erro(restartGeneratorWithValor): ", 0), 0u) << log[1];
}

}  // namespace
}  // namespace veltrix
