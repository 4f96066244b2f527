// NFC-e import: invoices of earlier days copied into the legacy NFC-e table
// and flagged by whole number, on real legacy files and a real embedded
// point-of-sale database.
#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <string>
#include <vector>

#include "demo/legacy_layouts.h"
#include "bridge_fixture.h"
#include "legacy_record_io.h"

namespace veltrix {
namespace {

using veltrix_test::BridgeFixture;

// Invoice builds an insert where nota and chave are quoted, while data, exportado and adic go in
// as raw SQL, so callers pass expressions such as "current_date - 1", "null" or "''" with their
// own quotes.
std::string Invoice(const std::string& nota, const std::string& chave, const std::string& data,
                    const std::string& exportado, const std::string& adic) {
  // The values are joined without escaping, so no seeded text may hold a single quote.
  return "insert into NFCE (nota, chave, data, exportado, adic) values ('" + nota + "', '" + chave + "', " + data +
         ", " + exportado + ", " + adic + ")";
}

// "nota=exportado" of every invoice, by number.
std::vector<std::string> Flags(BridgeFixture& bridge) {
  std::vector<std::string> flags;
  // nota sorts as text, so "1234567" comes before "4" and "42"; a NULL exportado shows as "null"
  // to keep it apart from 0.
  for (const auto& row : bridge.Rows("select nota, exportado from NFCE order by nota").rows)
    flags.push_back(row[0].AsString() + "=" + (row[1].IsNull() ? "null" : row[1].AsString()));
  return flags;
}

TEST(NfceImportTest, PendingInvoicesOfEarlierDaysAreCopiedAndFlagged) {
  BridgeFixture bridge;
  veltrix_test::ConnectBridge(*bridge.form);
  // Passed unquoted, so the database works out yesterday's date itself.
  const std::string yesterday = "current_date - 1";
  bridge.Seed({
      // Copied: a key written in groups of four; and a seven-digit number
      // with a short key.
      Invoice("42", "3514 0312 3456 7800 0199 6500 1000 0000 4210 0000 0420", yesterday, "0", "''"),
      Invoice("1234567", "35140312", yesterday, "0", "''"),
      // Not copied: exportado NULL, additional data, NULL adic, today's
      // invoice (whose number 4 is part of the copied 42), already exported.
      Invoice("43", "", yesterday, "null", "''"),
      Invoice("44", "", yesterday, "0", "'x'"),
      Invoice("45", "", yesterday, "0", "null"),
      Invoice("4", "", "current_date", "0", "''"),
      Invoice("46", "", "null", "0", "''"),
      Invoice("47", "", yesterday, "1", "''"),
  });
  bridge.form->buscaNFCE();

  // The short key of invoice 1234567 gives an empty number and cashier in its log line, matching
  // its blank SERIE below.
  EXPECT_EQ(bridge.ui.log, (std::vector<std::string>{"Buscando NFC-e...", "Importada NFC-e: 0000042 Caixa: 001",
                                                     "Importada NFC-e:  Caixa: "}));
  // The copied numbers sit between dashes, so marking can match whole numbers: "-4-" does not
  // occur in "-42-1234567-".
  EXPECT_EQ(bridge.form->State().listaNotas, "-42-1234567-");
  const auto records = veltrix_test::ReadRecords(bridge.Legacy(LegacyFile::kNFCE));
  ASSERT_EQ(records.size(), 2u);
  // NOTA keeps six characters: "42" is padded to "000042", while "1234567" loses its first digit
  // and becomes "234567".
  EXPECT_EQ(records[0].at("NOTA"), "000042");
  // CHAVE is the key with its group spaces removed.
  EXPECT_EQ(records[0].at("CHAVE"), "35140312345678000199650010000000421000000420");
  EXPECT_EQ(records[0].at("SERIE"), "001");
  EXPECT_EQ(records[0].at("NFCE"), "0000042");
  EXPECT_EQ(records[1].at("NOTA"), "234567");
  EXPECT_EQ(records[1].at("SERIE"), "   ");
  // Casting yesterday to varchar gives the date text that DATA is compared with.
  const auto dates = bridge.Rows("select cast(current_date - 1 as varchar(10)) as d from rdb$database").rows;
  EXPECT_EQ(records[0].at("DATA"), dates[0][0].AsString());

  // The marking commits by itself.
  EXPECT_EQ(Flags(bridge), (std::vector<std::string>{"1234567=1", "4=0", "42=1", "43=null", "44=0", "45=0",
                                                     "46=0", "47=1"}));
}

TEST(NfceImportTest, MarkingMatchesWholeNumbersOnly) {
  BridgeFixture bridge;
  veltrix_test::ConnectBridge(*bridge.form);
  std::vector<std::string> seed;
  // Every number in this list is a digit-prefix of another, so any substring match would flag
  // extra invoices.
  for (const char* nota : {"1", "2", "3", "12", "13", "123"})
    seed.push_back(Invoice(nota, "", "current_date - 2", "0", "''"));
  bridge.Seed(seed);
  bridge.form->State().listaNotas = "-12-13-";
  bridge.form->marcaNFCEImportadas();
  EXPECT_EQ(Flags(bridge), (std::vector<std::string>{"1=0", "12=1", "123=0", "13=1", "2=0", "3=0"}));
  EXPECT_TRUE(bridge.ui.log.empty());
}

TEST(NfceImportTest, ListLongerThanOneLiteralIsMarkedInParts) {
  BridgeFixture bridge;
  veltrix_test::ConnectBridge(*bridge.form);
  bridge.Seed({Invoice("100000", "", "current_date - 1", "0", "''"),
               Invoice("999999", "", "current_date - 1", "0", "''"),
               Invoice("5", "", "current_date - 1", "0", "''")});
  // Ten thousand numbers: about 70000 characters, beyond one string literal.
  std::string list = "-";
  // This gives 10000 six-digit numbers, each with a dash: 70000 characters. 999999 goes last, so
  // only a later part can flag it.
  for (int n = 100000; n < 110000; ++n) list += std::to_string(n) + "-";
  list += "999999-";
  bridge.form->State().listaNotas = list;
  bridge.form->marcaNFCEImportadas();
  // The stream runs only when the check fails, and then the log has at least one line, so log[0]
  // exists.
  EXPECT_TRUE(bridge.ui.log.empty()) << bridge.ui.log[0];
  // The first and last listed numbers are flagged, so every part ran. Invoice 5, which is not
  // listed, stays 0.
  EXPECT_EQ(Flags(bridge), (std::vector<std::string>{"100000=1", "5=0", "999999=1"}));
}

TEST(NfceImportTest, NothingPendingStillCommitsTheStartSequence) {
  BridgeFixture bridge;
  veltrix_test::ConnectBridge(*bridge.form);
  veltrix_test::AppendRecords(bridge.Legacy(LegacyFile::kVendedores), {{{"CODIGO", "1"}, {"VENDEDOR", "ANA"}}});
  // The seller row stays uncommitted until buscaNFCE commits it, even though no invoice is
  // pending.
  bridge.form->buscaVendedores();  // not committed by itself
  // The stale list must not flag invoice 7, which is today's and not copied.
  bridge.form->State().listaNotas = "-7-";  // left from another transfer
  bridge.Seed({Invoice("7", "", "current_date", "0", "''")});
  bridge.ui.log.clear();
  bridge.form->buscaNFCE();
  EXPECT_EQ(bridge.ui.log, std::vector<std::string>{"Buscando NFC-e..."});
  EXPECT_EQ(bridge.Rows("select cod from vendedor").rows.size(), 1u);
  EXPECT_EQ(Flags(bridge), std::vector<std::string>{"7=0"});
  // The NFCE table is closed again after an empty run.
  EXPECT_FALSE(bridge.form->Tables().TableNFCE.Active());
}

TEST(NfceImportTest, UnopenableTableIsLoggedAndNothingFlagged) {
  BridgeFixture bridge;
  veltrix_test::ConnectBridge(*bridge.form);
  bridge.Seed({Invoice("9", "", "current_date - 1", "0", "''")});
  // Without its file, the legacy NFCE table cannot be opened.
  std::filesystem::remove(bridge.Legacy(LegacyFile::kNFCE));
  bridge.form->buscaNFCE();
  ASSERT_EQ(bridge.ui.log.size(), 2u);
  EXPECT_EQ(bridge.ui.log[1].rfind("Erro(buscaNFCE): ", 0), 0u) << bridge.ui.log[1];
  // An explicit commit would reveal any flag that had been set but not committed.
  veltrix_test::CommitBridge(*bridge.form);
  EXPECT_EQ(Flags(bridge), std::vector<std::string>{"9=0"});
}

// An invoice without its key is reported once per run and left unflagged;
// the invoice beside it is copied and flagged.
TEST(NfceImportTest, InvoiceThatCannotBeCopiedIsLoggedOnceAndTheOthersMove) {
  BridgeFixture bridge;
  veltrix_test::ConnectBridge(*bridge.form);
  bridge.Seed({Invoice("50", "3514 0312 3456 7800 0199 6500 1000 0000 5010 0000 0500", "current_date - 1", "0", "''"),
               "insert into NFCE (nota, chave, data, exportado, adic) values ('51', null, current_date - 1, 0, '')"});
  bridge.form->buscaNFCE();
  // The second run finds invoice 51 pending again, yet logs nothing new.
  bridge.form->buscaNFCE();
  const std::string rejected = "Erro(buscaNFCE): NFC-e 51: chave nula";
  EXPECT_EQ(std::count(bridge.ui.log.begin(), bridge.ui.log.end(), rejected), 1);
  EXPECT_EQ(veltrix_test::ReadRecords(bridge.Legacy(LegacyFile::kNFCE)).size(), 1u);
  EXPECT_EQ(Flags(bridge), (std::vector<std::string>{"50=1", "51=0"}));
}

}  // namespace
}  // namespace veltrix
