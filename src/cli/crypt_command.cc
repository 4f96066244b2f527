// `qxdbf crypt TABLE --cipher none|xor|gost|gost1 [--password PW]
//  [--from-cipher M --from-password PW | --from-password-file PATH]
//  [--index FILE.ntx]...`: re-enciphers a table's records, its memo file
// and the given index files from one cipher to another.
//
// The table is held open exclusively for the whole run, so no other
// program has it open (the open is refused otherwise). Every file is
// re-enciphered into a copy beside it and renamed into place only once all
// copies are complete: a kill or a full disk before the renames leaves the
// originals untouched (and stray copies named FILE.crypt-new). Each rename
// is whole, but a kill between two of them leaves the files already
// renamed (indexes, then the memo file; the table goes last) in the new
// cipher.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/cli_cipher.h"
#include "dbf/coding.h"
#include "dbf/dbf_ntx.h"
#include "dbf/memo_file.h"
#include "ntx/ntx_format.h"
#include "ntx/ntx_page_cipher.h"

namespace qxdbf_cli {

namespace {

namespace fs = std::filesystem;

constexpr const char* kCopySuffix = ".crypt-new";

struct CryptArgs {
  std::string table;
  CipherSettings from;
  std::vector<std::string> indexes;
};

std::string ParseCryptArgs(const std::vector<std::string>& args, CryptArgs& out) {
  bool password_given = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const bool takes_value = arg == "--from-cipher" || arg == "--from-password" ||
                             arg == "--from-password-file" || arg == "--index";
    if (!takes_value) {
      if (arg.rfind("--", 0) == 0 || !out.table.empty()) return "unexpected argument \"" + arg + "\"";
      out.table = arg;
      continue;
    }
    if (i + 1 >= args.size()) return arg + " needs a value";
    const std::string& value = args[++i];
    if (arg == "--index") {
      out.indexes.push_back(value);
    } else if (arg == "--from-cipher") {
      if (!ParseCipherName(value, out.from.method)) return "unknown cipher \"" + value + "\"";
    } else {
      if (password_given) return "give one --from-password or --from-password-file";
      out.from.password = arg == "--from-password" ? value : ReadPasswordFile(value);
      password_given = true;
    }
  }
  if (out.table.empty()) return "crypt needs a TABLE";
  return "";
}

// A stream over the copy, for reading and writing in place.
std::fstream OpenCopy(const std::string& original, const std::string& copy) {
  fs::copy_file(original, copy, fs::copy_options::overwrite_existing);
  std::fstream file(copy, std::ios::in | std::ios::out | std::ios::binary);
  if (!file) throw std::runtime_error("can not open \"" + copy + "\"");
  return file;
}

void Finish(std::fstream& file, const std::string& copy) {
  file.flush();
  if (!file) throw std::runtime_error("can not write \"" + copy + "\"");
  file.close();
}

// The records, read deciphered through the open table, enciphered with
// `to` into the copy.
void RecipherRecords(qxdbf::TQxDBFNTX& table, qxdbf::TQxDBFCrypt& to, const std::string& copy) {
  std::fstream file = OpenCopy(table.DBFFileName(), copy);
  uint8_t head[12] = {};
  file.read(reinterpret_cast<char*>(head), sizeof head);
  const int64_t header_length = qxdbf::DecodeLE16(head + 8);
  const int32_t size = table.RecordSize();
  std::vector<uint8_t> record(static_cast<size_t>(size));
  const int32_t count = table.RecordCount();
  for (int32_t recno = 1; recno <= count; ++recno) {
    if (table.ReadRecords(recno, 1, record.data()) != 1)
      throw std::runtime_error("can not read record " + std::to_string(recno) + " of \"" + table.DBFFileName() + "\"");
    if (to.Active()) to.Encrypt(static_cast<uint32_t>(recno), record.data(), size);
    file.seekp(header_length + static_cast<int64_t>(recno - 1) * size);
    file.write(reinterpret_cast<const char*>(record.data()), size);
  }
  Finish(file, copy);
}

// Every memo a record points at, read deciphered through the open table and
// written back enciphered with `to` over its content in the copy.
void RecipherMemos(qxdbf::TQxDBFNTX& table, qxdbf::TQxDBFCrypt& to, const std::string& copy) {
  fs::copy_file(table.LobFile().Name(), copy, fs::copy_options::overwrite_existing);
  qxdbf::TProxyStream proxy;
  proxy.AccessMode().SetAccessMode(qxdbf::kOpenReadWriteBit | qxdbf::kShareExclusiveBit);
  proxy.SetFileName(copy);
  proxy.Open();
  if (!proxy.IsOpen()) throw std::runtime_error("can not open \"" + copy + "\": " + proxy.LastErrorText());
  qxdbf::MemoFile memo(proxy);
  memo.Attach(table.LobFile().Format(), copy);
  memo.SetCipher(&to);
  std::set<uint32_t> done;
  std::vector<uint8_t> content;
  for (table.First(); !table.Eof(); table.Next()) {
    for (int i = 0; i < table.FieldCount(); ++i) {
      qxdbf::TField& field = table.Fields(i);
      uint32_t where = 0;
      qxdbf::MemoKind kind;
      if (!table.IsLobField(field) || !table.LobLocation(field, where, kind) || !done.insert(where).second) continue;
      if (table.LobContent(field, content)) memo.RewriteContent(where, kind, content);
    }
  }
  proxy.Close();
}

// Every page after the header, deciphered with `from`, enciphered with `to`.
void RecipherIndex(const std::string& path, qxdbf::TQxDBFCrypt& from, qxdbf::TQxDBFCrypt& to,
                   const std::string& copy) {
  std::fstream file = OpenCopy(path, copy);
  const auto size = static_cast<int64_t>(fs::file_size(copy));
  const qxntx::NtxPageCipher decipher(&from);
  const qxntx::NtxPageCipher encipher(&to);
  std::vector<uint8_t> page(qxntx::kNtxPageSize);
  for (int64_t at = qxntx::kNtxPageSize; at + qxntx::kNtxPageSize <= size; at += qxntx::kNtxPageSize) {
    file.seekg(at);
    file.read(reinterpret_cast<char*>(page.data()), qxntx::kNtxPageSize);
    decipher.Decipher(static_cast<uint32_t>(at), page.data(), qxntx::kNtxPageSize);
    encipher.Encipher(static_cast<uint32_t>(at), page.data(), qxntx::kNtxPageSize);
    file.seekp(at);
    file.write(reinterpret_cast<const char*>(page.data()), qxntx::kNtxPageSize);
  }
  Finish(file, copy);
}

}  // namespace

