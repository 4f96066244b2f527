// TForm1: the bridge core. It owns the run state, the six legacy tables and
// the point-of-sale connection, and talks to the screen only through
// MonitorUi, so that the front end (or a test) drives it event by event.
//
// The routines are methods of this one class, as the transfers share its
// state; their bodies live in one file per transfer (form1_*.cc, named after
// the work they do).
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "pos/client_data_set.h"
#include "pos/data_set_provider.h"
#include "pos/ib_database.h"
#include "pos/ib_query.h"
#include "pos/ib_transaction.h"
#include "bridge/legacy_indexes.h"
#include "bridge/legacy_tables.h"
#include "bridge/monitor_ui.h"
#include "bridge/run_state.h"
#include "bridge/transfer_journal.h"

namespace veltrix {

// A product record owed a write-down, as the walk found it.
struct DueRecord {
  int recno = 0;
  std::string codigo;
};

// Mouse messages of the tray icon's callback.
inline constexpr int kTrayLeftButtonDown = 513;
inline constexpr int kTrayRightButtonDown = 516;

class TForm1 {
 public:
  // `args` are the command-line arguments after the program name: data
  // directory, point-of-sale database, mode word.
  TForm1(MonitorUi& ui, std::vector<std::string> args);

  // --- window (form1.cc) ---------------------------------------------------
  // Start-up: run state, paths, the NFCE/EMIT directory, the marker stamp.
  void FormCreate();
  // "Fechar": refused while sales or write-downs are pending.
  void Button1Click();
  // "Atualizar": the same guard, then a catalogue export with the cycle
  // paused. The cycle resumes even when the export fails; the error is then
  // raised to the caller.
  void ButtonAtuClick();
  // The tray icon's callback: a left press shows the window, a right press
  // hides it.
  void TrayIconMessage(int mouse_message);
  // A click on the window or on the log hides the window.
  void FormClick();

  // --- the two timers (form1_cycle.cc) ---------------------------------------
  // Timer 1, once, two seconds after start: the start sequence. It starts
  // the cycle also when its steps cannot run yet (the data directory is
  // unreadable, the catalogue file missing, the database does not answer):
  // they are then owed, and every tick tries them again until they have run.
  void Timer1Timer();
  // Timer 2, every 25 seconds: one tick of the transfer cycle; while the
  // start sequence's steps are owed, the tick tries them and does nothing
  // else.
  void Timer2Timer();
  // The start sequence's steps are owed (see Timer1Timer).
  bool StartPending() const { return start_pending_; }
  // Opens one of the six tables, trying ten times two seconds apart with
  // events served meanwhile; true when open (also when it was open already).
  bool abreTabela(qxdbf::TQxDBFNTX& table);
  // Puts the saved copy of the point-of-sale database in place of the
  // damaged one (a local database file only).
  void restauraBdQuovo();
  // The stamp of the change marker.
  double dataAtualizacaoVeltrix() const;
  // The pause between the attempts of abreTabela (2 seconds; tests shorten
  // it).
  void SetOpenRetryPause(double seconds) { open_retry_pause_ = seconds; }

  // --- catalogue export (form1_catalogue.cc) ---------------------------------
  void converteDados();

  // --- sellers and users (form1_sellers.cc) ----------------------------------
  void buscaVendedores();
  void buscaUsuarios();

  // --- Z-reductions and NFC-e (form1_reductions.cc, form1_nfce.cc) ----------
  void buscaReducoes();
  void buscaNFCE();
  void marcaNFCEImportadas();

