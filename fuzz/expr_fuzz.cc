// libFuzzer target: arbitrary texts through the expression compiler and
// evaluator, as filters and as index keys, against a small real table.
//
// Input: byte 0 chooses the use (bit 0: key rather than filter; bits 1-2:
// the filter options; bit 3: partial key; bit 4: a filter assigned to the
// field X, whose evaluation outside an edit is refused); the rest is the
// expression text.
// Expected failures are the engine's errors; anything else (a crash, a
// sanitizer report, another exception) is a finding.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "dbf/dbf_ntx.h"
#include "dbf/errors.h"
#include "expr/expr_parser.h"

namespace {

struct FuzzTable {
  std::string dir;
  qxdbf::TQxDBFNTX table;

  FuzzTable() {
    char pattern[] = "/tmp/expr_fuzz_XXXXXX";
    if (::mkdtemp(pattern) == nullptr) std::abort();
    dir = pattern;
    table.SetDBFFileName(dir + "/fuzz.dbf");
    table.AccessMode().SetAccessMode(qxdbf::kReadWriteShared);
    qxdbf::TQxDBFFieldDefs& defs = table.DBFFieldDefs();
    defs.Add("NAME", 'C', 10);
    defs.Add("X", 'N', 8, 2);
    defs.Add("N", 'N', 4, 0);
    defs.Add("D", 'D', 8);
    defs.Add("FLAG", 'L', 1);
    table.SetCreateNow(true);
    table.Open();
    const char* names[] = {"ABC", "ab*", "", "Zz 9"};
    const double xs[] = {12.5, -1.25, 0, 99999.99};
    for (int i = 0; i < 4; ++i) {
      table.Append();
      table.FieldByName("NAME").SetAsString(names[i]);
      if (i != 2) {
        table.FieldByName("X").SetAsFloat(xs[i]);
        table.FieldByName("N").SetAsInteger(i * 7 - 3);
        table.FieldByName("D").SetAsDateTime(36526 + i * 400);
        table.FieldByName("FLAG").SetAsBoolean(i % 2 == 0);
      }
      table.Post();
    }
  }
  ~FuzzTable() {
    table.Close();
    ::unlink((dir + "/fuzz.dbf").c_str());
    ::rmdir(dir.c_str());
  }
};

FuzzTable& Table() {
  static FuzzTable fuzz_table;
  return fuzz_table;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  qxdbf::TQxDBFNTX& table = Table().table;
  const uint8_t use = data[0];
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  qxexpr::TQxDBFExprParser parser(table);
  try {
    if (use & 1) {
      parser.CompileAsKey(text);
      parser.SetPartialKey(use & 8);
    } else {
      const int mode = qxexpr::kModeFunctions | ((use & 16) ? qxexpr::kModeAssign : 0);
      parser.CompileAsFilter(text, static_cast<qxdbf::TFilterOptions>((use >> 1) & 3), "X", mode);
    }
    for (table.First(); !table.Eof(); table.Next()) {
      if (use & 1) {
        parser.KeyText();
        parser.FieldList();
      } else {
        parser.Accepts();
      }
    }
  } catch (const qxdbf::EQxDBFError&) {
  }
  return 0;
}
