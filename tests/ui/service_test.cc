// The monitor as a service runs it: started with the systemd unit's own
// command line and environment on a demo shop, it moves the demo's sales,
// keeps its status file current, and stops on SIGTERM with status 0. Also
// the command line an administrator uses: --version, --help, bad options.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <sstream>
#include <string>
#include <vector>

#include "demo/demo_data.h"
#include "monitor_process.h"
#include "pos_test_db.h"
#include "test_util.h"
#include "ui/command_line.h"

namespace veltrix_test {
namespace {

using std::chrono::seconds;

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The words of the unit's ExecStart line after the program, with the
// configuration's variables put in as systemd would ($MODE and
// $CONFIG_OPTION empty: no word).
std::vector<std::string> UnitArguments(const std::string& data_dir, const std::string& database,
                                       const std::string& status_file) {
  std::istringstream unit(ReadText(SERVICE_UNIT_PATH));
  std::string line;
  while (std::getline(unit, line) && line.rfind("ExecStart=", 0) != 0) {
  }
  std::istringstream words(line.substr(std::string("ExecStart=").size()));
  std::vector<std::string> args;
  std::string word;
  words >> word;  // the program
  while (words >> word) {
    if (word == "${DATA_DIR}") word = data_dir;
    if (word == "${DATABASE}") word = database;
    if (word == "$MODE" || word == "$CONFIG_OPTION") continue;
    if (word == "/run/veltrix-monitor/status") word = status_file;
    args.push_back(word);
  }
  return args;
}

std::string StatusField(const std::string& status, const std::string& name) {
  const size_t at = status.find(name + "=");
  if (at == std::string::npos) return "(missing)";
  const size_t start = at + name.size() + 1;
  return status.substr(start, status.find(' ', start) - start);
}

TEST(ServiceTest, RunsTheDemoCycleAsTheUnitStartsItAndStopsOnSigterm) {
  UsePrivateLockFolder();
  qxdbf_test::TempDir dir;
  const veltrix::DemoPaths demo = veltrix::CreateDemo(dir.File("shop"), POS_SCHEMA_PATH);
  const std::string status_file = dir.File("status");
  setenv("VELTRIX_TIMER_INTERVALS_MS", "100,500", 1);
  MonitorProcess monitor(UnitArguments(demo.data_directory, demo.database, status_file), true);
  unsetenv("VELTRIX_TIMER_INTERVALS_MS");

  bool transferred = false;
  for (auto line = monitor.ReadLine(seconds(60)); line; line = monitor.ReadLine(seconds(60))) {
    if (line->find("Venda(s) Transferida(s)") != std::string::npos) {
      transferred = true;
      break;
    }
  }
  ASSERT_TRUE(transferred);
  // Off the journal, every line carries the local date and time.
  for (const std::string& raw : monitor.RawOutput()) EXPECT_TRUE(HasTimeStamp(raw)) << raw;

  // The status is written after the tick that made the transfer; the next
  // tick finds nothing pending.
  std::string status;
  const auto deadline = std::chrono::steady_clock::now() + seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    monitor.ReadLine(std::chrono::milliseconds(200));
    status = ReadText(status_file);
    if (StatusField(status, "last_transfer") != "-" && StatusField(status, "last_transfer") != "(missing)" &&
        StatusField(status, "pending_write_downs") == "0")
      break;
  }
  EXPECT_NE(StatusField(status, "last_tick"), "-") << status;
  EXPECT_NE(StatusField(status, "last_transfer"), "-") << status;
  EXPECT_EQ(StatusField(status, "pending_sales"), "0") << status;
  EXPECT_EQ(StatusField(status, "pending_write_downs"), "0") << status;
  EXPECT_EQ(status.back(), '\n');
  EXPECT_EQ(status.find('\n'), status.size() - 1);

