/*
 * Implements a transaction that registers with its database and turns its parameter texts into a
 * transaction parameter block when it starts. To end, it first closes every query of that database
 * that runs in it, then commits or rolls back on the server. A nonzero handle is the only mark of
 * an active transaction: it is set only after a successful start and cleared only after a
 * successful end.
 */
#include "pos/ib_transaction.h"

#include "pos/fb_status.h"
#include "pos/ib_database.h"
#include "pos/ib_error.h"
#include "pos/ib_query.h"
#include "pos/latin1_text.h"
#include "dbf/text_functions.h"

namespace veltrix {

TIBTransaction::TIBTransaction() = default;

TIBTransaction::~TIBTransaction() {
  // Ends with the default action, so a transaction still alive at destruction commits unless the
  // default was changed to taRollback. The database is told last, so it no longer lists this
  // object.
  if (InTransaction()) {
    try {
      End(default_action_);
    } catch (const EIBError&) {
      // Nobody is left to report to; the server undoes the work when the
      // attachment closes.
    }
  }
  if (database_) database_->RemoveTransaction(this);
}

void TIBTransaction::SetDefaultDatabase(TIBDatabase* database) {
  // Assigning the same database again is a no-op even while active; only a real change is refused
  // then.
  if (database == database_) return;
  if (InTransaction()) throw EIBError("Cannot change the database of an active transaction");
  if (database_) database_->RemoveTransaction(this);
  database_ = database;
  if (database_) database_->AddTransaction(this);
}

std::string TIBTransaction::BuildTpb() const {
  // Each param is trimmed, upper-cased and stripped of an ISC_TPB_ prefix, then appended as one
  // item after the version byte, in the given order. E.g. {" isc_tpb_read_committed ", "nowait"}
  // gives version3, read_committed, nowait, write, since neither read nor write was named. Blank
  // entries are skipped, and an unknown name raises here, that is at StartTransaction.
  std::string tpb(1, static_cast<char>(isc_tpb_version3));
  bool access_given = false;
  for (const std::string& param : params_) {
    std::string name(qxdbf::Trim(UpperLatin1(param), qxdbf::Blanks::kSpace));
    if (name.rfind("ISC_TPB_", 0) == 0) name.erase(0, 8);
    if (name.empty()) continue;
    char item = 0;
    if (name == "READ_COMMITTED") item = isc_tpb_read_committed;
    else if (name == "CONCURRENCY") item = isc_tpb_concurrency;
    else if (name == "CONSISTENCY") item = isc_tpb_consistency;
    else if (name == "REC_VERSION") item = isc_tpb_rec_version;
    else if (name == "NO_REC_VERSION") item = isc_tpb_no_rec_version;
    else if (name == "NOWAIT") item = isc_tpb_nowait;
    else if (name == "WAIT") item = isc_tpb_wait;
    else if (name == "READ") item = isc_tpb_read;
    else if (name == "WRITE") item = isc_tpb_write;
    else throw EIBError("Unknown transaction parameter: " + param);
    if (item == isc_tpb_read || item == isc_tpb_write) access_given = true;
    tpb += item;
  }
  if (!access_given) tpb += static_cast<char>(isc_tpb_write);
  return tpb;
}

void TIBTransaction::StartTransaction() {
  if (InTransaction()) throw EIBError("Transaction is active");
  if (database_ == nullptr) throw EIBError("Database not assigned");
  if (!database_->Connected()) throw EIBError("Database not open");
  const std::string tpb = BuildTpb();
  ISC_STATUS_ARRAY status;
  // The handle is filled in a local and stored only after CheckStatus, so a failed start leaves
  // InTransaction false.
  FbHandle handle = 0;
  isc_start_transaction(status, &handle, 1, database_->Handle(), static_cast<unsigned short>(tpb.size()),
                        tpb.data());
  CheckStatus(status);
  handle_ = handle;
}

void TIBTransaction::Commit() {
  if (!InTransaction()) throw EIBError("Transaction is not active");
  End(taCommit);
}

void TIBTransaction::Rollback() {
  if (!InTransaction()) throw EIBError("Transaction is not active");
  End(taRollback);
}

void TIBTransaction::CloseQueries() {
  if (database_ == nullptr) return;
  // Queries are matched through EffectiveTransaction, so queries that rely on the database's
  // default transaction are closed too when this object is that transaction.
  for (TIBQuery* query : database_->queries_) {
    if (query->EffectiveTransaction() == this) query->Close();
  }
}

void TIBTransaction::End(TTransactionAction action) {
  // Cursors are closed before the server ends the transaction, which they would not outlive. This
  // happens even when the commit or rollback is then refused.
  CloseQueries();
  ISC_STATUS_ARRAY status;
  if (action == taCommit) {
    isc_commit_transaction(status, &handle_);
  } else {
    isc_rollback_transaction(status, &handle_);
  }
  // A refusal throws here before handle_ is cleared, so the transaction stays active and can be
  // ended again.
  CheckStatus(status);
  handle_ = 0;
}

}  // namespace veltrix