  // --- sales import and stock write-down (form1_sales.cc, form1_stock.cc) ---
  // Finishes the sales transfer the journal holds, if any (form1_recovery.cc);
  // true when none is left, so that a new batch may be fetched.
  bool recuperaTransferencia();
  bool existeVendaNovaNoBdDoQuovo();
  // The transfer step of a tick, run when the probe found pending sales:
  // one batch of at most ten. True when the batch was copied and its sales
  // marked exported (nothing of it pending).
  bool transfereVendas();
  // The tick's sales transfer: a batch, and while each batch was full (ten
  // sales) and moved, the next one, with the tables released in between,
  // until fewer than ten were pending or the tick's time budget is spent.
  void TransferPendingSales();
  // How long a tick goes on starting new batches (5 seconds; tests change
  // it). A batch started is always finished.
  void SetTickBudget(double seconds) { tick_budget_ = seconds; }
  // Called after each batch of a tick that moved its sales, before the next
  // one is fetched; the tables are released then.
  std::function<void()> AfterSalesBatch;
  int copiaVendasParaVeltrix(int ultimo_pedido);
  std::string VeNomeProduto(int cod);
  void marcaPedidosImportados();
  int posicaoPendente(const std::string& codigo) const;
  void acumulaPendente(const std::string& codigo, Money quantidade);
  void baixaEstoqueVeltrix();

  // --- the legacy programs' indexes (form1_indexes.cc) -------------------------
  // The index configuration file ("--config PATH"); by default veltrix.ini
  // in the data directory. Set before FormCreate.
  void SetIndexConfigPath(const std::string& path) { index_config_path_ = path; }

  // --- settings ---------------------------------------------------------------
  const std::string& DirVeltrix() const { return dir_veltrix_; }
  // Command-line argument n (1 to 3), empty when absent.
  std::string Argument(int n) const;
  std::string MarkerPath() const;

  // --- owned objects ------------------------------------------------------------
  RunState& State() { return state_; }
  LegacyTables& Tables() { return tables_; }
  TIBDatabase& Database() { return database_; }
  TIBTransaction& Transaction() { return transaction_; }
  TIBQuery& IBQueryQuovo() { return query_; }
  TClientDataSet& ClientDataSetPedidos() { return pedidos_; }
  TClientDataSet& ClientDataSetItens() { return itens_; }
  TClientDataSet& ClientDataSetPagto() { return pagto_; }
  MonitorUi& Ui() { return ui_; }

