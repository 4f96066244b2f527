// A connection to a point-of-sale database with the bridge's settings, for
// benchmarks that seed or read the database beside the bridge.
#pragma once

#include <string>

#include "pos/ib_database.h"
#include "pos/ib_query.h"
#include "pos/ib_transaction.h"
#include "pos/pos_settings.h"
#include "pos/sql_script.h"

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

// A new database at `path` holding the point-of-sale tables of `schema`.
inline void CreatePosDatabase(const std::string& path, const std::string& schema) {
  Connection pos(path);
  veltrix::CreateDatabaseFromScript(pos.database, schema);
  pos.database.Close();
}

}  // namespace qxdbf_bench
