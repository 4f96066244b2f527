// A table's structure as people write it on the command line:
//
//   "CODIGO C 6, NOME C 40, PRECO N 12 2, DATA D, ATIVO L"
//
// fields separated by commas, each a name, a type letter, then the length
// and the decimals where the type has them (a length a type always has,
// like D's 8, may be left out). `schema` prints this form and `create
// --fields` takes it, so the two round-trip. Versions are named dbase3,
// dbase4, dbase7, foxpro and vfp; code pages by number (850, 1252) or, for
// a code-page byte another number would not give back, as 0xNN.
#pragma once

#include <cstdint>
#include <string>

#include "dbf/field_def.h"
#include "dbf/xbase_version.h"

namespace qxdbf_cli {

// Fills `defs` (empty) from the text; names are stored in upper case.
// Raises CliUsageError naming the field for a name, type, length or
// decimals the text gets wrong, and for a name given twice.
void ParseFieldList(const std::string& text, qxdbf::TQxDBFFieldDefs& defs, qxdbf::xBaseVersion version);
// The text ParseFieldList takes back; system fields (_NULLFLAGS) left out.
std::string FieldListText(const qxdbf::TQxDBFFieldDefs& defs, qxdbf::xBaseVersion version);

// "dbase3" and the others; raises CliUsageError for an unknown name.
qxdbf::xBaseVersion VersionNamed(const std::string& name);
// The name of `version` (dBase V, which reopens as VII, as "dbase7";
// Clipper's tables as "dbase3").
std::string VersionWord(qxdbf::xBaseVersion version);

// The code-page byte for "1252" or "0x57"; raises CliUsageError for a
// number no byte names.
uint8_t CodePageByteNamed(const std::string& text);
// "1252" when that number gives `byte` back, else "0x57"; "" for byte 0.
std::string CodePageWord(uint8_t byte);

}  // namespace qxdbf_cli
