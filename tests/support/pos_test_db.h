// A fresh point-of-sale database for a test: created from schema/pos.sql in
// a temporary folder through the embedded engine, with the link's
// connection, transaction, statement and provider wired as the bridge wires
// them.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "pos/data_set_provider.h"
#include "pos/ib_database.h"
#include "pos/ib_query.h"
#include "pos/ib_transaction.h"
#include "pos/pos_settings.h"
#include "pos/sql_script.h"
#include "test_util.h"

namespace veltrix_test {

// A new folder for the embedded engine's lock files, removed when the test
// process ends. A process killed inside the engine can leave the shared
// memory of its lock folder held, and every other client of that folder
// then waits for ever: so no two test processes share one.
inline std::string NewLockFolder() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/veltrix-fb-lock-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) return "/tmp";
  static std::vector<std::string>* made = [] {
    auto* list = new std::vector<std::string>;
    std::atexit([] {
      std::error_code ignored;
      for (const std::string& dir : *made) std::filesystem::remove_all(dir, ignored);
    });
    return list;
  }();
  made->push_back(pattern);
  return pattern;
}

// The embedded engine keeps its lock files in /tmp/firebird unless
// FIREBIRD_LOCK names another folder; when another user created that folder
// the engine cannot open anything. Every test database is private to its
// test, so a lock folder of the test process's own is safe here; the
// programs it starts inherit it, so that they and the test can use one
// database at the same time. (The bridge itself must share the lock folder
// of every other program that opens its database the embedded way, so it
// never sets this.) Must run before the first attachment of the process.
inline void UsePrivateLockFolder() {
  if (std::getenv("FIREBIRD_LOCK") != nullptr) return;
  setenv("FIREBIRD_LOCK", NewLockFolder().c_str(), 1);
}

struct PosTestDatabase {
  PosTestDatabase() {
    UsePrivateLockFolder();
    path = dir.File("pos.fdb");
    veltrix::ApplyPosSettings(database, transaction);
    database.SetDatabaseName(path);
    veltrix::CreateDatabaseFromScript(database, POS_SCHEMA_PATH);
    query.SetDatabase(&database);
    query.SetTransaction(&transaction);
    provider.SetDataSet(&query);
    provider.SetOptions(veltrix::poAllowCommandText);
  }

  // Runs one statement through the link's statement object.
  void Exec(const std::string& sql) {
    query.SetSQL(sql);
    query.ExecSQL();
  }

  qxdbf_test::TempDir dir;
  std::string path;
  veltrix::TIBDatabase database;
  veltrix::TIBTransaction transaction;
  veltrix::TIBQuery query;
  veltrix::TDataSetProvider provider;
};

// A second, independent connection to the same database (another program),
// with the bridge's settings.
struct SecondConnection {
  explicit SecondConnection(const std::string& path) {
    veltrix::ApplyPosSettings(database, transaction);
    database.SetDatabaseName(path);
    database.Open();
    query.SetDatabase(&database);
  }

  veltrix::TIBDatabase database;
  veltrix::TIBTransaction transaction;
  veltrix::TIBQuery query;
};

}  // namespace veltrix_test
