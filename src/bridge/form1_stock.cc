// The stock write-down: the quantities of a batch of copied sales, gathered
// per product code, taken off the legacy product table in one walk.
#include <cstddef>
#include <exception>
#include <set>
#include <string>
#include <vector>

#include "bridge/form1.h"
#include "bridge/ignoring_errors.h"
#include "bridge/kill_point.h"

namespace veltrix {

namespace {

// Codes are kept as the legacy tables store them in CODIGO: six characters.
constexpr size_t kCodeLength = 6;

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
  if (state_.listaBaixa.empty() && !state_.baixaEmCurso) return;
  try {
    // Every walk starts at the first record: a table left open by a failed
    // walk is closed first, so no record is skipped.
    produto.Close();
    produto.Open();
    SettleWriteDownInProgress(produto);
    std::set<std::string> vistos;
    std::set<std::string> retidos;
    produto.First();
    while (!produto.Eof()) {
      // A record that vanished under its lock leaves the cursor on the
      // next live one, which is looked at without moving on.
      if (WriteDownRecord(produto, vistos, retidos)) produto.Next();
    }
    produto.Close();
    DropFinishedEntries(vistos, retidos);
  } catch (const std::exception& e) {
    ui_.AppendLog(std::string("Erro(baixaEstoqueVeltrix): ") + e.what() + " - 1");
    // The list keeps every entry with what was applied; the next write-down
    // walks the table again from its first record.
    IgnoringErrors([&] {
      if (produto.Active()) produto.Cancel();
      produto.Close();
    });
  }
}

namespace {

Money AppliedTo(const Item& item, int recno) {
  const auto it = item.aplicado.find(recno);
  return it == item.aplicado.end() ? Money() : it->second;
}

}  // namespace

bool TForm1::WriteDownRecord(LegacyTable& produto, std::set<std::string>& vistos, std::set<std::string>& retidos) {
  const std::string codigo = produto.FieldByName("CODIGO").AsString();
  const int i = posicaoPendente(codigo);
  if (i == -1) return true;
  vistos.insert(codigo);
  const int recno = produto.RecNo();
  const auto hold_back = [&](const std::string& reason) {
    retidos.insert(codigo);
    ui_.AppendLog("Erro(baixaEstoqueVeltrix): produto " + codigo + ", registro " + std::to_string(recno) + ": " +
                  reason);
  };
  // What an earlier, failed walk took off this record is not taken again.
  {
    const Item& item = state_.listaBaixa[static_cast<size_t>(i)];
    if (item.quantidade == AppliedTo(item, recno)) return true;
  }
  // As the legacy programs do: lock the record, read its stock afresh, write,
  // unlock. Reading before the lock would lose a sale or a receipt another
  // program writes into the record in between. A record held by another
  // program holds back only its own write-down.
  if (!produto.LockRecord(recno)) {
    hold_back("TQxSmartDBF.InternalPost: Can not lock DBF record.");
    return true;
  }
  struct Unlock {
    qxdbf::TQxDBFNTX& table;
    int recno;
    ~Unlock() { table.UnlockRecord(recno); }
  } unlock{produto, recno};
  produto.Refresh();
  Item& item = state_.listaBaixa[static_cast<size_t>(i)];
  if (produto.RecNo() != recno || produto.FieldByName("CODIGO").AsString() != item.codigo) return false;
  // A stock that cannot be read is never written over: the quantity waits.
  if (produto.UnreadableNumber("QUANT")) {
    hold_back("QUANT ilegível ('" + produto.StoredText("QUANT") + "')");
    return true;
  }
  qxdbf::TField& quant = produto.FieldByName("QUANT");
  const Money antes = Money::FromTenThousandths(quant.AsCurrency());
  const Money depois = antes - (item.quantidade - AppliedTo(item, recno));
  state_.baixaEmCurso = WriteDownIntent{codigo, recno, antes, depois, item.quantidade};
  PersistState();
  KillPoint("baixa");
  produto.Edit();
  quant.SetAsCurrency(depois.TenThousandths());
  produto.Post();
  produto.SyncToDisk();
  KillPoint("baixa-gravada");
  item.aplicado[recno] = item.quantidade;
  state_.baixaEmCurso.reset();
  PersistState();
  return true;
}

void TForm1::SettleWriteDownInProgress(LegacyTable& produto) {
  if (!state_.baixaEmCurso) return;
  const WriteDownIntent e = *state_.baixaEmCurso;
  const int i = posicaoPendente(e.codigo);
  bool applied = true;
  if (i != -1 && produto.RecordCount() >= e.recno) {
    produto.SetRecNo(e.recno);
    if (produto.RecNo() == e.recno && produto.FieldByName("CODIGO").AsString() == e.codigo &&
        !produto.UnreadableNumber("QUANT")) {
      const Money stock = Money::FromTenThousandths(produto.FieldByName("QUANT").AsCurrency());
      applied = stock != e.antes;
      // Another program changed the stock after the kill: whether the write
      // happened cannot be told; it is not repeated.
      if (stock != e.antes && stock != e.depois)
        ui_.AppendLog("Erro(baixaEstoqueVeltrix): produto " + e.codigo + ", registro " + std::to_string(e.recno) +
                      ": estoque alterado desde a interrupção; baixa considerada feita");
    }
  }
  if (applied && i != -1) state_.listaBaixa[static_cast<size_t>(i)].aplicado[e.recno] = e.aplicado;
  state_.baixaEmCurso.reset();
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
