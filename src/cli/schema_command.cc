// qxdbf schema FILE [--json]: a table's structure in the form `create`
// takes (table_structure.h), or as JSON.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/cli_commands.h"
#include "cli/json_text.h"
#include "cli/table_structure.h"
#include "cli/usage_error.h"
#include "dbf/dbf_file.h"
#include "dbf/errors.h"

namespace qxdbf_cli {

namespace {

// Builds the whole object in one string and prints it once. The code page is a JSON number when
// CodePageWord gives a numeric word, a string otherwise, and null when the word is empty. first
// decides whether a comma goes before a field.
void PrintJson(const qxdbf::DbfFile& file) {
  const std::string code_page = CodePageWord(file.Header().CodePage());
  std::string out = "{\"version\":" + JsonString(VersionWord(file.DbfVersion())) + ",\"codepage\":" +
                    (code_page.empty() ? "null" : IsJsonNumber(code_page) ? code_page : JsonString(code_page)) +
                    ",\"fields\":[";
  const qxdbf::TQxDBFFieldDefs& defs = file.FieldDefs();
  bool first = true;
  for (int i = 0; i < defs.Count(); ++i) {
    // Fields flagged as system fields are left out of the "fields" array.
    if (defs[i].FieldFlag().System()) continue;
    out += first ? "" : ",";
    first = false;
    out += "{\"name\":" + JsonString(defs[i].Name()) + ",\"type\":" +
           JsonString(std::string(1, defs[i].field_type())) + ",\"length\":" + std::to_string(defs[i].Rec().Len()) +
           ",\"decimals\":" + std::to_string(defs[i].Rec().Dec()) + "}";
  }
  std::printf("%s]}\n", out.c_str());
}

}  // namespace

// Every argument other than --json counts as an operand, so an unknown option makes two operands:
// "schema a.dbf --x" raises CliUsageError.
int SchemaCommand(const std::vector<std::string>& args) {
  std::vector<std::string> operands;
  bool json = false;
  for (const std::string& a : args) {
    if (a == "--json")
      json = true;
    else
      operands.push_back(a);
  }
  if (operands.size() != 1) throw CliUsageError("give one FILE");
  qxdbf::DbfFile file;
  file.Proxy().SetFileName(operands[0]);
  // The file is opened shared for reading, and only its header and field descriptors are read,
  // never its records.
  file.Proxy().AccessMode().SetAccessMode(qxdbf::kReadShared);
  file.Proxy().Open();
  if (!file.Proxy().IsOpen())
    throw qxdbf::EQxDBFIoError(qxdbf::OpenErrorMessage(operands[0], file.Proxy().LastErrorText()));
  file.ReadHeader();
  file.ReadFieldDescriptors();
  if (json) {
    PrintJson(file);
  } else {
    const std::string code_page = CodePageWord(file.Header().CodePage());
    // The field list comes first, then a line with --version and, only when the table has a code
    // page word, --codepage.
    std::printf("%s\n--version %s%s\n", FieldListText(file.FieldDefs(), file.DbfVersion()).c_str(),
                VersionWord(file.DbfVersion()).c_str(), code_page.empty() ? "" : (" --codepage " + code_page).c_str());
  }
  file.Proxy().Close();
  return 0;
}

}  // namespace qxdbf_cli
