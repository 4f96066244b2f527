// The sales import: pending point-of-sale sales copied into the legacy sales
// table under fresh legacy order numbers, their quantities queued for the
// stock write-down, and the sales marked as exported.
#include <cctype>
#include <chrono>
#include <exception>
#include <string>
#include <vector>

#include "bridge/convert_error.h"
#include "bridge/digit_layouts.h"
#include "bridge/form1.h"
#include "bridge/ignoring_errors.h"
#include "bridge/funcoes.h"
#include "pos/sql_literal.h"
#include "bridge/kill_point.h"

namespace veltrix {

namespace {

// Only sales with at least one item are fetched: an item-less sale is never
// copied nor marked, and ten of them at the head of the queue would keep
// every later sale out for good.
constexpr const char* kPendingSalesSelect =
    "select nota, data, total, vendedor, desconto, ok, crc from venda where exportado = 0 "
    "and exists (select 1 from item_venda i where i.nota = venda.nota)";
constexpr int kSalesPerBatch = 10;
constexpr const char* kPendingSalesOrder = " order by nota rows 10";
constexpr size_t kMaxExcluded = 1000;
constexpr const char* kProductNamesSelect = "select cod, nome from produto";
// The batch's numbers, each enclosed in hyphens: "-12-" must not match in
// "-112-" or "-120-", as a bare "12" would.
constexpr const char* kWholeNumberMatch = " containing('-' || cast(nota as varchar(6)) || '-')";

constexpr const char* kFirstOrderNumber = "000001";
constexpr int kOrderDigits = 6;

bool IsImportSwitchedOff(const std::string& mode) {
  return mode == "nao_importa_venda" || mode == "NAO_IMPORTA_VENDA";
}

// The order number kept in PEDIDO: leading blanks are allowed, as the
// legacy programs' own conversion allows them; anything else but digits
// (six blanks, a letter) is refused.
int OrderNumber(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  const std::string digits = text.substr(i);
  bool valid = !digits.empty() && digits.size() <= 9;
  for (char c : digits) valid = valid && std::isdigit(static_cast<unsigned char>(c));
  if (!valid) throw EConvertError("'" + text + "' is not a valid integer value");
  return std::stoi(digits);
}

}  // namespace

bool TForm1::existeVendaNovaNoBdDoQuovo() {
  int estagio = 1;
  try {
    if (database_.Connected()) database_.Close();
    if (IsImportSwitchedOff(Argument(3))) return false;
    estagio = 2;
    Connect();
    estagio = 3;
    pedidos_.Close();
    pedidos_.SetCommandText(PendingSalesSelect());
    estagio = 4;
    pedidos_.Open();
    query_.FetchAll();
    estagio = 5;
    if (pedidos_.IsEmpty()) {
      estagio = 6;
      pedidos_.Close();
      database_.Close();
      return false;
    }
    return true;
  } catch (const std::exception& e) {
    ui_.AppendLog("Erro(existeVendaNovaNoBdDoQuovo): " + std::to_string(estagio) + "  " + e.what());
    IgnoringErrors([&] { database_.Close(); });
    return false;
  }
}

void TForm1::TransferPendingSales() {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(tick_budget_);
  while (existeVendaNovaNoBdDoQuovo()) {
    const bool full = pedidos_.RecordCount() >= kSalesPerBatch;
    if (!transfereVendas() || !full || std::chrono::steady_clock::now() >= deadline) return;
    if (AfterSalesBatch) AfterSalesBatch();
  }
}

bool TForm1::transfereVendas() {
  qxdbf::TQxDBFNTX& numeracao = tables_.TableNumeracao;
  state_.erroCopia = false;
  try {
    if (numeracao.FileLocked()) {
      ui_.AppendLog("Erro: arquivo de numeração bloqueado");
      database_.Close();
      return false;
    }
    if (!abreTabela(numeracao)) {
      ui_.AppendLog("Erro: arquivo de numeração não pode ser aberto");
      database_.Close();
      return false;
    }
    if (!numeracao.FLock()) {
      numeracao.Close();
      ui_.AppendLog("Erro: arquivo de numeração não pode ser bloqueado");
      database_.Close();
      return false;
    }
    std::string pedido = numeracao.FieldByName("PEDIDO").AsString().substr(0, kOrderDigits);
    state_.gravandoVendas = true;
    // A numbering table without a record has given out no number yet.
    if (pedido.empty()) pedido = kFirstOrderNumber;
    const int a = OrderNumber(pedido);
    const int b = copiaVendasParaVeltrix(a);
    // PEDIDO was set by the copy before its first record was appended.
    bool moved = false;
    if (a < b && !state_.erroCopia) {
      ui_.SetCaption("Vendas transferidas para o Veltrix");
      marcaPedidosImportados();
      database_.Close();
      state_.gravandoVendas = false;
      moved = !state_.lote.has_value();
    }
    numeracao.UnLock();
    numeracao.Close();
    state_.gravandoVendas = false;
    return moved;
  } catch (const std::exception& e) {
    ui_.AppendLog(std::string("Erro: ") + e.what());
    // Each release is tried on its own, so one failing does not keep the
    // others (or the numbering table's lock) held until the next tick.
    IgnoringErrors([&] {
      if (numeracao.Active()) numeracao.Cancel();
      numeracao.UnLock();
    });
    IgnoringErrors([&] { numeracao.Close(); });
    query_.Close();
    IgnoringErrors([&] { database_.Close(); });
    // Nothing is being written any more: the buttons must not stay refused.
    state_.gravandoVendas = false;
    return false;
  }
}

int TForm1::copiaVendasParaVeltrix(int ultimo_pedido) {
  LegacyTable& vendas = tables_.QxTableVendas;
  state_.erroCopia = false;
  int estagio = 1;
  int n = ultimo_pedido;
  if (!abreTabela(vendas)) {
    ui_.AppendLog("(copiaVendasParaVeltrix): não conseguiu abrir a tabela de vendas do Veltrix");
    return ultimo_pedido;
  }
  try {
    state_.listaNotas = PendingSalesList();
    estagio = 2;
    FetchBatchRows();
    // Every record of the batch is fixed, and tried, before anything is
    // written; a sale that cannot be copied keeps no number.
    estagio = 3;
    std::string ultima_nota;
    TransferBatch lote = PlanBatch(ultimo_pedido, vendas.RecordCount(), ultima_nota);
    n = lote.pedido_depois;
    state_.listaNotas = lote.ListaNotas();

    if (!lote.sales.empty()) {
      estagio = 5;
      BeginBatch(std::move(lote));
      estagio = 7;
      AppendMissingRecords(vendas, *state_.lote);
      FinishCopy();
      estagio = 8;
      baixaEstoqueVeltrix();
      ui_.AppendLog(zeroEsquerda(static_cast<int>(state_.lote->sales.size()), 2) +
                    " Venda(s) Transferida(s) até o cupom nº " + ultima_nota + " ( Buffer: " +
                    std::to_string(state_.listaBaixa.size()) + ")");
    }
  } catch (const std::exception& e) {
    // What was done stays in the journal; the recovery of the next tick
    // takes the batch on from there.
    state_.erroCopia = true;
    ui_.AppendLog(std::string("Erro(copiaVendas): ") + e.what() + " :" + std::to_string(estagio));
  }
  try {
    vendas.Close();
  } catch (const std::exception& e) {
    ui_.AppendLog(std::string("Erro(copiaVendas): ") + e.what());
  }
  query_.Close();
  return n;
}

std::string TForm1::PendingSalesList() {
  std::string lista = "-";
  for (pedidos_.First(); !pedidos_.Eof(); pedidos_.Next()) lista += pedidos_.FieldByName("nota").AsString() + "-";
  return lista;
}

void TForm1::FetchBatchRows() {
  itens_.Close();
  itens_.SetCommandText("select nota, cod, quant, p_compra, p_venda, unid, total, aliquota from item_venda where " +
                        SqlLiteral(state_.listaNotas) + kWholeNumberMatch + " order by nota");
  itens_.Open();
  query_.FetchAll();
  pagto_.Close();
  pagto_.SetCommandText(kProductNamesSelect);
  pagto_.Open();
  query_.FetchAll();
  query_.Close();
  database_.Close();
}

TransferBatch TForm1::PlanBatch(int ultimo_pedido, int registros_antes, std::string& ultima_nota) {
  TransferBatch lote;
  lote.pedido_antes = ultimo_pedido;
  lote.registros_antes = registros_antes;
  int n = ultimo_pedido;
  for (pedidos_.First(); !pedidos_.Eof(); pedidos_.Next()) {
    PlannedSale sale;
    std::string motivo;
    if (PlanSale(n + 1, sale, motivo)) {
      n += 1;
      ultima_nota = pedidos_.FieldByName("nota").AsString();
      lote.sales.push_back(std::move(sale));
    } else if (!motivo.empty()) {
      state_.vendasRejeitadas.insert(pedidos_.FieldByName("nota").AsInteger());
      RejectRow("copiaVendasParaVeltrix", "venda " + pedidos_.FieldByName("nota").AsString(), motivo);
    }
  }
  lote.pedido_depois = n;
  return lote;
}

void TForm1::BeginBatch(TransferBatch lote) {
  // The plan is on disk before PEDIDO changes, and PEDIDO holds the batch's
  // last number before the first record is appended: after a kill no
  // other program can have taken a number the records carry.
  state_.lote = std::move(lote);
  try {
    PersistState();
  } catch (...) {
    state_.lote.reset();
    throw;
  }
  KillPoint("reservado");
  LegacyTable& numeracao = tables_.TableNumeracao;
  // On a table without records the edit starts the first record. A write
  // that fails leaves the batch reserved, and the recovery drops it.
  numeracao.Edit();
  try {
    numeracao.FieldByName("PEDIDO").SetAsString(zeroEsquerda(state_.lote->pedido_depois, kOrderDigits));
    numeracao.Post();
  } catch (...) {
    numeracao.Cancel();
    throw;
  }
  numeracao.SyncToDisk();
  KillPoint("numeracao");
  state_.lote->stage = TransferBatch::Stage::kNumbered;
  PersistState();
  KillPoint("numerado");
}


std::string TForm1::VeNomeProduto(int cod) {
  std::string nome;
  if (pagto_.Locate("cod", TIBValue::Integer(cod), loCaseInsensitive)) nome = pagto_.FieldByName("nome").AsString();
  return nome;
}

void TForm1::marcaPedidosImportados() {
  try {
    MarkSalesExported(state_.listaNotas);
    KillPoint("marcado");
    if (state_.lote && state_.lote->stage == TransferBatch::Stage::kCopied) {
      state_.lote.reset();
      PersistState();
    }
  } catch (const std::exception& e) {
    // A batch that is copied stays in the journal until its sales are
    // marked: the recovery before the next tick marks them before any new
    // batch is fetched, or they would be copied and written down twice.
    ui_.AppendLog(std::string("marcaPedidosImportados: ") + e.what());
  }
}

void TForm1::MarkSalesExported(const std::string& lista) {
  Connect();
  if (transaction_.InTransaction()) transaction_.Commit();
  query_.Close();
  transaction_.StartTransaction();
  query_.SetSQL("update venda set exportado = 1 where " + SqlLiteral(lista) + kWholeNumberMatch);
  query_.Open();
  query_.Close();
  transaction_.Commit();
}

std::string TForm1::PendingSalesSelect() const {
  std::string sql = kPendingSalesSelect;
  if (!state_.vendasRejeitadas.empty()) {
    // The lowest numbers are those at the head of the queue; the server
    // takes at most 1500 values in a list.
    std::string lista;
    size_t listed = 0;
    for (auto it = state_.vendasRejeitadas.begin(); it != state_.vendasRejeitadas.end() && listed < kMaxExcluded;
         ++it, ++listed)
      lista += (lista.empty() ? "" : ", ") + std::to_string(*it);
    sql += " and nota not in (" + lista + ")";
  }
  return sql + kPendingSalesOrder;
}

}  // namespace veltrix
