// qxdbf: an administrator's look into a DBF table.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "cli/cli_cipher.h"
#include "cli/cli_commands.h"
#include "cli/index_build.h"
#include "expr/table_filter.h"

namespace {

void Usage(FILE* out = stderr) {
  std::fprintf(out,
               "usage: qxdbf --version | --help\n"
               "       qxdbf info FILE\n"
               "       qxdbf dump FILE [--deleted] [--oem] [--raw] [--filter EXPR [--nocase] [--no-partial]]\n"
               "                 [--index FILE.ntx [--recno] [--seek KEY [--soft] [--partial]] [--range LO HI]\n"
               "                 [--raw-key]]\n"
               "       qxdbf eval FILE EXPR [--key] [--recno N] [--oem] [--raw]\n"
               "       qxdbf append FILE (FIELD=VALUE... | --stdin) [--oem] [--raw] [--wait SECONDS]\n"
               "                 [--index FILE.ntx]...\n"
               "       qxdbf set FILE RECNO FIELD=VALUE... [--oem] [--raw] [--wait SECONDS] [--index FILE.ntx]...\n"
               "       qxdbf delete FILE RECNO [--wait SECONDS] [--index FILE.ntx]...\n"
               "       qxdbf recall FILE RECNO [--wait SECONDS] [--index FILE.ntx]...\n"
               "       qxdbf lock FILE (--file | --header | --record N | --exclusive) --seconds S\n"
               "       qxdbf locate TABLE FIELDS VALUES [--partial] [--nocase] [--oem] [--raw] [--index FILE.ntx]...\n"
               "       qxdbf lookup TABLE FIELDS VALUES RESULTFIELDS [--partial] [--nocase] [--oem] [--raw]\n"
               "                    [--index FILE.ntx]...\n"
               "       qxdbf index info FILE.ntx\n"
               "       qxdbf index verify TABLE FILE.ntx...\n"
               "       qxdbf index keys TABLE FILE.ntx [--range LO HI] [--raw-key] [--oem] [--raw]\n"
               "       qxdbf index create TABLE FILE.ntx --key EXPR [--for EXPR] [--unique] [--descend]\n"
               "                          [--method insert|compact|quick|binary|redblack|avl|trie|merge|merge4|merge8]\n"
               "       qxdbf reindex TABLE FILE.ntx... [--method NAME]\n"
               "       qxdbf crypt TABLE --cipher none|xor|gost|gost1 [--password PW]\n"
               "                   [--from-cipher M --from-password PW] [--index FILE.ntx]...\n"
               "  info   header, record count and field descriptors of a table\n"
               "  dump   the records as CSV (deleted ones only with --deleted; with --filter\n"
               "         only those the expression accepts)\n"
               "  eval   the value of an expression for every record (or record N); with\n"
               "         --key the key text an index stores, between quotes\n"
               "         (--index: in the order of that index, from the --seek key, within --range;\n"
               "         keys are values as dump prints them, built through the index's key\n"
               "         expression; --raw-key: the stored key text)\n"
               "  append, set, delete, recall   change records beside other programs\n"
               "         (--index: keeping the keys of that index current; repeatable;\n"
               "         append --stdin: one record a line, FIELD=VALUE pairs separated by tabs)\n"
               "  index  info: the header of an NTX index file; verify: check indexes against\n"
               "         the table (\"ok\", or the fault found and status 1); create: build one\n"
               "         from the table (by the fastest method unless --method names one); keys:\n"
               "         the entries in index order (record number, key in hex, key as text)\n"
               "  reindex  rebuild index files from the table, in place\n"
               "  crypt  re-encipher a table's records and index files (held alone; copies\n"
               "         renamed into place)\n"
               "Every command takes --cipher xor|gost|gost1 with --password PW or\n"
               "--password-file PATH for an enciphered table (a weak cipher, not protection\n"
               "of secrets).\n"
               "  locate the number of the first record whose FIELDS hold the VALUES (\";\"-separated;\n"
               "         status 1 when none, 2 when refused); lookup: its RESULTFIELDS as CSV\n"
               "  lock   hold one lock (or the file opened exclusively) for S seconds, then release it\n"
               "Values are given as dump prints them, in the terminal's UTF-8; the table's\n"
               "text is in the code page its header names (Windows-1252 when it names none),\n"
               "or code page 850 with --oem. --raw passes the table's\n"
               "bytes unconverted. Writes use a shared open and Clipper-compatible locks,\n"
               "retrying a lock another program holds for --wait seconds (4 by default).\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    Usage();
    return 2;
  }
  const std::string command = argv[1];
  if (command == "--version") {
    std::printf("qxdbf %s\n", VELTRIX_VERSION);
    return 0;
  }
  if (command == "--help" || command == "-h") {
    Usage(stdout);
    return 0;
  }
  std::vector<std::string> args(argv + 2, argv + argc);
  qxexpr::RegisterTableFilters();
  try {
    qxdbf_cli::CipherSettings cipher;
    if (const std::string error = qxdbf_cli::TakeCipherOptions(args, cipher); !error.empty()) {
      std::fprintf(stderr, "qxdbf: %s\n", error.c_str());
      return 2;
    }
    if (command == "crypt") return qxdbf_cli::CryptCommand(args, cipher);
    qxdbf_cli::SetCommandCipher(cipher);
    if (command == "eval") return qxdbf_cli::EvalCommand(args);
    if (command == "info") return qxdbf_cli::InfoCommand(args);
    if (command == "dump") return qxdbf_cli::DumpCommand(args);
    if (command == "append") return qxdbf_cli::AppendCommand(args);
    if (command == "set") return qxdbf_cli::SetCommand(args);
    if (command == "delete") return qxdbf_cli::MarkCommand(args, true);
    if (command == "recall") return qxdbf_cli::MarkCommand(args, false);
    if (command == "lock") return qxdbf_cli::LockCommand(args);
    if (command == "locate") return qxdbf_cli::LocateCommand(args);
    if (command == "lookup") return qxdbf_cli::LookupCommand(args);
    if (command == "index") return qxdbf_cli::IndexCommand(args);
    if (command == "reindex") return qxdbf_cli::ReindexCommand(args);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "qxdbf: %s\n", e.what());
    return 1;
  }
  Usage();
  return 2;
}
