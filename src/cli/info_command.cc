// qxdbf info FILE: what the header and the descriptors of a table say.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/cli_commands.h"
#include "cli/memo_info.h"
#include "dbf/dbf_file.h"
#include "dbf/errors.h"
#include "dbf/language_driver.h"

namespace qxdbf_cli {

namespace {

using qxdbf::DbfFile;
using qxdbf::LanguageDriver;
using qxdbf::LanguageDriverOf;
using qxdbf::TQxDBFFieldDefs;

const char* YesNo(bool b) { return b ? "yes" : "no"; }

// Prints one row per field, indented two spaces per nesting depth, then recurses into the field's
// own definitions; numbering restarts at 1 at each depth.
void PrintFields(const TQxDBFFieldDefs& defs, int depth) {
  for (int i = 0; i < defs.Count(); ++i) {
    const auto& def = defs[i];
    // Only the low seven bits of extend_type are cast to a type; the top bit is masked off first.
    const std::string ext =
        def.field_type() == 'E' ? qxdbf::ExtendedTypeName(static_cast<qxdbf::TQxDBFType>(def.extend_type() & 0x7F)) : "-";
    std::printf("%*s%-3d %-12s %c    %-18s %6u %4u %7d  %s\n", depth * 2, "", i + 1,
                def.Name().c_str(), def.field_type(), ext.c_str(), def.Rec().Len(),
                def.Rec().Dec(), def.Offset(),
                def.Layout().known ? qxdbf::FieldTypeName(def.Layout().data_type) : "(unreadable)");
    if (def.DBFFieldDefs().Count() > 0) PrintFields(def.DBFFieldDefs(), depth + 1);
  }
}

}  // namespace

int InfoCommand(const std::vector<std::string>& args) {
  if (args.size() != 1) {
    std::fprintf(stderr, "usage: qxdbf info FILE\n");
    return 2;
  }
  DbfFile file;
  file.Proxy().SetFileName(args[0]);
  // Read-only and shared with everybody: the legacy programs keep working.
  file.Proxy().AccessMode().SetAccessMode(qxdbf::kReadShared);
  file.Proxy().Open();
  // A failed Open is seen only through IsOpen, so the command raises the error itself, naming the
  // file and the last error text.
  if (!file.Proxy().IsOpen())
    throw qxdbf::EQxDBFIoError(qxdbf::OpenErrorMessage(args[0], file.Proxy().LastErrorText()));
  file.ReadHeader();
  file.ReadFieldDescriptors();

  const auto& header = file.Header();
  const auto& flags = file.FoxTableFlag();
  std::printf("File:           %s\n", args[0].c_str());
  std::printf("Version byte:   0x%02X (%s)\n", header.VersionByte(), qxdbf::VersionName(file.DbfVersion()));
  std::printf("Memo version:   %s\n", qxdbf::VersionName(file.LobVersion()));
  // Some writers keep a two-digit year there: below 80 it is this century.
  const int stored_year = header.Year() - 1900;
  const int year = stored_year < 80 ? 2000 + stored_year : 1900 + stored_year;
  std::printf("Last update:    %04d-%02d-%02d\n", year, header.Month(), header.Day());
  std::printf("Header length:  %d\n", file.HeaderLength());
  std::printf("Record length:  %d\n", file.RecordLength());
  // The header's own count and the count DbfFile reports are printed on separate lines, so they
  // need not agree.
  std::printf("Stored count:   %u\n", header.RecordCount());
  std::printf("Records:        %d\n", file.RecordCount());
  std::printf("Table flags:    0x%02X (index: %s, memo: %s, database: %s)\n", flags.TableFlag(),
              YesNo(flags.HasGotIndex()), YesNo(flags.HasGotMemo()), YesNo(flags.ItIsDatabase()));
  // A code page byte with no known language driver is printed without a name.
  const LanguageDriver* driver = LanguageDriverOf(header.CodePage());
  if (driver)
    std::printf("Code page byte: 0x%02X (%s)\n", header.CodePage(), driver->name);
  else
    std::printf("Code page byte: 0x%02X\n", header.CodePage());
  PrintMemoInfo(args[0], header.VersionByte(), file.LobVersion());
  std::printf("Fields:         %d\n", file.FieldDefs().Count());
  std::printf("#   Name         Type Extended type         Len  Dec  Offset  Dataset type\n");
  PrintFields(file.FieldDefs(), 0);
  file.Proxy().Close();
  return 0;
}

}  // namespace qxdbf_cli
