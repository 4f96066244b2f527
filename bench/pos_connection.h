// A connection to a point-of-sale database with the bridge's settings, for
// benchmarks that seed or read the database beside the bridge.
#pragma once

#include <string>

#include "pos/ib_database.h"
#include "pos/ib_query.h"
#include "pos/ib_transaction.h"
#include "pos/pos_settings.h"

namespace qxdbf_bench {

struct Connection {
  explicit Connection(const std::string& path) {
    veltrix::ApplyPosSettings(database, transaction);
    database.SetDatabaseName(path);
    query.SetDatabase(&database);
    query.SetTransaction(&transaction);
  }
  void Exec(const std::string& sql) {
    query.SetSQL(sql);
    query.ExecSQL();
  }
  veltrix::TIBDatabase database;
  veltrix::TIBTransaction transaction;
  veltrix::TIBQuery query;
};

}  // namespace qxdbf_bench
