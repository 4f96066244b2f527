// The transfer journal in use: the run state written to disk before each
// step that changes a table or the database, and the recovery that, at
// start and before every tick, finishes the sales transfer a killed or
// failed run left half done.
//
// A batch found in the journal is taken on from its stage:
// - reserved: no record was appended yet (appends wait for the next stage),
//   and PEDIDO may hold the batch's numbers or not. The batch is dropped:
//   its sales are still unmarked and come again with fresh numbers. PEDIDO
//   is left as it is, so a number is at worst skipped, never reused.
// - numbered: the records already in the sales table are found by their
//   order numbers (reserved for the batch in PEDIDO, so no other program's
//   record carries them) and their contents, and only the missing ones are
//   appended; records other programs appended meanwhile stay untouched.
// - copied: the sales are marked exported (which may be done twice without
//   harm), and the batch leaves the journal.
#include <exception>
#include <map>
#include <string>
#include <vector>

#include "bridge/form1.h"
#include "bridge/ignoring_errors.h"
#include "bridge/kill_point.h"
#include "bridge/transfer_journal.h"
#include "dbf/text_functions.h"

namespace veltrix {

namespace {

// The fields that tell a record of the batch from any other one.
constexpr const char* kIdentifyingFields[] = {"NOTA", "CODIGO", "ENTREGA", "CRC", "VENDEDOR"};

std::string WithoutTrailingBlanks(std::string_view text) {
  return std::string(qxdbf::TrimRight(text, qxdbf::Blanks::kSpace));
}

std::string TextOf(const PlannedRecord& record, const std::string& name) {
  for (const auto& [field, value] : record)
    if (field == name && value.kind == FieldValue::Kind::kText) return value.text;
  return "";
}

bool IsRecordOf(LegacyTable& vendas, const PlannedRecord& record) {
  for (const char* name : kIdentifyingFields)
    if (WithoutTrailingBlanks(vendas.FieldByName(name).AsString()) != WithoutTrailingBlanks(TextOf(record, name)))
      return false;
  return true;
}

}  // namespace

void TForm1::PersistState() { journal_.Save(state_); }

void TForm1::LoadState() {
  try {
    LoadJournal(JournalPath(dir_veltrix_), state_);
  } catch (const std::exception& e) {
    // Without knowing what the last run did, no sale may move: it could be
    // copied or written down a second time.
    diario_ilegivel_ = e.what();
    ui_.AppendLog("Erro(recuperaTransferencia): " + diario_ilegivel_);
  }
}

bool TForm1::recuperaTransferencia() {
  if (!diario_ilegivel_.empty()) {
    ui_.AppendLog("Erro(recuperaTransferencia): " + diario_ilegivel_);
    return false;
  }
  if (!state_.lote) return true;
  try {
    if (state_.lote->stage == TransferBatch::Stage::kReserved) {
      ui_.AppendLog("Recuperação: lote dos pedidos " + std::to_string(state_.lote->pedido_antes + 1) + " a " +
                    std::to_string(state_.lote->pedido_depois) + " desfeito antes da cópia");
      state_.lote.reset();
      PersistState();
      return true;
    }
    if (state_.lote->stage == TransferBatch::Stage::kNumbered && !ResumeCopy()) return false;
    state_.listaNotas = state_.lote->ListaNotas();
    MarkSalesExported(state_.listaNotas);
    KillPoint("marcado");
    state_.lote.reset();
    PersistState();
    database_.Close();
    return true;
  } catch (const std::exception& e) {
    ui_.AppendLog(std::string("Erro(recuperaTransferencia): ") + e.what());
    IgnoringErrors([&] { database_.Close(); });
    return false;
  }
}

bool TForm1::ResumeCopy() {
  LegacyTable& numeracao = tables_.TableNumeracao;
  LegacyTable& vendas = tables_.QxTableVendas;
  // The same exclusion as a transfer: the numbering table held, the sales
  // table exclusively open.
  if (!abreTabela(numeracao)) {
    ui_.AppendLog("Erro: arquivo de numeração não pode ser aberto");
    return false;
  }
  bool done = false;
  state_.gravandoVendas = true;
  try {
    if (!numeracao.FLock()) {
      ui_.AppendLog("Erro: arquivo de numeração não pode ser bloqueado");
    } else if (!abreTabela(vendas)) {
      ui_.AppendLog("(copiaVendasParaVeltrix): não conseguiu abrir a tabela de vendas do Veltrix");
    } else {
      AppendMissingRecords(vendas, *state_.lote);
      FinishCopy();
      vendas.Close();
      done = true;
    }
  } catch (...) {
    state_.gravandoVendas = false;
    IgnoringErrors([&] {
      if (vendas.Active()) vendas.Cancel();
      vendas.Close();
      numeracao.UnLock();
      numeracao.Close();
    });
    throw;
  }
  numeracao.UnLock();
  numeracao.Close();
  state_.gravandoVendas = false;
  return done;
}

void TForm1::AppendMissingRecords(LegacyTable& vendas, const TransferBatch& lote) {
  // How many records of each sale, counted from its first, are in the
  // table already.
  std::vector<size_t> present(lote.sales.size(), 0);
  std::map<std::string, size_t> by_nota;
  for (size_t i = 0; i < lote.sales.size(); ++i) by_nota[TextOf(lote.sales[i].records.front(), "NOTA")] = i;
  const int count = vendas.RecordCount();
  if (count != lote.registros_antes && count > 0) {
    // A table that shrank meanwhile (packed by another program) is searched
    // from its first record.
    vendas.SetRecNo(count > lote.registros_antes ? lote.registros_antes + 1 : 1);
    for (; !vendas.Eof(); vendas.Next()) {
      const auto it = by_nota.find(WithoutTrailingBlanks(vendas.FieldByName("NOTA").AsString()));
      if (it == by_nota.end()) continue;
      const PlannedSale& sale = lote.sales[it->second];
      size_t& n = present[it->second];
      if (n < sale.records.size() && IsRecordOf(vendas, sale.records[n])) ++n;
    }
  }
  for (size_t i = 0; i < lote.sales.size(); ++i) {
    const PlannedSale& sale = lote.sales[i];
    for (size_t r = present[i]; r < sale.records.size(); ++r) {
      vendas.Append();
      SetRecordFields(vendas, sale.records[r]);
      vendas.Post();
      KillPoint("registro");
    }
  }
  vendas.SyncToDisk();
}

void TForm1::FinishCopy() {
  // The quantities enter the write-down list in the same journal write
  // that records the copy as done: neither can be lost or doubled.
  for (const PlannedSale& sale : state_.lote->sales)
    for (const auto& [codigo, quant] : sale.baixas) acumulaPendente(codigo, quant);
  state_.lote->stage = TransferBatch::Stage::kCopied;
  PersistState();
  KillPoint("copiado");
}

}  // namespace veltrix
