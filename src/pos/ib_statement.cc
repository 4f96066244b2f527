/*
 * Wraps one dynamic-SQL statement handle of the client library. Prepare allocates or reuses the
 * handle, has the server compile the text, classifies it, and describes its output columns and
 * input markers into two XSQLDA blocks. DescribeOutput points each column at a buffer and
 * indicator owned by the object, so fetched values land there and ReadRow turns them into TIBValue
 * rows. Execute binds the given values into fresh input buffers and runs the statement: a select
 * leaves a cursor that Fetch walks until the server reports the end, and a procedure with output
 * columns returns its one row at once. CloseCursor, Unprepare and Forget undo this state step by
 * step.
 */
#include "pos/ib_statement.h"

#include "pos/fb_status.h"
#include "pos/ib_error.h"
#include "pos/sqlvar_codec.h"

namespace veltrix {

namespace {

// The statement type the server reports for a prepared statement.
int QueryStatementType(isc_stmt_handle* handle) {
  // Asks for one info item. The reply is the item code, a two-byte little-endian length, then a
  // value of that length, which isc_vax_integer decodes. A reply that does not start with the item
  // code answers 0, which Prepare treats as kOther.
  ISC_STATUS_ARRAY status;
  const char items[] = {isc_info_sql_stmt_type};
  char buffer[16] = {};
  isc_dsql_sql_info(status, handle, sizeof(items), items, sizeof(buffer), buffer);
  CheckStatus(status);
  if (buffer[0] != isc_info_sql_stmt_type) return 0;
  const auto len = static_cast<short>(isc_vax_integer(buffer + 1, 2));
  return static_cast<int>(isc_vax_integer(buffer + 3, len));
}

}  // namespace

void IBStatement::Sqlda::Resize(int n) {
  // Always at least one descriptor, so get() has a valid header. The byte size is rounded up to
  // whole max_align_t elements, which keeps the cast in get() aligned; e.g. 100 bytes with a
  // 16-byte max_align_t take 7 elements. assign zeroes the block, so any descriptors held before
  // are lost and must be described again.
  const size_t bytes = XSQLDA_LENGTH(n < 1 ? 1 : n);
  memory_.assign((bytes + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t), std::max_align_t{});
  get()->version = SQLDA_VERSION1;
  get()->sqln = static_cast<ISC_SHORT>(n < 1 ? 1 : n);
}

IBStatement::IBStatement() {
  // Both blocks exist from the start, so get() never reads an empty vector.
  out_.Resize(1);
  in_.Resize(1);
}

IBStatement::~IBStatement() = default;

int IBStatement::InputCount() const { return static_cast<int>(declared_in_.size()); }

void IBStatement::Prepare(isc_db_handle* db, isc_tr_handle* tr, const std::string& text, unsigned short dialect) {
  ISC_STATUS_ARRAY status;
  // The old cursor is closed and prepared_ cleared before the server is asked, so a failing
  // prepare leaves the object unprepared with no stale column or marker lists.
  CloseCursor();
  prepared_ = false;
  column_names_.clear();
  declared_in_.clear();
  if (handle_ == 0) {
    isc_dsql_allocate_statement(status, db, &handle_);
    CheckStatus(status);
  }
  dialect_ = dialect;
  out_.Resize(1);
  // out_ has one slot here, but the server still reports the real column count in sqld.
  // DescribeOutput uses that count to grow the block and describe again.
  isc_dsql_prepare(status, tr, &handle_, 0, text.c_str(), dialect_, out_.get());
  CheckStatus(status);
  switch (QueryStatementType(&handle_)) {
    case isc_info_sql_stmt_select: case isc_info_sql_stmt_select_for_upd: type_ = StatementType::kSelect; break;
    case isc_info_sql_stmt_exec_procedure: type_ = StatementType::kProcedure; break;
    default: type_ = StatementType::kOther; break;
  }
  DescribeOutput();
  DescribeInput();
  prepared_ = true;
}

void IBStatement::DescribeOutput() {
  ISC_STATUS_ARRAY status;
  const int n = out_.get()->sqld;
  // When every column fit into the current slots, the prepare already described them and no second
  // round trip is needed.
  if (n > out_.get()->sqln) {
    out_.Resize(n);
    isc_dsql_describe(status, &handle_, dialect_, out_.get());
    CheckStatus(status);
  }
  out_buffers_.assign(static_cast<size_t>(n), {});
  out_indicators_.assign(static_cast<size_t>(n), 0);
  for (int i = 0; i < n; ++i) {
    XSQLVAR& var = out_.get()->sqlvar[i];
    auto& buffer = out_buffers_[static_cast<size_t>(i)];
    buffer.assign(OutputBufferSize(var), 0);
    var.sqldata = buffer.data();
    // Every column gets a NULL indicator, declared nullable or not.
    var.sqltype = static_cast<short>(var.sqltype | 1);
    // The indicator is where the library marks a NULL column. Buffers and indicators are sized
    // once here and reused by every fetch of this prepared text.
    var.sqlind = &out_indicators_[static_cast<size_t>(i)];
    const bool has_alias = var.aliasname_length > 0;
    // The alias is preferred, so a column named with AS is found under that name. The length
    // fields bound each name.
    column_names_.emplace_back(has_alias ? var.aliasname : var.sqlname,
                               static_cast<size_t>(has_alias ? var.aliasname_length : var.sqlname_length));
  }
}

void IBStatement::DescribeInput() {
  ISC_STATUS_ARRAY status;
  // The first describe with one slot learns the marker count; a second describe fills all markers
  // when there are more than one.
  in_.Resize(1);
  isc_dsql_describe_bind(status, &handle_, dialect_, in_.get());
  CheckStatus(status);
  const int n = in_.get()->sqld;
  if (n > in_.get()->sqln) {
    in_.Resize(n);
    isc_dsql_describe_bind(status, &handle_, dialect_, in_.get());
    CheckStatus(status);
  }
  // A copy of the declared descriptors is kept because in_ is refilled by each Execute. BindSqlVar
  // receives both the live descriptor and the declared one.
  declared_in_.assign(in_.get()->sqlvar, in_.get()->sqlvar + n);
}

bool IBStatement::Execute(isc_db_handle* db, isc_tr_handle* tr, const std::vector<const TIBValue*>& inputs,
                          std::vector<TIBValue>& row) {
  if (!prepared_) throw EIBError("Statement not prepared");
  if (inputs.size() != declared_in_.size())
    throw EIBError("Statement expects " + std::to_string(declared_in_.size()) + " parameters, " +
                   std::to_string(inputs.size()) + " given");
  CloseCursor();
  const size_t n = inputs.size();
  // Buffers are rebuilt for each run, so the input descriptors point at storage that lives until
  // the next Execute.
  in_buffers_.assign(n, {});
  in_indicators_.assign(n, 0);
  XSQLDA* in = in_.get();
  in->sqld = static_cast<ISC_SHORT>(n);
  for (size_t i = 0; i < n; ++i) {
    BindSqlVar(in->sqlvar[i], declared_in_[i], *inputs[i], in_buffers_[i], in_indicators_[i], db, tr);
  }
  ISC_STATUS_ARRAY status;
  // Only a procedure-type statement with output columns hands back its row with the execute call.
  // A select gets its rows through Fetch, and other statements return none.
  const bool returns_row = type_ == StatementType::kProcedure && out_.get()->sqld > 0;
  if (returns_row) {
    // A statement without markers runs with no input descriptor.
    isc_dsql_execute2(status, tr, &handle_, dialect_, n > 0 ? in : nullptr, out_.get());
  } else {
    isc_dsql_execute(status, tr, &handle_, dialect_, n > 0 ? in : nullptr);
  }
  CheckStatus(status);
  if (type_ == StatementType::kSelect) cursor_open_ = true;
  if (returns_row) ReadRow(db, tr, row);
  return returns_row;
}

bool IBStatement::Fetch(isc_db_handle* db, isc_tr_handle* tr, std::vector<TIBValue>& row) {
  if (!cursor_open_) return false;
  ISC_STATUS_ARRAY status;
  const ISC_STATUS rc = isc_dsql_fetch(status, &handle_, dialect_, out_.get());
  // 100 is the library's end-of-cursor code. It is tested before CheckStatus, so running out of
  // rows is not an error.
  if (rc == 100) {
    CloseCursor();
    return false;
  }
  CheckStatus(status);
  ReadRow(db, tr, row);
  return true;
}

void IBStatement::ReadRow(isc_db_handle* db, isc_tr_handle* tr, std::vector<TIBValue>& row) {
  const int n = out_.get()->sqld;
  row.clear();
  row.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) row.push_back(ReadSqlVar(out_.get()->sqlvar[i], db, tr));
}

void IBStatement::CloseCursor() {
  if (!cursor_open_) return;
  // The flag is cleared before the call, so a refused close is not tried again on a later call.
  cursor_open_ = false;
  ISC_STATUS_ARRAY status;
  isc_dsql_free_statement(status, &handle_, DSQL_close);
}

void IBStatement::Unprepare() {
  if (handle_ != 0) {
    ISC_STATUS_ARRAY status;
    isc_dsql_free_statement(status, &handle_, DSQL_drop);
  }
  Forget();
}

void IBStatement::Forget() {
  // The handle value is dropped without being freed, so the next Prepare allocates a new one on
  // the attachment it is given.
  handle_ = 0;
  prepared_ = false;
  cursor_open_ = false;
  column_names_.clear();
  declared_in_.clear();
}

}  // namespace veltrix