  monitor.Signal(SIGTERM);
  EXPECT_EQ(monitor.Wait(seconds(30)), 0);
}

// The embedded engine admits one process at a time: a connection is
// retried while the monitor holds the database for a tick.
std::unique_ptr<SecondConnection> ConnectWhenFree(const std::string& path) {
  const auto deadline = std::chrono::steady_clock::now() + seconds(60);
  for (;;) {
    try {
      return std::make_unique<SecondConnection>(path);
    } catch (const std::exception&) {
      if (std::chrono::steady_clock::now() > deadline) throw;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
}

// Another program holds the point-of-sale database when the monitor starts:
// the start sequence fails, the cycle tries it again at every tick, logging
// each failure and showing it in the status file; once the database is
// released, the start sequence runs and a sale committed after the release
// arrives in the legacy tables.
TEST(ServiceTest, WaitsForADatabaseAnotherProgramHoldsAtStart) {
  UsePrivateLockFolder();
  qxdbf_test::TempDir dir;
  const veltrix::DemoPaths demo = veltrix::CreateDemo(dir.File("shop"), POS_SCHEMA_PATH);
  const std::string status_file = dir.File("status");
  const std::string release = dir.File("release");
  qxdbf_test::ChildProcess holder({POS_HOLDER_PATH, demo.database, release});
  ASSERT_EQ(holder.ReadLine(), "attached");
  setenv("VELTRIX_TIMER_INTERVALS_MS", "100,300", 1);
  MonitorProcess monitor(UnitArguments(demo.data_directory, demo.database, status_file), true);
  unsetenv("VELTRIX_TIMER_INTERVALS_MS");

  int failures = 0;
  while (failures < 3) {
    const auto line = monitor.ReadLine(seconds(30));
    ASSERT_TRUE(line.has_value());
    if (line->rfind("Erro(Timer1Timer): ", 0) == 0) ++failures;
  }
  const std::string status = ReadText(status_file);
  EXPECT_NE(status.find(" last_error=\"Erro(Timer1Timer): "), std::string::npos) << status;
  EXPECT_NE(StatusField(status, "last_error_time"), "-") << status;
  EXPECT_EQ(StatusField(status, "last_transfer"), "-") << status;

  qxdbf_test::WriteAll(release, {});
  EXPECT_EQ(holder.Wait(), 0);
  {
    std::unique_ptr<SecondConnection> pos = ConnectWhenFree(demo.database);
    pos->query.SetTransaction(&pos->transaction);
    for (const char* sql :
         {"insert into venda (nota, data, total, desconto, vendedor, ok, crc) values (9001, current_date, 10, 0, 1, "
          "'S', '123456789')",
          "insert into item_venda (nota, cod, quant, p_compra, p_venda, total, unid, aliquota) values (9001, 1, 1, "
          "1.9, 10, 10, 'UN', 'T1')"}) {
      pos->query.SetSQL(sql);
      pos->query.ExecSQL();
    }
    pos->transaction.Commit();
    pos->database.Close();
  }
  for (bool arrived = false; !arrived;) {
    const auto line = monitor.ReadLine(seconds(60));
    ASSERT_TRUE(line.has_value()) << "the sale committed after the release did not arrive";
    arrived = line->find("Venda(s) Transferida(s) até o cupom nº 9001") != std::string::npos;
  }
  monitor.Signal(SIGTERM);
  EXPECT_EQ(monitor.Wait(seconds(30)), 0);
}

TEST(ServiceTest, VersionHelpAndBadOptions) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string first_line;
  };
  const Case cases[] = {
      {{"--version"}, 0, std::string("veltrix-monitor ") + VELTRIX_VERSION},
      {{"--help"}, 0, "usage: veltrix-monitor [DATA_DIR] [DATABASE] [MODE] [--headless] [--log-times]"},
      {{"--no-such-option"}, 2, ""},
      {{"/data", "/db.fdb", "--status-file"}, 2, ""},
      {{"/data", "/db.fdb", "--config"}, 2, ""},
      {{"/data", "/db.fdb", "sem_estoke"}, 2, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    MonitorProcess monitor(c.args, true);
    const auto first = monitor.ReadLine(seconds(20));
    if (!c.first_line.empty()) {
      EXPECT_EQ(first.value_or("(nothing)"), c.first_line);
    }
    EXPECT_EQ(monitor.Wait(seconds(20)), c.status);
  }
}

// Mode words: the bridge's spellings pass, any other is refused by name
// (the shop would otherwise run in a mode nobody chose).
TEST(ServiceTest, ModeWordsTheBridgeKnows) {
  for (const char* word : {"", "delete", "DELETE", "nao_importa_venda", "NAO_IMPORTA_VENDA", "sem_estoque", "SEM_Estoque"}) {
    const char* argv[] = {"veltrix-monitor", "/data", "/db.fdb", word};
    EXPECT_EQ(veltrix::ui::ParseCommandLine(4, argv).error, "") << word;
  }
  const char* argv[] = {"veltrix-monitor", "/data", "/db.fdb", "Delete"};
  EXPECT_EQ(veltrix::ui::ParseCommandLine(4, argv).error,
            "unknown mode word \"Delete\" (delete, nao_importa_venda or sem_estoque)");
}

}  // namespace
}  // namespace veltrix_test