int CryptCommand(const std::vector<std::string>& args, const CipherSettings& target) {
  CryptArgs parsed;
  const std::string error = ParseCryptArgs(args, parsed);
  if (!error.empty()) {
    std::fprintf(stderr, "qxdbf crypt: %s\n", error.c_str());
    return 2;
  }
  qxdbf::TQxDBFNTX table;
  table.SetDBFFileName(parsed.table);
  table.AccessMode().SetAccessMode(qxdbf::kOpenReadWriteBit | qxdbf::kShareExclusiveBit);
  ApplyCipher(table.Crypt(), parsed.from);
  try {
    table.Open();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "qxdbf crypt: \"%s\" can not be held alone (is it open elsewhere?): %s\n",
                 parsed.table.c_str(), e.what());
    return 1;
  }
  if (!table.LobFileName().empty() && !table.LobFileOpen()) {
    std::fprintf(stderr, "qxdbf crypt: the memo file of \"%s\" can not be opened: %s\n", parsed.table.c_str(),
                 table.LobFileError().c_str());
    return 1;
  }
  qxdbf::TQxDBFCrypt to;
  ApplyCipher(to, target);

  std::vector<std::pair<std::string, std::string>> renames;  // copy, original
  try {
    renames.emplace_back(parsed.table + kCopySuffix, parsed.table);
    RecipherRecords(table, to, renames.back().first);
    if (table.LobFileOpen()) {
      renames.emplace_back(table.LobFile().Name() + kCopySuffix, table.LobFile().Name());
      RecipherMemos(table, to, renames.back().first);
    }
    for (const std::string& index : parsed.indexes) {
      renames.emplace_back(index + kCopySuffix, index);
      RecipherIndex(index, table.Crypt(), to, renames.back().first);
    }
  } catch (...) {
    std::error_code ignored;
    for (const auto& [copy, original] : renames) fs::remove(copy, ignored);
    throw;
  }
  // Each rename is whole; a kill between two of them leaves the files
  // already renamed in the new cipher (the table goes last).
  const int records = table.RecordCount();
  for (size_t i = renames.size(); i-- > 0;) fs::rename(renames[i].first, renames[i].second);
  table.Close();
  std::printf("%s: %d records re-enciphered\n", parsed.table.c_str(), records);
  return 0;
}

}  // namespace qxdbf_cli
