// The stock write-down: the quantities of a batch of copied sales, gathered
// per product code, taken off the legacy product table in one walk.
#include <algorithm>
#include <cstddef>
#include <exception>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "bridge/form1.h"
#include "bridge/ignoring_errors.h"
#include "bridge/kill_point.h"

namespace veltrix {

namespace {

// Codes are kept as the legacy tables store them in CODIGO: six characters.
constexpr size_t kCodeLength = 6;
// The records written down together: their locks are held from their reading
// to their writing, so a large batch goes in groups.
constexpr size_t kRecordsPerWriteDown = 64;

Money AppliedTo(const Item& item, int recno) {
  const auto it = item.aplicado.find(recno);
  return it == item.aplicado.end() ? Money() : it->second;
}

}  // namespace

int TForm1::posicaoPendente(const std::string& codigo) const {
  const std::vector<Item>& lista = state_.listaBaixa;
  for (size_t i = 0; i < lista.size(); ++i)
    if (lista[i].codigo == codigo) return static_cast<int>(i);
  return -1;
}

void TForm1::acumulaPendente(const std::string& codigo, Money quantidade) {
  const int i = posicaoPendente(codigo);
  if (i == -1) {
    state_.listaBaixa.push_back(Item{codigo.substr(0, kCodeLength), quantidade});
    return;
  }
  state_.listaBaixa[static_cast<size_t>(i)].quantidade += quantidade;
}

void TForm1::baixaEstoqueVeltrix() {
  LegacyTable& produto = tables_.QxTableProduto;
  if (state_.listaBaixa.empty() && state_.baixasEmCurso.empty()) return;
  try {
    // Every walk starts at the first record: a table left open by a failed
    // walk is closed first, so no record is skipped.
    produto.Close();
    produto.Open();
    SettleWriteDownInProgress(produto);
    std::set<std::string> vistos;
    std::set<std::string> retidos;
    const std::vector<DueRecord> due = DueRecords(produto, vistos);
    for (size_t first = 0; first < due.size(); first += kRecordsPerWriteDown) {
      const size_t end = std::min(due.size(), first + kRecordsPerWriteDown);
      const std::vector<DueRecord> group(due.begin() + static_cast<std::ptrdiff_t>(first),
                                         due.begin() + static_cast<std::ptrdiff_t>(end));
      // The last group's end is saved with the list's cleanup below.
      WriteDownRecords(produto, group, retidos, end < due.size());
    }
    DropFinishedEntries(vistos, retidos);
    produto.UnlockAllRecords();
    produto.Close();
  } catch (const std::exception& e) {
    ui_.AppendLog(std::string("Erro(baixaEstoqueVeltrix): ") + e.what() + " - 1");
    // The list keeps every entry with what was applied; the next write-down
    // walks the table again from its first record.
    IgnoringErrors([&] {
      if (produto.Active()) produto.Cancel();
      produto.UnlockAllRecords();
      produto.Close();
    });
  }
}

std::vector<DueRecord> TForm1::DueRecords(LegacyTable& produto, std::set<std::string>& vistos) {
  std::vector<DueRecord> due;
  for (produto.First(); !produto.Eof(); produto.Next()) {
    const std::string codigo = produto.FieldByName("CODIGO").AsString();
    const int i = posicaoPendente(codigo);
    if (i == -1) continue;
    vistos.insert(codigo);
    // What an earlier, failed walk took off this record is not taken again.
    const Item& item = state_.listaBaixa[static_cast<size_t>(i)];
    if (item.quantidade != AppliedTo(item, produto.RecNo())) due.push_back(DueRecord{produto.RecNo(), codigo});
  }
  return due;
}

void TForm1::WriteDownRecords(LegacyTable& produto, const std::vector<DueRecord>& due, std::set<std::string>& retidos,
                              bool save_done) {
  // A failure lets every lock of the group go.
  struct Unlock {
    LegacyTable& table;
    bool armed = true;
    ~Unlock() {
      if (armed) table.UnlockAllRecords();
    }
  } unlock{produto};
  std::vector<WriteDownIntent> intents = LockAndPlanWriteDowns(produto, due, retidos);
  if (intents.empty()) return;
  // On disk before any record is written: a restart tells from each record
  // whether its write happened.
  state_.baixasEmCurso = std::move(intents);
  try {
    PersistState();
  } catch (...) {
    // Nothing was written: no restart is to guess about these records.
    state_.baixasEmCurso.clear();
    throw;
  }
  KillPoint("baixa");
  WriteRecords(produto);
  KillPoint("baixa-gravada");
  for (const WriteDownIntent& e : state_.baixasEmCurso)
    state_.listaBaixa[static_cast<size_t>(posicaoPendente(e.codigo))].aplicado[e.recno] = e.aplicado;
  state_.baixasEmCurso.clear();
  // The locks end only once the write-downs are saved as done: until then
  // no other program can change a written stock back to the value it had
  // before, which a restart would take for a write that never happened.
  if (!save_done) {
    unlock.armed = false;
    return;
  }
  PersistState();
}

std::vector<WriteDownIntent> TForm1::LockAndPlanWriteDowns(LegacyTable& produto, const std::vector<DueRecord>& due,
                                                           std::set<std::string>& retidos) {
  std::vector<WriteDownIntent> intents;
  for (const DueRecord& d : due) {
    const auto hold_back = [&](const std::string& reason) {
      retidos.insert(d.codigo);
      ui_.AppendLog("Erro(baixaEstoqueVeltrix): produto " + d.codigo + ", registro " + std::to_string(d.recno) +
                    ": " + reason);
    };
    // As the legacy programs do: lock the record, read its stock afresh,
    // write, unlock. Reading before the lock would lose a sale or a receipt
    // another program writes into the record in between. A record held by
    // another program holds back only its own write-down.
    if (!produto.LockRecord(d.recno)) {
      hold_back("TQxSmartDBF.InternalPost: Can not lock DBF record.");
      continue;
    }
    // The refresh reads the record under the lock also when the cursor
    // stands on it already; a record deleted meanwhile moves the cursor.
    produto.SetRecNo(d.recno);
    produto.Refresh();
    if (produto.RecNo() != d.recno || produto.FieldByName("CODIGO").AsString() != d.codigo) continue;
    // A stock that cannot be read is never written over: the quantity waits.
    if (produto.UnreadableNumber("QUANT")) {
      hold_back("QUANT ilegível ('" + produto.StoredText("QUANT") + "')");
      continue;
    }
    const Item& item = state_.listaBaixa[static_cast<size_t>(posicaoPendente(d.codigo))];
    const Money antes = Money::FromTenThousandths(produto.FieldByName("QUANT").AsCurrency());
    const Money depois = antes - (item.quantidade - AppliedTo(item, d.recno));
    intents.push_back(WriteDownIntent{d.codigo, d.recno, antes, depois, item.quantidade});
  }
  return intents;
}

void TForm1::WriteRecords(LegacyTable& produto) {
  std::vector<WriteDownIntent>& intents = state_.baixasEmCurso;
  size_t tried = 0;
  try {
    for (const WriteDownIntent& e : intents) {
      produto.SetRecNo(e.recno);
      // Only a program that ignores the locks could have deleted it.
      if (produto.RecNo() != e.recno)
        throw std::runtime_error("registro " + std::to_string(e.recno) + " apagado sob o bloqueio");
      ++tried;
      produto.Edit();
      produto.FieldByName("QUANT").SetAsCurrency(e.depois.TenThousandths());
      produto.Post();
      // The post lets the record's lock go; it is taken back at once and
      // held until the write-down is saved as done.
      produto.LockRecord(e.recno);
      KillPoint("baixa-registro");
    }
    produto.SyncToDisk();
  } catch (...) {
    IgnoringErrors([&] { produto.Cancel(); });
    // The records not tried are still locked and hold their stock before:
    // they leave the journal before their locks end, so that no restart
    // takes another program's later change for this write. The ones tried
    // stay, settled from their records.
    if (tried < intents.size()) {
      intents.resize(tried);
      IgnoringErrors([&] { PersistState(); });
    }
    throw;
  }
}

void TForm1::SettleWriteDownInProgress(LegacyTable& produto) {
  if (state_.baixasEmCurso.empty()) return;
  for (const WriteDownIntent& e : state_.baixasEmCurso) {
    const int i = posicaoPendente(e.codigo);
    bool applied = true;
    if (i != -1 && produto.RecordCount() >= e.recno) {
      produto.SetRecNo(e.recno);
      if (produto.RecNo() == e.recno && produto.FieldByName("CODIGO").AsString() == e.codigo &&
          !produto.UnreadableNumber("QUANT")) {
        const Money stock = Money::FromTenThousandths(produto.FieldByName("QUANT").AsCurrency());
        applied = stock != e.antes;
        // Another program changed the stock after the kill: whether the
        // write happened cannot be told; it is not repeated.
        if (stock != e.antes && stock != e.depois)
          ui_.AppendLog("Erro(baixaEstoqueVeltrix): produto " + e.codigo + ", registro " + std::to_string(e.recno) +
                        ": estoque alterado desde a interrupção; baixa considerada feita");
      }
    }
    if (applied && i != -1) state_.listaBaixa[static_cast<size_t>(i)].aplicado[e.recno] = e.aplicado;
  }
  state_.baixasEmCurso.clear();
  PersistState();
}

void TForm1::DropFinishedEntries(const std::set<std::string>& vistos, const std::set<std::string>& retidos) {
  std::vector<Item>& lista = state_.listaBaixa;
  for (size_t i = 0; i < lista.size();) {
    const Item& item = lista[i];
    if (retidos.count(item.codigo) != 0) {
      ++i;
      continue;
    }
    if (vistos.count(item.codigo) == 0)
      ui_.AppendLog("Erro(baixaEstoqueVeltrix): produto " + item.codigo + " sem registro no estoque; baixa de " +
                    item.quantidade.ToText() + " não aplicada");
    lista.erase(lista.begin() + static_cast<std::ptrdiff_t>(i));
  }
  PersistState();
}

}  // namespace veltrix
