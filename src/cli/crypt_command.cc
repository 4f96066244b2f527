// `qxdbf crypt TABLE --cipher none|xor|gost|gost1 [--password PW]
//  [--from-cipher M --from-password PW | --from-password-file PATH]
//  [--index FILE.ntx]...`: re-enciphers a table's records, its memo file
// and the given index files from one cipher to another.
//
// The table is held open exclusively for the whole run, so no other
// program has it open (the open is refused otherwise). Every file is
// re-enciphered into a copy beside it (FILE.new) and the copies are put in
// place together through the swap journal of the maintenance commands
// (dbf/file_swap.h): a kill or a full disk before the journal is in place
// leaves the originals untouched, and a kill after it leaves a change the
// next crypt, repair, pack or zap of the table finishes before anything
// else, so the table, its memo file and its indexes never stay in two
// ciphers. A run that finds such a change finishes it and stops: the
// files are then in the cipher that change was going to, which may not be
// the --from cipher given this time.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/cli_cipher.h"
#include "cli/table_rewrite_run.h"
#include "dbf/coding.h"
#include "dbf/dbf_ntx.h"
#include "dbf/file_swap.h"
#include "dbf/memo_file.h"
#include "dbf/table_header.h"
#include "ntx/ntx_format.h"
#include "ntx/ntx_page_cipher.h"

namespace qxdbf_cli {

namespace {

namespace fs = std::filesystem;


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
  uint8_t head[qxdbf::kHeaderSize] = {};
  file.read(reinterpret_cast<char*>(head), sizeof head);
  const int64_t header_length = qxdbf::DecodeLE16(head + qxdbf::kHeaderLengthOffset);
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
  // A change a killed run decided is finished first (the table is held).
  const std::vector<std::string> finished =
      qxdbf::FileSwap::FinishInterrupted(parsed.table, ChangedFiles(parsed.table, parsed.indexes));
  if (!finished.empty()) {
    for (const std::string& line : finished) std::fprintf(stderr, "%s\n", line.c_str());
    std::fprintf(stderr,
                 "qxdbf crypt: an interrupted change of \"%s\" was finished; its files are now in the cipher "
                 "that change was going to. Nothing else was done.\n",
                 parsed.table.c_str());
    return 1;
  }
  qxdbf::TQxDBFCrypt to;
  ApplyCipher(to, target);

  qxdbf::FileSwap swap(parsed.table);
  try {
    RecipherRecords(table, to, swap.NewFileFor(parsed.table));
    if (table.LobFileOpen()) RecipherMemos(table, to, swap.NewFileFor(table.LobFile().Name()));
    for (const std::string& index : parsed.indexes) RecipherIndex(index, table.Crypt(), to, swap.NewFileFor(index));
  } catch (...) {
    swap.Abandon();
    throw;
  }
  const int records = table.RecordCount();
  swap.Commit();
  table.Close();
  std::printf("%s: %d records re-enciphered\n", parsed.table.c_str(), records);
  return 0;
}

}  // namespace qxdbf_cli
