// The sales transfer killed with SIGKILL at every step (and at random
// moments), then restarted: whatever the moment, every sale ends in the
// legacy sales table once under one order number, PEDIDO never goes back,
// every sold quantity leaves every live record of its code once, every sale
// is marked, and the records another program appended between the kill and
// the restart stay as they are. With the legacy indexes configured, every
// index afterwards holds every record of its table exactly once.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bridge/transfer_journal.h"
#include "dbf/coding.h"
#include "firebird_server.h"
#include "legacy_index_fixture.h"
#include "legacy_record_io.h"
#include "sales_fixture.h"
#include "test_util.h"

namespace veltrix {
namespace {

using qxdbf_test::ChildProcess;
using veltrix_test::LegacyRecord;
using veltrix_test::SalesFixture;

struct Trial {
  std::string kill_at;   // VELTRIX_KILL_AT; empty: none
  long kill_after = 0;   // microseconds into the run; 0: none
  bool other_program_appends = false;
  bool torn_tail = false;  // the last record only half on disk
};

// Three sales of 5, 4 and 6: eight sales records, and write-downs of 3,5 on
// the two records of product 42, 1 on 43 and 3 on 44.
void SeedShop(SalesFixture& f) {
  f.SetPedido("000010");
  f.AppendProduct("000042", Money::FromWhole(10));
  f.AppendProduct("000043", Money::FromWhole(5));
  f.AppendProduct("000042", Money::FromWhole(20));
  f.AppendProduct("000044", Money::FromWhole(7));
  f.Sale(1, "5");
  f.SaleItem(1, 42, "1.5", "2", "3");
  f.SaleItem(1, 43, "1", "2", "2");
  f.Sale(2, "4");
  f.SaleItem(2, 44, "2", "2", "4");
  f.Sale(3, "6");
  f.SaleItem(3, 42, "2", "2", "4");
  f.SaleItem(3, 44, "1", "2", "2");
}

struct BridgeRun {
  int status = -1;          // -1: killed
  bool ticks_done = false;  // it got through its ticks
};

// Runs the bridge as its own process. Each run gets a lock folder of its
// own: a process killed inside the database engine can leave its folder's
// shared memory held, which would hang the next run (the database is used by
// one process at a time here).
BridgeRun RunBridge(const SalesFixture& f, const std::string& database, const Trial& t, int ticks) {
  std::vector<std::string> argv = {"/usr/bin/env", "FIREBIRD_LOCK=" + veltrix_test::NewLockFolder()};
  if (!t.kill_at.empty()) argv.push_back("VELTRIX_KILL_AT=" + t.kill_at);
  argv.insert(argv.end(), {TRANSFER_DRIVER_PATH, f.data_dir, database, std::to_string(ticks)});
  if (t.kill_after > 0) argv.push_back(std::to_string(t.kill_after));
  ChildProcess bridge(argv);
  BridgeRun run;
  for (std::string line; !(line = bridge.ReadLine()).empty();) run.ticks_done = run.ticks_done || line == "ticks done";
  run.status = bridge.Wait();
  return run;
}

void CutLastRecordInHalf(const std::string& path) {
  std::vector<uint8_t> bytes = qxdbf_test::ReadAll(path);
  const size_t header = qxdbf::DecodeLE16(bytes.data() + 8);
  const size_t record = static_cast<size_t>(bytes[10] | (bytes[11] << 8));
  const size_t records = (bytes.size() - header) / record;
  if (records == 0) return;
  bytes.resize(header + (records - 1) * record + record / 2);
  qxdbf_test::WriteAll(path, bytes);
}

void CheckExactlyOnce(SalesFixture& f, const Trial& t) {
  std::map<std::string, std::vector<LegacyRecord>> by_sale;  // by TOTAL
  int others = 0;
  for (const LegacyRecord& r : f.Records(LegacyFile::kVendas)) {
    if (r.at("NOME") == "OUTRO PROGRAMA") {
      ++others;
      EXPECT_EQ(r.at("NOTA"), "0009990");
      continue;
    }
    by_sale[r.at("TOTAL")].push_back(r);
  }
  EXPECT_EQ(others, t.other_program_appends ? 1 : 0);
  const std::map<std::string, size_t> sizes = {{"5", 3u}, {"4", 2u}, {"6", 3u}};
  std::set<std::string> numbers;
  int highest = 0;
  for (const auto& [total, size] : sizes) {
    const std::vector<LegacyRecord>& records = by_sale[total];
    ASSERT_EQ(records.size(), size) << "sale of " << total;
    for (const LegacyRecord& r : records) EXPECT_EQ(r.at("NOTA"), records[0].at("NOTA")) << "sale of " << total;
    EXPECT_EQ(records.back().at("NOME"), "DESCONTO");
    numbers.insert(records[0].at("NOTA"));
    highest = std::max(highest, std::stoi(records[0].at("NOTA").substr(0, 6)));
  }
  EXPECT_EQ(numbers.size(), 3u);
  EXPECT_GT(std::stoi(by_sale["5"][0].at("NOTA").substr(0, 6)), 10);
  EXPECT_GE(std::stoi(f.Records(LegacyFile::kNumeracao).at(0).at("PEDIDO")), highest);
  EXPECT_EQ(f.Quants(), (std::vector<std::string>{"6,5", "4", "16,5", "4"}));
  EXPECT_EQ(f.Exported(), (std::map<int, int>{{1, 1}, {2, 1}, {3, 1}}));
  EXPECT_FALSE(std::filesystem::exists(JournalPath(f.data_dir)));
}

// The trials share one shop: its files are copied aside once seeded and put
// back before each trial (a fresh database per trial would cost more than
// the trial).
class Shop {
 public:
  // `indexes`: the shop's legacy indexes built and configured. `server`:
  // the database is reached through it (it holds the file between trials).
  explicit Shop(const std::vector<veltrix_test::LegacyIndex>& indexes = {},
                veltrix_test::FirebirdServer* server = nullptr)
      : indexes_(indexes), server_(server) {
    SeedShop(f_);
    f_.Commit();
    veltrix_test::BuildIndexes(f_, indexes_);
    if (!indexes_.empty()) veltrix_test::WriteIndexConfig(f_, indexes_);
    // The bridge processes are the only programs on the database meanwhile.
    f_.pos.database.Close();
    std::filesystem::copy(f_.data_dir, Saved("legacy"), std::filesystem::copy_options::recursive);
    std::filesystem::copy_file(f_.pos.path, Saved("pos.fdb"));
    if (server_ != nullptr) {
      server_->UseCredentials();
      f_.pos.database.SetDatabaseName(server_->Address(f_.pos.path));
    }
  }

