// The demo: a small shop's legacy data directory and point-of-sale
// database, so that a first run shows every transfer at work. Sales,
// invoices and closings are dated relative to today, so the demo looks the
// same whichever day it is created. The product and sales tables carry NTX
// indexes, as the legacy programs open them, named in veltrix.ini: the
// monitor keeps them current.
#include "demo/demo_data.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <vector>

#include "dbf/dbf_ntx.h"
#include "demo/legacy_layouts.h"
#include "ntx/ntx_indexes.h"
#include "pos/ib_database.h"
#include "pos/ib_query.h"
#include "pos/ib_transaction.h"
#include "pos/pos_settings.h"
#include "pos/sql_script.h"

namespace veltrix {

namespace {

using Record = std::map<std::string, std::string>;

// Creates the table with CreateLegacyTable, opens it exclusively, and for each record calls
// Append, sets every named field from its text, then calls Post. An empty list still leaves a
// created, empty table.
void AppendRecords(const std::string& directory, LegacyFile file, const std::vector<Record>& records) {
  qxdbf::TQxDBFNTX table;
  table.SetDBFFileName(CreateLegacyTable(directory, file));
  table.AccessMode().SetAccessMode(qxdbf::kReadWriteExclusive);
  table.Open();
  for (const Record& record : records) {
    table.Append();
    for (const auto& [name, value] : record) table.FieldByName(name).SetAsString(value);
    table.Post();
  }
  table.Close();
}

// Builds one product row. The purchase price and ALIQUOTA are the same for every product, and
// REFORI is derived from the code, so "000004" gives "REF-000004".
Record Product(const char* codigo, const char* nome, const char* unid, const char* venda, const char* quant,
               const char* codbar) {
  return {{"CODIGO", codigo}, {"NOME", nome},     {"UNID", unid},       {"P_COMPRA", "1.9"},
          {"P_VENDA", venda}, {"QUANT", quant},   {"CODBAR", codbar},   {"ALIQUOTA", "T18"},
          {"REFORI", std::string("REF-") + codigo}};
}

// The products include a zero, a negative and a fractional quantity, a long name and an empty
// barcode.
void CreateLegacyData(const std::string& directory) {
  AppendRecords(directory, LegacyFile::kProduto,
                {Product("000001", "ARROZ TIPO 1 5KG", "UN", "24.9", "40", "7891234500011"),
                 Product("000002", "FEIJAO CARIOCA 1KG", "UN", "8.49", "55", "7891234500028"),
                 Product("000003", "CAFE TORRADO 500G", "UN", "17.5", "0", "7891234500035"),
                 Product("000004", "QUEIJO MINAS FRESCAL", "KG", "39.9", "12.5", "2000401"),
                 Product("000005", "PISO CERAMICO ACETINADO BEGE 45X45 CX 2M", "M2", "32.9", "80", ""),
                 Product("000006", "SABAO EM PO 1KG", "UN", "11.75", "-2", "7891234500066")});
  // These empty calls still create the table files, which CreateLegacyIndexes and later readers
  // open.
  AppendRecords(directory, LegacyFile::kVendas, {});
  AppendRecords(directory, LegacyFile::kNumeracao, {{{"PEDIDO", "000100"}}});
  AppendRecords(directory, LegacyFile::kReducao, {});
  AppendRecords(directory, LegacyFile::kNFCE, {});
  AppendRecords(directory, LegacyFile::kVendedores,
                {{{"CODIGO", "V-001"}, {"VENDEDOR", "ANA PAULA"}}, {{"CODIGO", "V-002"}, {"VENDEDOR", "BRUNO"}}});
  AppendRecords(directory, LegacyFile::kUsuarios,
                {{{"VENDEDOR", "001"}, {"NOM", "ANA PAULA"}, {"CRC1", "ANA"}, {"CRC2", "1234"},
                  {"ACESSO", "\x01\x02\x03\x05"}, {"CONFIGU", "S15"}},
                 {{"VENDEDOR", ""}, {"NOM", "GERENTE"}, {"CRC1", "GER"}, {"CRC2", "9999"},
                  {"ACESSO", "\x01\x02\x03\x04\x05\x06\x07\x08\x09"}, {"CONFIGU", "S20"}}});
  AppendRecords(directory, LegacyFile::kMarcador, {});
}

// One index to build: the table it belongs to, the index file name inside the data directory, and
// the key expression.
struct DemoIndex {
  LegacyFile table;
  const char* file;
  const char* key;
};

// By product code and by name, sales by order number and code.
constexpr DemoIndex kDemoIndexes[] = {{LegacyFile::kProduto, "prodcod.ntx", "CODIGO"},
                                      {LegacyFile::kProduto, "prodnome.ntx", "UPPER(NOME)"},
                                      {LegacyFile::kVendas, "vendnota.ntx", "NOTA+CODIGO"}};

// Must run after CreateLegacyData: it only opens the tables by name, adds each index to its table
// and builds it.
void CreateLegacyIndexes(const std::string& directory) {
  for (const DemoIndex& i : kDemoIndexes) {
    qxdbf::TQxDBFNTX table;
    table.SetDBFFileName(directory + "/" + LegacyFileName(i.table));
    table.AccessMode().SetAccessMode(qxdbf::kReadWriteExclusive);
    table.Open();
    qxntx::TQxNTXIndex& index = qxntx::Indexes(table).Add(directory + "/" + i.file);
    index.SetKeyExpresion(i.key);
    index.CreateIndex(false, 65536);
    table.Close();
  }
  // Each line names a table and its index files separated by commas; it has to agree with
  // kDemoIndexes.
  std::ofstream config(directory + "/veltrix.ini");
  config << "; The legacy programs' indexes the monitor keeps current, one line per table.\n"
         << LegacyFileName(LegacyFile::kProduto) << " = prodcod.ntx, prodnome.ntx\n"
         << LegacyFileName(LegacyFile::kVendas) << " = vendnota.ntx\n";
  // Closing before the stream check makes a failed final write show up, so it throws instead of
  // leaving a partial file silently.
  config.close();
  if (!config) throw std::runtime_error("can not write " + directory + "/veltrix.ini");
}

// The statements run in this order. Each sale's item rows follow their sale, and dates are
// relative to current_date.
constexpr const char* kPosRows[] = {
    // A product the legacy catalogue no longer has: the export removes it.
    "insert into produto (cod, nome, quant) values (99, 'PRODUTO DESCONTINUADO', 1)",
    // Pending sales of today, with their items.
    "insert into venda (nota, data, total, desconto, vendedor, ok, crc) values (501, current_date, 58.29, 0, 1, 'S', "
    "'123456789')",
    "insert into item_venda (nota, cod, quant, p_compra, p_venda, total, unid, aliquota) values (501, 1, 2, 1.9, "
    "24.9, 49.8, 'UN', 'T1')",
    "insert into item_venda (nota, cod, quant, p_compra, p_venda, total, unid, aliquota) values (501, 2, 1, 1.9, "
    "8.49, 8.49, 'UN', 'T1')",
    "insert into venda (nota, data, total, desconto, vendedor, ok, crc) values (502, current_date, 45, 4.88, 2, 'S', "
    "'987654321')",
    "insert into item_venda (nota, cod, quant, p_compra, p_venda, total, unid, aliquota) values (502, 4, 1.238, 1.9, "
    "39.9, 49.3962, 'KG', 'T1')",
    // Closings of earlier days, and one of today that waits for tomorrow.
    "insert into sped_reducaoz (data, ecf, cont_reinicio, cont_reducaoz, cont_op, tot_geral, tot_aliq01, tot_desc) "
    "values (current_date - 2, 1, 1, 311, 4520, 12345.67, 9876.54, 12.5)",
    "insert into sped_reducaoz (data, ecf, cont_reinicio, cont_reducaoz, cont_op, tot_geral, tot_aliq01) values "
    "(current_date - 1, 1, 1, 312, 4533, 12987.02, 10011.4)",
    "insert into sped_reducaoz (data, ecf, cont_reinicio, cont_reducaoz, cont_op, tot_geral) values (current_date, 1, "
    "1, 313, 4540, 13001.1)",
    // Invoices of yesterday (one key written with spaces between its groups).
    "insert into NFCE (nota, chave, data, exportado, adic) values ('41', "
    "'35261212345678000190650010000000411000000410', current_date - 1, 0, '')",
    "insert into NFCE (nota, chave, data, exportado, adic) values ('42', "
    "'3526 1212 3456 7800 0190 6500 1000 0000 4210 0000 0420', current_date - 1, 0, '')",
};

// Applies the POS settings, creates the database from the schema script, then runs every row
// insert in the one transaction.
void CreatePosDatabase(const std::string& path, const std::string& schema_path) {
  TIBDatabase database;
  TIBTransaction transaction;
  ApplyPosSettings(database, transaction);
  database.SetDatabaseName(path);
  CreateDatabaseFromScript(database, schema_path);
  TIBQuery query;
  query.SetDatabase(&database);
  query.SetTransaction(&transaction);
  for (const char* sql : kPosRows) {
    query.SetSQL(sql);
    query.ExecSQL();
  }
  // One commit at the end makes all of the demo rows visible together.
  transaction.Commit();
  database.Close();
}

}  // namespace

// Because base is made absolute, the returned paths do not depend on the current directory. It
// clears the old data directory and database file first, so each run starts from nothing.
DemoPaths CreateDemo(const std::string& base_directory, const std::string& schema_path) {
  const std::filesystem::path base = std::filesystem::absolute(base_directory);
  DemoPaths paths{(base / "legacy").string(), (base / "pos.fdb").string()};
  // remove_all and remove do not fail when the path is absent, so a first run passes here; other
  // file system failures throw.
  std::filesystem::remove_all(paths.data_directory);
  std::filesystem::remove(paths.database);
  std::filesystem::create_directories(paths.data_directory);
  CreateLegacyData(paths.data_directory);
  CreateLegacyIndexes(paths.data_directory);
  CreatePosDatabase(paths.database, schema_path);
  return paths;
}

}  // namespace veltrix
