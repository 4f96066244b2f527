// The sales transfer with the point-of-sale database on a Firebird server
// (a server of the test's own on the loopback address, reached as
// localhost/PORT:PATH): the transfer itself, the server stopped between two
// ticks, the server killed in the middle of a batch, and a refused login.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bridge/form1.h"
#include "firebird_server.h"
#include "sales_fixture.h"

namespace veltrix {
namespace {

using veltrix_test::FirebirdServer;
using veltrix_test::SalesFixture;

// A screen that runs `on_line` for every log line, after recording it.
class WatchingUi : public veltrix_test::FakeUi {
 public:
  void AppendLog(const std::string& line) override {
    FakeUi::AppendLog(line);
    if (on_line) on_line(line);
  }
  std::function<void(const std::string&)> on_line;
};

// A shop whose database the server holds: made through the embedded
// engine, then reached by the test's connection and the bridge through the
// server only.
class ServerShop : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!FirebirdServer::Installed()) GTEST_SKIP() << "no Firebird server installed (package firebird3.0-server)";
    server_ = std::make_unique<FirebirdServer>();
    f_ = std::make_unique<SalesFixture>();
    server_->UseCredentials();
    f_->pos.database.Close();
    f_->pos.database.SetDatabaseName(server_->Address(f_->pos.path));
    f_->pos.database.Open();
    f_->form = std::make_unique<TForm1>(ui_, std::vector<std::string>{f_->data_dir, Address(), ""});
    f_->form->SetOpenRetryPause(0.05);
    f_->form->FormCreate();
    f_->SetPedido("000010");
    f_->AppendProduct("000042", Money::FromWhole(10));
    f_->AppendProduct("000043", Money::FromWhole(5));
  }

  void TearDown() override {
    if (f_) {
      f_->form.reset();
      if (server_ && !server_->Running()) server_->Start();
      f_.reset();
    }
    server_.reset();
    unsetenv("ISC_USER");
    unsetenv("ISC_PASSWORD");
  }

  std::string Address() const { return server_->Address(f_->pos.path); }

  // A pending sale of one item of product 42 (`quant` units).
  void Sale(int nota, const std::string& quant) {
    f_->Sale(nota, quant);
    f_->SaleItem(nota, 42, quant, "1", quant);
  }

  // The test's own connection closed while the server goes down, and opened
  // again once it is back.
  void StopServer(bool kill) {
    f_->Commit();
    f_->pos.database.Close();
    if (kill) server_->Kill();
    else server_->Stop();
  }
  void StartServer() {
    server_->Start();
    f_->pos.database.Open();
  }

  // The sales (by TOTAL) in the legacy sales table, each with its number of
  // records.
  std::map<std::string, int> LegacySales() {
    std::map<std::string, int> out;
    for (const auto& r : f_->Records(LegacyFile::kVendas))
      if (r.at("NOME") != "DESCONTO") out[r.at("TOTAL")] += 1;
    return out;
  }

  int LinesStartingWith(const std::string& head) const {
    int n = 0;
    for (const std::string& line : ui_.log) n += line.rfind(head, 0) == 0;
    return n;
  }

  std::unique_ptr<FirebirdServer> server_;
  std::unique_ptr<SalesFixture> f_;
  WatchingUi ui_;
};

TEST_F(ServerShop, SalesMoveThroughTheServer) {
  Sale(1, "2");
  Sale(2, "3");
  f_->form->Timer2Timer();
  EXPECT_EQ(LegacySales(), (std::map<std::string, int>{{"2", 1}, {"3", 1}}));
  EXPECT_EQ(f_->Exported(), (std::map<int, int>{{1, 1}, {2, 1}}));
  EXPECT_EQ(f_->Quants(), (std::vector<std::string>{"5", "5"}));
  EXPECT_FALSE(f_->form->State().Pending());
}

// The tick that finds the server stopped logs the connection error and the
// cycle goes on; the first tick after the restart moves what was pending.
TEST_F(ServerShop, ServerStoppedBetweenTwoTicks) {
  Sale(1, "2");
  f_->form->Timer2Timer();
  Sale(2, "3");
  StopServer(false);
  ui_.log.clear();
  f_->form->Timer2Timer();
  EXPECT_EQ(LinesStartingWith("Erro(existeVendaNovaNoBdDoQuovo): "), 1) << ::testing::PrintToString(ui_.log);
  EXPECT_TRUE(ui_.timers[MonitorTimer::kCycle]);
  StartServer();
  f_->form->Timer2Timer();
  EXPECT_EQ(LegacySales(), (std::map<std::string, int>{{"2", 1}, {"3", 1}}));
  EXPECT_EQ(f_->Exported(), (std::map<int, int>{{1, 1}, {2, 1}}));
  EXPECT_EQ(f_->Quants(), (std::vector<std::string>{"5", "5"}));
}

// Killed once the batch is copied and written down, before its sales are
// marked: the next tick after the restart marks them, and nothing is
// copied or written down twice.
TEST_F(ServerShop, ServerKilledInTheMiddleOfABatch) {
  Sale(1, "2");
  Sale(2, "3");
  ui_.on_line = [this](const std::string& line) {
    if (line.find("Venda(s) Transferida(s)") != std::string::npos && server_->Running()) StopServer(true);
  };
  f_->form->Timer2Timer();
  ui_.on_line = nullptr;
  EXPECT_TRUE(f_->form->State().lote.has_value());
  StartServer();
  EXPECT_EQ(f_->Exported(), (std::map<int, int>{{1, 0}, {2, 0}}));
  f_->form->Timer2Timer();
  f_->form->Timer2Timer();
  EXPECT_EQ(LegacySales(), (std::map<std::string, int>{{"2", 1}, {"3", 1}}));
  EXPECT_EQ(f_->Exported(), (std::map<int, int>{{1, 1}, {2, 1}}));
  EXPECT_EQ(f_->Quants(), (std::vector<std::string>{"5", "5"}));
  EXPECT_FALSE(f_->form->State().Pending());
}

// A refused login names the database and the user (never the password),
// once per tick: one attempt each, no retrying in between.
TEST_F(ServerShop, WrongPasswordIsReportedNamingDatabaseAndUser) {
  Sale(1, "2");
  const char* wrong = "errada99";
  server_->UseCredentials(wrong);
  f_->form->Timer2Timer();
  f_->form->Timer2Timer();
  const std::string head =
      "Erro(existeVendaNovaNoBdDoQuovo): 2  Login recusado para o usuário SYSDBA no banco de dados " + Address() + ": ";
  EXPECT_EQ(LinesStartingWith(head), 2) << ::testing::PrintToString(ui_.log);
  for (const std::string& line : ui_.log) EXPECT_EQ(line.find(wrong), std::string::npos) << line;
  EXPECT_EQ(f_->Exported(), (std::map<int, int>{{1, 0}}));
  server_->UseCredentials();
  f_->form->Timer2Timer();
  EXPECT_EQ(f_->Exported(), (std::map<int, int>{{1, 1}}));
}

}  // namespace
}  // namespace veltrix
