// The sales import's plan: every legacy record a pending sale becomes, built
// from the snapshots and tried on the sales table before anything is
// written, so that a sale the legacy fields cannot hold is found before it
// takes an order number, and one bad sale does not hold up the others.
#include <exception>
#include <string>

#include "bridge/digit_layouts.h"
#include "bridge/form1.h"
#include "bridge/funcoes.h"
#include "bridge/valor_campo.h"

namespace veltrix {

namespace {

// The check value of a sale: nine digits, of which the legacy programs keep
// the last eight packed in four characters; a shorter value counts as 1.
constexpr size_t kCrcDigits = 9;
constexpr const char* kDefaultCrc = "000000001";
constexpr int kOrderDigits = 6;
constexpr int kSellerDigits = 4;
constexpr int kProductCodeDigits = 6;
constexpr int kLargestOrderNumber = 999999;
constexpr int kLargestSeller = 9999;
constexpr int kLargestProductCode = 999999;

// Characters 2 to 7 of the check value and its last two, packed in pairs.
std::string PackedCrc(std::string crc) {
  if (crc.size() < kCrcDigits) crc = kDefaultCrc;
  return compactaPares(crc.substr(1, 6) + crc.substr(crc.size() - 2));
}

// Why a sale cannot be copied; the message is the log line's reason.
struct Rejected {
  std::string reason;
};

const TIBValue& Required(const TClientDataSet& rows, const std::string& table, const std::string& name) {
  const TIBValue& value = rows.FieldByName(name);
  if (value.IsNull()) throw Rejected{table + "." + name + " nulo"};
  return value;
}

// A whole number from 0 to `largest`, the most its legacy text field holds.
int InRange(const TIBValue& value, int largest, const std::string& what) {
  const int64_t v = value.AsLargeInt();
  if (v < 0 || v > largest) throw Rejected{what + " " + std::to_string(v) + " fora da faixa 0 a " + std::to_string(largest)};
  return static_cast<int>(v);
}

}  // namespace

bool TForm1::PlanSale(int pedido, PlannedSale& sale, std::string& motivo) {
  try {
    sale = PlannedSale{};
    sale.nota = pedidos_.FieldByName("nota").AsInteger();
    sale.pedido = pedido;
    if (pedido > kLargestOrderNumber) throw Rejected{"número de pedido " + std::to_string(pedido) + " acima de 999999"};
    const Money total = valorCampo(Required(pedidos_, "venda", "total")).Abs();
    const double data = Required(pedidos_, "venda", "data").AsDateTime();
    const std::string vendedor =
        zeroEsquerda(InRange(Required(pedidos_, "venda", "vendedor"), kLargestSeller, "vendedor"), kSellerDigits);
    const std::string crc = PackedCrc(pedidos_.FieldByName("crc").AsString());
    const std::string nota_veltrix = zeroEsquerda(pedido, kOrderDigits) + "0";
    const PlannedRecord common = {{"TOTAL", FieldValue::Of(total)},
                                  {"NOTA", FieldValue::Text(nota_veltrix)},
                                  {"DATA", FieldValue::DateTime(data)},
                                  {"VENDEDOR", FieldValue::Text(vendedor)},
                                  {"CODHIS", FieldValue::Text("001")}};

    Money soma;
    for (itens_.First(); !itens_.Eof(); itens_.Next()) {
      if (itens_.FieldByName("nota").AsInteger() == sale.nota) soma += AppendSaleLine(sale, common, crc);
    }
    if (sale.records.empty()) return false;  // nothing to copy, nothing to reject

    // The closing record carries the discount the items' cents add up to
    // beyond the sale's total.
    AppendDiscountLine(sale, common, crc, total < soma ? soma - total : Money());
    TryRecords(sale);
    return true;
  } catch (const Rejected& r) {
    motivo = r.reason;
  } catch (const std::exception& e) {
    motivo = e.what();
  }
  return false;
}

Money TForm1::AppendSaleLine(PlannedSale& sale, const PlannedRecord& common, const std::string& crc) {
  const int cod = InRange(Required(itens_, "item_venda", "cod"), kLargestProductCode, "item_venda.cod");
  const std::string codigo = zeroEsquerda(cod, kProductCodeDigits);
  const Money quant = valorCampo(Required(itens_, "item_venda", "quant"));
  const Money item_total = arredonda(valorCampo(Required(itens_, "item_venda", "total")));
  PlannedRecord record = {
      {"CODIGO", FieldValue::Text(codigo)},
      {"UNIDADE", FieldValue::Text(itens_.FieldByName("unid").AsString())},
      {"NOME", FieldValue::Text(VeNomeProduto(cod))},
      {"PVENDA", FieldValue::Of(valorCampo(Required(itens_, "item_venda", "p_venda")))},
      {"QUANT", FieldValue::Of(quant)},
      {"P_TOTAL", FieldValue::Of(item_total)},
      {"P_COMPRA", FieldValue::Of(valorCampo(itens_.FieldByName("p_compra")))},
      {"ALIQUOTA", FieldValue::Text(itens_.FieldByName("aliquota").AsString())},
      {"ENTREGA", FieldValue::Text("E")},
      {"OK", FieldValue::Text("P")},
      {"CRC", FieldValue::Text(crc)}};
  record.insert(record.end(), common.begin(), common.end());
  sale.records.push_back(std::move(record));
  sale.baixas.emplace_back(codigo, quant);
  return item_total;
}

void TForm1::AppendDiscountLine(PlannedSale& sale, const PlannedRecord& common, const std::string& crc,
                                Money desconto) {
  PlannedRecord closing = {{"NOME", FieldValue::Text("DESCONTO")},
                           {"P_TOTAL", FieldValue::Of(-desconto)},
                           {"ENTREGA", FieldValue::Text("C")},
                           {"OK", FieldValue::Text("P")},
                           {"CRC", FieldValue::Text(crc)}};
  closing.insert(closing.end(), common.begin(), common.end());
  sale.records.push_back(std::move(closing));
}

void TForm1::TryRecords(const PlannedSale& sale) {
  LegacyTable& vendas = tables_.QxTableVendas;
  for (const PlannedRecord& record : sale.records) {
    // The fields are encoded into the new record's buffer exactly as the
    // append will do it; the cancel leaves the file untouched.
    vendas.Append();
    try {
      SetRecordFields(vendas, record);
    } catch (...) {
      vendas.Cancel();
      throw;
    }
    vendas.Cancel();
  }
}

void TForm1::SetRecordFields(LegacyTable& table, const PlannedRecord& record) {
  for (const auto& [name, value] : record) {
    qxdbf::TField& field = table.FieldByName(name);
    switch (value.kind) {
      case FieldValue::Kind::kText:
        field.SetAsString(value.text);
        break;
      case FieldValue::Kind::kMoney:
        field.SetAsCurrency(value.money.TenThousandths());
        break;
      case FieldValue::Kind::kDateTime:
        field.SetAsDateTime(value.date_time);
        break;
    }
  }
}

void TForm1::RejectRow(const std::string& routine, const std::string& key, const std::string& motivo) {
  // Logged once per run: the row stays pending and comes again every tick.
  if (state_.rejeitados.insert(routine + ":" + key).second)
    ui_.AppendLog("Erro(" + routine + "): " + key + ": " + motivo);
}

}  // namespace veltrix