 private:
  // Connects when not connected.
  void Connect();
  // What needs the data directory before any table is touched: the
  // NFCE/EMIT folder, the journal of the last run and the marker stamp.
  // Done once, at start or at the first tick that finds the directory
  // readable (a share mounted late).
  void PrepareDataDirectory();
  // The start sequence from the data directory's check on: raises what keeps
  // it from running (an unreadable directory, a connection error); false,
  // with the line logged, when the catalogue file is missing.
  bool RunStartSteps();
  // RunStartSteps with its failure logged; the steps stay owed until it
  // succeeds.
  void TryStartSteps();
  // Tick steps: the marker differs from the last stamp (an unreadable
  // marker counts as unchanged); the re-export with its failure counting.
  bool MarkerChanged();
  void ReExportCatalogue();
  // Export steps: the walk over the open product table; one product.
  void ExportCatalogue(LegacyTable& table);
  void ExportProduct(LegacyTable& table, bool sem_estoque);
  // Sales marking: one statement in a transaction of its own, raising on
  // failure.
  void MarkSalesExported(const std::string& lista);
  // The probe's select, without the sales rejected in this run.
  std::string PendingSalesSelect() const;
  // The copy's steps (form1_sales.cc): the pending sales' numbers as the
  // "-n-m-" list the statements match; their items and the product names
  // fetched, the connection closed; the batch planned from order number
  // `ultimo_pedido` + 1 on, with the rejected sales logged.
  std::string PendingSalesList();
  void FetchBatchRows();
  TransferBatch PlanBatch(int ultimo_pedido, int registros_antes, std::string& ultima_nota);
  // Sales plan (form1_sales_plan.cc): the records of the current pending
  // sale under order number `pedido`; false, with the reason in `motivo`,
  // when it cannot be copied (false with no reason: it has no items).
  bool PlanSale(int pedido, PlannedSale& sale, std::string& motivo);
  // The legacy record of the item at the current row of the items, appended
  // to the sale's records with its quantity for the stock write-down;
  // answers the item's total. Raises the reason an item cannot be copied.
  Money AppendSaleLine(PlannedSale& sale, const PlannedRecord& common, const std::string& crc);
  // The sale's closing record, carrying `desconto`.
  static void AppendDiscountLine(PlannedSale& sale, const PlannedRecord& common, const std::string& crc,
                                 Money desconto);
  // Encodes each record into a new record buffer and cancels it: raises
  // what the append would raise, writes nothing.
  void TryRecords(const PlannedSale& sale);
  void SetRecordFields(LegacyTable& table, const PlannedRecord& record);
  // Logs "Erro(<routine>): <key>: <motivo>" the first time in the run.
  void RejectRow(const std::string& routine, const std::string& key, const std::string& motivo);
  // Journal (form1_recovery.cc): the batch planned, PEDIDO set, and each
  // stage on disk before the next starts; the records of the batch not in
  // the sales table yet appended; the quantities queued and the batch
  // recorded as copied.
  void BeginBatch(TransferBatch lote);
  void AppendMissingRecords(LegacyTable& vendas, const TransferBatch& lote);
  void FinishCopy();
  bool ResumeCopy();
  void PersistState();
  void LoadState();
  // Stock write-down (form1_stock.cc): the walk over the open product table
  // that finds the records owed a write-down (unlocked: each is read again
  // under its lock), putting every pending code met into `vistos`.
  std::vector<DueRecord> DueRecords(LegacyTable& produto, std::set<std::string>& vistos);
  // Writes down `due` in one go: every record locked and read afresh, the
  // write-downs saved as in progress, the records written and flushed, and
  // the write-downs saved as done, the locks held until then. When
  // `save_done` is false that save is left to the caller's next one, and
  // the locks to the caller. A record that is locked or whose stock cannot
  // be read is logged and its code put in `retidos`; one deleted or given
  // another code meanwhile is left alone.
  void WriteDownRecords(LegacyTable& produto, const std::vector<DueRecord>& due, std::set<std::string>& retidos,
                        bool save_done);
  // The locking and reading of WriteDownRecords: the write-downs to make,
  // with every record of them locked.
  std::vector<WriteDownIntent> LockAndPlanWriteDowns(LegacyTable& produto, const std::vector<DueRecord>& due,
                                                     std::set<std::string>& retidos);
  // The writing: each intent's stock into its locked record (locked again
  // right after the write, which lets the lock go), then the table flushed. On failure the intents of the
  // records not tried leave the journal before their locks are let go.
  void WriteRecords(LegacyTable& produto);
  // The write-downs a killed or failed run was making, settled from the
  // records.
  void SettleWriteDownInProgress(LegacyTable& produto);
  // Entries every live record of their code has received leave the list.
  void DropFinishedEntries(const std::set<std::string>& vistos, const std::set<std::string>& retidos);
  // Sets the statement's text and executes it once.
  void RunStatement(const std::string& sql);
  // Indexes (form1_indexes.cc): the configuration read and installed on the
  // tables the bridge writes, with the repair list of the last run loaded;
  // the indexes a killed run may have left unsound checked and rebuilt
  // (tried again every tick until done).
  void ConfigureIndexes();
  void RepairIndexes();
  // The tables whose writes keep indexes, and the name a table has in the
  // repair list.
  std::vector<LegacyTable*> IndexedTables();
  static std::string RepairName(const LegacyTable& table);

  MonitorUi& ui_;
  std::vector<std::string> args_;
  std::string dir_veltrix_;
  RunState state_;
  TransferJournal journal_;
  LegacyTables tables_;
  TIBDatabase database_;
  TIBTransaction transaction_;
  TIBQuery query_;
  TDataSetProvider provider_;
  TClientDataSet pedidos_;
  TClientDataSet itens_;
  TClientDataSet pagto_;
  double open_retry_pause_ = 2.0;
  double tick_budget_ = 5.0;
  bool start_pending_ = false;
  bool data_directory_ready_ = false;
  // Why the journal could not be read; while set, no sale moves.
  std::string diario_ilegivel_;
  std::string index_config_path_;
  IndexRepairList index_repairs_;
  // The tables the last run left listed, not yet checked in this run.
  std::set<std::string> indexes_to_check_;
};

// The message both buttons show while sales or write-downs are pending.
inline constexpr const char* kPendingSalesMessage =
    "Existem vendas importadas pendentes de gravação, aguarde";

}  // namespace veltrix
