// The table cipher options every command takes: --cipher xor|gost|gost1
// with --password PW or --password-file PATH (the first line of the file,
// so the secret need not appear on the command line). They are taken out
// of the arguments before the command sees them, and applied to every
// table the command opens.
#pragma once

#include <string>
#include <vector>

#include "dbf/dbf_crypt.h"
#include "dbf/smart_dbf.h"

namespace qxdbf_cli {

struct CipherSettings {
  qxdbf::TCryptMethod method = qxdbf::cmNone;
  std::string password;
};

// Reads "none", "xor", "gost" or "gost1"; false for another name.
bool ParseCipherName(const std::string& name, qxdbf::TCryptMethod& out);
// Reads the first line of `path` as a password; raises when unreadable.
std::string ReadPasswordFile(const std::string& path);

// Removes --cipher, --password and --password-file (with their values)
// from `args` into `out`. Answers an error text, empty when all is well.
std::string TakeCipherOptions(std::vector<std::string>& args, CipherSettings& out);

// The settings main took from the command line, applied by ApplyCipher.
void SetCommandCipher(const CipherSettings& settings);
const CipherSettings& CommandCipher();
// Gives `table` the command's cipher (nothing without --cipher).
// REQUIRES: the table is closed.
void ApplyCipher(qxdbf::TQxSmartDBF& table);
void ApplyCipher(qxdbf::TQxDBFCrypt& crypt, const CipherSettings& settings);

// `crypt TABLE ...` (crypt_command.cc): re-enciphers the table's records
// and the given index files into `target`.
int CryptCommand(const std::vector<std::string>& args, const CipherSettings& target);

}  // namespace qxdbf_cli
