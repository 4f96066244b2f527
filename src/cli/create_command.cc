// qxdbf create FILE (--fields TEXT | --like OTHER) [--version V]
// [--codepage N] [--force]: a new, empty table.
//
// The table (and its memo file) is written under a temporary name beside
// the target and renamed into place, memo first: a kill at any moment
// leaves either no table or the whole new one, never a half-written file
// under the table's name. Without --force the final rename refuses to
// replace a file that appeared meanwhile.
#include <cstdint>
#include <string>
#include <vector>

#include "cli/cli_commands.h"
#include "cli/table_structure.h"
#include "cli/usage_error.h"
#include "dbf/dbf_file.h"
#include "dbf/errors.h"
#include "dbf/memo_format.h"
#include "dbf/platform_file.h"
#include "dbf/smart_dbf.h"
#include "dbf/table_header.h"

namespace qxdbf_cli {

namespace {

using qxdbf::EQxDBFIoError;

struct CreateArgs {
  std::string path, fields, like, version, codepage;
  bool force = false;
};

CreateArgs ParseCreateArgs(const std::vector<std::string>& args) {
  CreateArgs out;
  std::vector<std::string> operands;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    std::string* value = a == "--fields" ? &out.fields : a == "--like" ? &out.like : a == "--version" ? &out.version
                       : a == "--codepage" ? &out.codepage : nullptr;
    if (value != nullptr) {
      if (i + 1 >= args.size()) throw CliUsageError(a + " needs a value");
      *value = args[++i];
    } else if (a == "--force") {
      out.force = true;
    } else {
      operands.push_back(a);
    }
  }
  if (operands.size() != 1) throw CliUsageError("give one FILE to create");
  if (out.fields.empty() == out.like.empty()) throw CliUsageError("give either --fields or --like");
  out.path = operands[0];
  return out;
}

// The structure of an existing table: its fields, version and code page.
void ReadStructure(const std::string& path, qxdbf::TQxDBFFieldDefs& defs, qxdbf::xBaseVersion& version,
                   uint8_t& code_page) {
  qxdbf::DbfFile file;
  file.Proxy().SetFileName(path);
  file.Proxy().AccessMode().SetAccessMode(qxdbf::kReadShared);
  file.Proxy().Open();
  if (!file.Proxy().IsOpen())
    throw EQxDBFIoError(qxdbf::OpenErrorMessage(path, file.Proxy().LastErrorText()));
  file.ReadHeader();
  file.ReadFieldDescriptors();
  version = file.DbfVersion();
  code_page = file.Header().CodePage();
  defs.SetVersion(version);
  const qxdbf::TQxDBFFieldDefs& other = file.FieldDefs();
  for (int i = 0; i < other.Count(); ++i) {
    if (other[i].FieldFlag().System()) continue;  // the creation adds its own
    qxdbf::TQxDBFFieldDef& def = defs.Add();
    other[i].AssignTo(def);
    def.FieldFlag().SetFieldFlag(other[i].FieldFlag().FieldFlag());
  }
  file.Proxy().Close();
}

// The directory part of `path` with its slash ("" for a bare name).
std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string MemoOf(const std::string& table, uint8_t version_byte) {
  const auto versions = qxdbf::VersionFromByte(version_byte, true);
  return qxdbf::MemoFileName(table, version_byte, versions ? versions->lob : qxdbf::xUnknown);
}

uint8_t ReadVersionByteAndSetCodePage(const std::string& path, uint8_t code_page) {
  qxdbf::PlatformFile file;
  if (!file.Open(path, qxdbf::kFileAccessReadWrite, true))
    throw EQxDBFIoError("the new table \"" + path + "\" cannot be opened: " + file.LastErrorText());
  uint8_t version_byte = 0;
  bool ok = file.Read(&version_byte, 1) == 1;
  if (ok && code_page != 0)
    ok = file.Seek(qxdbf::kHeaderCodePageOffset, qxdbf::kSeekFromBeginning) == qxdbf::kHeaderCodePageOffset &&
         file.Write(&code_page, 1) == 1;
  if (!ok) throw EQxDBFIoError("the new table \"" + path + "\" cannot be written: " + file.LastErrorText());
  return version_byte;
}

void MoveIntoPlace(const std::string& from, const std::string& to, bool force) {
  const bool moved = force ? qxdbf::ReplaceFile(from, to) : qxdbf::RenameFile(from, to);
  if (!moved)
    throw EQxDBFIoError(qxdbf::FileExists(to) && !force ? "\"" + to + "\" exists; --force replaces it"
                                                       : "\"" + to + "\" cannot be created");
}

}  // namespace

int CreateCommand(const std::vector<std::string>& args) {
  const CreateArgs a = ParseCreateArgs(args);
  qxdbf::xBaseVersion version = qxdbf::xBaseIII;
  uint8_t code_page = 0;
  qxdbf::TQxSmartDBF table;
  if (!a.like.empty()) ReadStructure(a.like, table.DBFFieldDefs(), version, code_page);
  if (!a.version.empty()) version = VersionNamed(a.version);
  if (!a.codepage.empty()) code_page = CodePageByteNamed(a.codepage);
  if (!a.fields.empty()) ParseFieldList(a.fields, table.DBFFieldDefs(), version);
  if (!a.force && qxdbf::FileExists(a.path))
    throw qxdbf::EQxDBFBadArgument("\"" + a.path + "\" exists; --force replaces it");

  const std::string base = a.path.substr(DirectoryOf(a.path).size());
  const std::string temp =
      DirectoryOf(a.path) + ".qxdbf-create-" + std::to_string(qxdbf::CurrentProcessId()) + "-" + base;
  std::string temp_memo;
  try {
    table.SetDBFFileName(temp);
    table.SetDbfVersion(version);
    table.CreateTable();
    const uint8_t version_byte = ReadVersionByteAndSetCodePage(temp, code_page);
    qxdbf::CopyFileMode(a.path, temp);
    temp_memo = MemoOf(temp, version_byte);
    if (!temp_memo.empty() && qxdbf::FileExists(temp_memo)) {
      qxdbf::CopyFileMode(a.path, temp_memo);
      MoveIntoPlace(temp_memo, MemoOf(a.path, version_byte), a.force);
    }
    MoveIntoPlace(temp, a.path, a.force);
  } catch (...) {
    qxdbf::DeleteFile(temp);
    if (!temp_memo.empty()) qxdbf::DeleteFile(temp_memo);
    throw;
  }
  return 0;
}

}  // namespace qxdbf_cli