  // Answers whether the kill came in the middle of the transfer.
  bool Run(const Trial& t) {
    SCOPED_TRACE(t.kill_at + " after " + std::to_string(t.kill_after) + (t.other_program_appends ? " +other" : "") +
                 (t.torn_tail ? " +torn" : ""));
    std::filesystem::remove_all(f_.data_dir);
    std::filesystem::copy(Saved("legacy"), f_.data_dir, std::filesystem::copy_options::recursive);
    // The server lets go of the file while it is put back.
    if (server_ != nullptr) server_->Kill();
    std::filesystem::copy_file(Saved("pos.fdb"), f_.pos.path, std::filesystem::copy_options::overwrite_existing);
    if (server_ != nullptr) server_->Start();
    const std::string database = server_ != nullptr ? server_->Address(f_.pos.path) : f_.pos.path;

    const BridgeRun killed = RunBridge(f_, database, t, 1);
    if (!t.kill_at.empty()) {
      EXPECT_EQ(killed.status, -1) << "the step was not reached";
    }
    if (t.kill_after > 0) {
      EXPECT_EQ(killed.status, -1) << "the kill did not come";
    }
    if (t.torn_tail) CutLastRecordInHalf(f_.Legacy(LegacyFile::kVendas));
    if (t.other_program_appends)
      veltrix_test::AppendRecords(f_.Legacy(LegacyFile::kVendas),
                                  {{{"CODIGO", "000777"}, {"NOME", "OUTRO PROGRAMA"}, {"NOTA", "0009990"}}});
    EXPECT_EQ(RunBridge(f_, database, Trial{}, 2).status, 0);
    f_.pos.database.Open();
    CheckExactlyOnce(f_, t);
    veltrix_test::ExpectIndexesSound(f_, indexes_);
    f_.Commit();
    f_.pos.database.Close();
    return killed.status == -1 && !killed.ticks_done;
  }

