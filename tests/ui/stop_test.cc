// Stopping the real monitor (headless, as a child process on a demo shop)
// with SIGTERM: at any moment it ends through "Fechar" with exit status 0,
// the database client library never acting on the signal itself; a stop
// refused while work is pending leaves every connection usable.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "demo/demo_data.h"
#include "bridge/transfer_journal.h"
#include "monitor_process.h"
#include "pos_test_db.h"
#include "test_util.h"

namespace veltrix_test {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// A demo shop made once and put back before each run, with the monitor's
// timers shortened for the test (start after 100 ms, a tick every
// `cycle_ms`).
class DemoShop {
 public:
  explicit DemoShop(int cycle_ms) {
    UsePrivateLockFolder();
    const veltrix::DemoPaths made = veltrix::CreateDemo(dir_.File("saved"), POS_SCHEMA_PATH);
    saved_ = made;
    paths_ = {dir_.File("run/legacy"), dir_.File("run/pos.fdb")};
    setenv("VELTRIX_TIMER_INTERVALS_MS", ("100," + std::to_string(cycle_ms)).c_str(), 1);
  }
  ~DemoShop() { unsetenv("VELTRIX_TIMER_INTERVALS_MS"); }

  const veltrix::DemoPaths& Restore() {
    std::filesystem::remove_all(dir_.File("run"));
    std::filesystem::create_directories(dir_.File("run"));
    std::filesystem::copy(saved_.data_directory, paths_.data_directory, std::filesystem::copy_options::recursive);
    std::filesystem::copy_file(saved_.database, paths_.database);
    return paths_;
  }

 private:
  qxdbf_test::TempDir dir_;
  veltrix::DemoPaths saved_;
  veltrix::DemoPaths paths_;
};

bool Logged(const MonitorProcess& monitor, const std::string& line) {
  return std::find(monitor.Output().begin(), monitor.Output().end(), line) != monitor.Output().end();
}

// Before the start sequence, in it (connections opening, the catalogue
// export) and across the ticks that transfer the demo's sales.
TEST(StopTest, TwentyStopsAtRandomMomentsEndWithStatusZero) {
  DemoShop shop(300);
  std::mt19937 random(13);
  std::uniform_int_distribution<int> delay_ms(0, 900);
  for (int run = 0; run < 20; ++run) {
    const int delay = delay_ms(random);
    SCOPED_TRACE("stop after " + std::to_string(delay) + " ms");
    const veltrix::DemoPaths& paths = shop.Restore();
    MonitorProcess monitor({"--headless", paths.data_directory, paths.database}, true);
    // The first line comes once the handlers are in place.
    ASSERT_TRUE(monitor.ReadLine(seconds(20)).has_value());
    const auto until = std::chrono::steady_clock::now() + milliseconds(delay);
    while (std::chrono::steady_clock::now() < until) monitor.ReadLine(milliseconds(10));
    monitor.Signal(SIGTERM);
    EXPECT_EQ(monitor.Wait(seconds(30)), 0);
  }
}

// A write-down waits on a product record another program holds: the stop
// is refused, and afterwards a new sale (with the demo's two pending ones)
// is copied and marked over the same connections. Once the record is free and the
// write-down done, the refused stop goes through by itself.
TEST(StopTest, RefusedStopLeavesTheConnectionsUsable) {
  DemoShop shop(500);
  const veltrix::DemoPaths& paths = shop.Restore();
  const std::string journal = "veltrix-monitor-journal 1\npendente 000001 10000\nfim\n";
  qxdbf_test::WriteAll(veltrix::JournalPath(paths.data_directory),
                       std::vector<uint8_t>(journal.begin(), journal.end()));
  qxdbf_test::ChildProcess holder(
      {qxdbf_test::CliProgram(), "lock", paths.data_directory + "/kq000006.dat", "--record", "1", "--seconds", "12"});
  ASSERT_EQ(holder.ReadLine(), "locked");
  MonitorProcess monitor({"--headless", paths.data_directory, paths.database}, true);
  ASSERT_TRUE(monitor.WaitForLine("Habilitada rotina para receber vendas", seconds(60)));

  monitor.Signal(SIGTERM);
  ASSERT_TRUE(monitor.WaitForLine("Existem vendas importadas pendentes de gravação, aguarde", seconds(30)));
  // A new sale, recorded by the point of sale after the refused stop.
  {
    SecondConnection pos(paths.database);
    pos.query.SetTransaction(&pos.transaction);
    for (const char* sql :
         {"insert into venda (nota, data, total, vendedor, crc, exportado) values (503, current_date, 8, 1, "
          "'123456789', 0)",
          "insert into item_venda (nota, cod, quant, p_compra, p_venda, total, unid, aliquota) values (503, 2, 1, 1, "
          "8, 8, 'UN', 'T1')"}) {
      pos.query.SetSQL(sql);
      pos.query.ExecSQL();
    }
    pos.transaction.Commit();
    pos.database.Close();
  }
  // The monitor logs a line every tick, so the wait for this one needs a
  // deadline of its own.
  const auto transfer_deadline = std::chrono::steady_clock::now() + seconds(60);
  bool transferred = false;
  while (!transferred) {
    const auto left =
        std::chrono::duration_cast<milliseconds>(transfer_deadline - std::chrono::steady_clock::now());
    const std::optional<std::string> line = left.count() > 0 ? monitor.ReadLine(left) : std::nullopt;
    ASSERT_TRUE(line.has_value()) << "the sale of note 503 was not transferred within 60 s";
    transferred = line->find(" Venda(s) Transferida(s) até o cupom nº 503 ( Buffer: ") != std::string::npos;
  }
  EXPECT_EQ(holder.Wait(), 0);
  // The tick after the release writes the waiting quantity down; then the
  // stop is accepted.
  const auto deadline = std::chrono::steady_clock::now() + seconds(60);
  while (std::filesystem::exists(veltrix::JournalPath(paths.data_directory)) &&
         std::chrono::steady_clock::now() < deadline)
    monitor.ReadLine(milliseconds(100));
  EXPECT_FALSE(std::filesystem::exists(veltrix::JournalPath(paths.data_directory)));
  // The refused stop is carried out by itself once nothing is pending: no
  // second signal is needed.
  EXPECT_EQ(monitor.Wait(seconds(30)), 0);
  for (const std::string& line : monitor.Output()) {
    EXPECT_EQ(line.find("marcaPedidosImportados"), std::string::npos) << line;
    EXPECT_EQ(line.find("shutdown"), std::string::npos) << line;
  }
  EXPECT_FALSE(Logged(monitor, "Erro(recuperaTransferencia)"));
}

}  // namespace
}  // namespace veltrix_test
