// The catalogue export: the point-of-sale product table becomes a mirror of
// the legacy product table.
//
// Every point-of-sale product is first marked with fornec = 999; each live
// legacy product is then written with update or insert (which clears the
// mark), and what is still marked at the end was not in the legacy table
// and is deleted. All of it runs in one transaction, committed at the end.
#include <cctype>
#include <exception>
#include <string>

#include "bridge/convert_error.h"
#include "bridge/form1.h"
#include "bridge/funcoes.h"
#include "bridge/money.h"
#include "bridge/product_description.h"
#include "dbf/ascii.h"
#include "dbf/text_functions.h"

namespace veltrix {

namespace {

constexpr char kUpsertProduct[] =
    "update or insert into produto (cod, nome, p_compra, p_venda, unid, aliquota, refori, codbar, quant, fornec, "
    "grupo)values (:cod, :nome, :p_compra, :p_venda, :unid, :aliquota, :refori, :codbar, :quant, :fornec, 0)";
constexpr int64_t kUnknownStock = 1000;  // the point of sale sells freely with this stock

// done / total as a whole percentage, halves to even.
int64_t Percentage(int64_t done, int64_t total) {
  if (total <= 0) return 0;
  const int64_t scaled = done * 100;
  int64_t quotient = scaled / total;
  const int64_t twice_rest = 2 * (scaled % total);
  if (twice_rest > total || (twice_rest == total && quotient % 2 != 0)) ++quotient;
  return quotient;
}

std::string LowerCase(std::string s) {
  qxdbf::AsciiLowerInPlace(s);
  return s;
}

// Unknown or negative stock is sold as 1000; "sem_estoque" shops add 1000
// to every known stock.
Money ShapeQuantity(Money stock, bool sem_estoque) {
  if (stock < Money()) stock = Money();
  if (stock == Money()) return Money::FromWhole(kUnknownStock);
  return sem_estoque ? stock + Money::FromWhole(kUnknownStock) : stock;
}

// Scale bar codes (starting with "2", at most 10 characters) carry the
// weight or price after the product part: the point of sale wants the
// first five characters.
std::string ShapeBarCode(const std::string& stored) {
  std::string code(qxdbf::Trim(tiraEspacos(stored), qxdbf::Blanks::kControl));
  if (!code.empty() && code[0] == '2' && code.size() <= 10) code = completaDireita(code, 5);
  return code;
}

// A number of the product record; one that holds something other than a
// number is never taken as 0: the product is reported and not written.
Money NumberOf(LegacyTable& table, const std::string& name) {
  if (table.UnreadableNumber(name))
    throw EConvertError("produto " + table.FieldByName("CODIGO").AsString() + ": " + name + " ilegível ('" +
                        table.StoredText(name) + "')");
  return Money::FromTenThousandths(table.FieldByName(name).AsCurrency());
}

}  // namespace

void TForm1::converteDados() {
  LegacyTable& table = tables_.QxTableProduto;
  if (!abreTabela(table)) return;
  try {
    ExportCatalogue(table);
  } catch (...) {
    table.Close();
    throw;
  }
  table.Close();
  ui_.HideWindow();
}

void TForm1::ExportCatalogue(LegacyTable& table) {
  Connect();
  ui_.ProcessMessages();
  ui_.SetCaption("");
  const std::string title = ui_.ApplicationTitle();
  ui_.AppendLog("Conexão com o Banco de Dados Estabelecida");
  int64_t shown = 0;
  const int64_t total = table.RecordCount();
  // A file shorter than its header says was cut (a copy or a disk that
  // failed): the products missing from it are not gone from the shop, so
  // nothing is removed from the point of sale on its account.
  const uint32_t stated = table.HeaderRecordCount();
  const bool whole = stated <= static_cast<uint32_t>(total);
  if (!whole)
    ui_.AppendLog("Erro(converteDados): tabela de produtos incompleta: o cabeçalho indica " + std::to_string(stated) +
                  " registros e o arquivo contém " + std::to_string(total) +
                  "; nenhum produto será removido do PDV");
  const std::string mode = Argument(3);
  if (whole && (mode == "delete" || mode == "DELETE")) {
    ui_.AppendLog("Deletando todos os itens do Estoque do Pdv...");
    RunStatement("delete from produto");
    RunStatement("delete from usuario");
  }
  ui_.AppendLog("Exportando dados do Veltrix Estoque...");
  if (whole) RunStatement("update produto set fornec = 999");
  const bool sem_estoque = LowerCase(mode) == "sem_estoque";
  int64_t exported = 0;
  for (table.First(); !table.Eof(); table.Next()) {
    ++exported;
    const int64_t percent = Percentage(exported, total);
    if (percent != shown) {
      shown = percent;
      ui_.SetApplicationTitle(std::to_string(percent) + "% Concluído");
      ui_.ProcessMessages();
    }
    ExportProduct(table, sem_estoque);
  }
  if (whole) RunStatement("delete from produto where fornec = 999");
  ui_.AppendLog("Exportação de dados Concluída: " + std::to_string(exported) + " itens exportados");
  ui_.SetApplicationTitle(title);
  if (transaction_.InTransaction()) transaction_.Commit();
  query_.Close();
  database_.Close();
}

void TForm1::ExportProduct(LegacyTable& table, bool sem_estoque) {
  // One product that cannot be read or written is reported and left marked,
  // so the end of the export removes it; the rest of the catalogue goes on.
  try {
    const Money quantity = ShapeQuantity(NumberOf(table, "QUANT"), sem_estoque);
    const Money p_compra = NumberOf(table, "P_COMPRA");
    const Money p_venda = NumberOf(table, "P_VENDA");
    const std::string unid = table.FieldByName("UNID").AsString();
    query_.SetSQL(kUpsertProduct);
    query_.ParamByName("cod").SetAsInteger(table.FieldByName("CODIGO").AsInteger());
    query_.ParamByName("nome").SetAsString(ve_descricao(table.FieldByName("NOME").AsString(), unid));
    query_.ParamByName("p_compra").SetAsCurrency(p_compra.TenThousandths());
    query_.ParamByName("p_venda").SetAsCurrency(p_venda.TenThousandths());
    query_.ParamByName("unid").SetAsString(unid.substr(0, 6));
    query_.ParamByName("aliquota").SetAsString(table.FieldByName("ALIQUOTA").AsString().substr(0, 2));
    query_.ParamByName("refori").SetAsString(table.FieldByName("REFORI").AsString());
    query_.ParamByName("codbar").SetAsString(ShapeBarCode(table.FieldByName("CODBAR").AsString()));
    query_.ParamByName("quant").SetAsCurrency(quantity.TenThousandths());
    query_.ParamByName("fornec").SetAsInteger(0);
    query_.ExecSQL();
  } catch (const std::exception& e) {
    ui_.AppendLog(std::string("Erro(converteDados): ") + e.what());
  }
}

void TForm1::RunStatement(const std::string& sql) {
  query_.SetSQL(sql);
  query_.ExecSQL();
}

}  // namespace veltrix