 private:
  std::string Saved(const std::string& name) const { return f_.pos.dir.File("saved-" + name); }

  std::vector<veltrix_test::LegacyIndex> indexes_;
  veltrix_test::FirebirdServer* server_;
  SalesFixture f_;
};

std::vector<std::string> EveryStep() {
  std::vector<std::string> steps = {"reservado", "numeracao", "numerado", "copiado", "marcado"};
  for (int i = 1; i <= 8; ++i) steps.push_back("registro@" + std::to_string(i));
  // The four product records are written down together: saved as in
  // progress, written one by one, flushed.
  steps.push_back("baixa");
  for (int i = 1; i <= 4; ++i) steps.push_back("baixa-registro@" + std::to_string(i));
  steps.push_back("baixa-gravada");
  // Half of a journal save in the file: the numbering, the copy, the
  // write-downs begun and the list cleaned up.
  for (int i = 1; i <= 4; ++i) steps.push_back("diario-meio@" + std::to_string(i));
  return steps;
}

TEST(TransferKillTest, KilledAtEveryStepAndRestarted) {
  std::vector<Trial> trials;
  const std::vector<std::string> steps = EveryStep();
  // Every other trial with another program appending to the sales table
  // between the kill and the restart.
  bool other = false;
  for (const std::string& step : steps) {
    trials.push_back(Trial{step, 0, other, false});
    other = !other;
  }
  Shop shop;
  for (const Trial& t : trials) shop.Run(t);
}

// Killed while an append was being written: the last record is only half
// in the file.
TEST(TransferKillTest, KilledInTheMiddleOfAnAppend) {
  Shop shop;
  for (const char* step : {"registro@1", "registro@4", "registro@8"}) shop.Run(Trial{step, 0, false, true});
}

// The kills that come once the transfer is over test only the restart; the
// early ones land in the transfer whatever the machine's speed.
constexpr long kKillMoments[] = {3000L, 15000L, 40000L, 90000L, 200000L};

TEST(TransferKillTest, KilledAtRandomMoments) {
  Shop shop;
  int in_transfer = 0;
  for (long after : kKillMoments) in_transfer += shop.Run(Trial{"", after, after % 2 == 0, false});
  EXPECT_GT(in_transfer, 0) << "every kill came after the transfer";
}

// The same with the legacy indexes configured (no other program appends:
// one would keep the indexes as well). An index short of keys, or with
// pages the killed run kept in memory, is rebuilt at the restart.
TEST(TransferKillTest, KilledAtEveryStepWithIndexesConfigured) {
  Shop shop(veltrix_test::ShopIndexes());
  for (const std::string& step : EveryStep()) shop.Run(Trial{step, 0, false, false});
  int in_transfer = 0;
  for (long after : kKillMoments) in_transfer += shop.Run(Trial{"", after, false, false});
  EXPECT_GT(in_transfer, 0) << "every kill came after the transfer";
}

// The same through a Firebird server (the bridge reaching the database as
// localhost/PORT:PATH), at the steps around the database's work.
TEST(TransferKillTest, KilledThroughAServerAndRestarted) {
  if (!veltrix_test::FirebirdServer::Installed()) GTEST_SKIP() << "no Firebird server installed";
  veltrix_test::FirebirdServer server;
  {
    Shop shop({}, &server);
    for (const char* step : {"reservado", "numerado", "registro@4", "copiado", "baixa-registro@2", "baixa-gravada",
                             "diario-meio@3", "marcado"})
      shop.Run(Trial{step, 0, false, false});
    for (long after : {15000L, 90000L}) shop.Run(Trial{"", after, false, false});
  }
  unsetenv("ISC_USER");
  unsetenv("ISC_PASSWORD");
}

}  // namespace
}  // namespace veltrix
