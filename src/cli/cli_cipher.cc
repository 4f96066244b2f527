/*
 * Reads the table cipher options out of a command line and applies them to tables.
 * TakeCipherOptions fills a CipherSettings, SetCommandCipher stores it in one function-local
 * static, and ApplyCipher later gives a table's crypt object that method and password.
 */
#include "cli/cli_cipher.h"

#include <fstream>
#include <stdexcept>

namespace qxdbf_cli {

namespace {

// The static is built on first use and shared by every caller in the process.
CipherSettings& StoredCipher() {
  static CipherSettings settings;
  return settings;
}

}  // namespace

const CipherSettings& CommandCipher() { return StoredCipher(); }

bool ParseCipherName(const std::string& name, qxdbf::TCryptMethod& out) {
  if (name == "none") out = qxdbf::cmNone;
  else if (name == "xor") out = qxdbf::cmXOR;
  else if (name == "gost") out = qxdbf::cmGost;
  else if (name == "gost1") out = qxdbf::cmGost1;
  else return false;
  return true;
}

std::string ReadPasswordFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("can not read the password file \"" + path + "\"");
  std::string line;
  std::getline(in, line);
  // A trailing CR is dropped, so a file saved with CRLF line ends gives the same password; an
  // empty file gives an empty one.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// Other arguments are copied to kept, and args is replaced only on success, so an error leaves it
// untouched. Example: t.dbf --cipher xor --password pw leaves args as t.dbf, with method xor and
// password pw.
std::string TakeCipherOptions(std::vector<std::string>& args, CipherSettings& out) {
  std::vector<std::string> kept;
  bool password_given = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg != "--cipher" && arg != "--password" && arg != "--password-file") {
      kept.push_back(arg);
      continue;
    }
    if (i + 1 >= args.size()) return arg + " needs a value";
    const std::string& value = args[++i];
    if (arg == "--cipher") {
      if (!ParseCipherName(value, out.method)) return "unknown cipher \"" + value + "\" (none, xor, gost or gost1)";
    } else {
      if (password_given) return "give one --password or --password-file";
      out.password = arg == "--password" ? value : ReadPasswordFile(value);
      password_given = true;
    }
  }
  // This also refuses --cipher none given with a password.
  if (password_given && out.method == qxdbf::cmNone) return "--password needs --cipher";
  args = std::move(kept);
  return "";
}

void SetCommandCipher(const CipherSettings& settings) { StoredCipher() = settings; }

void ApplyCipher(qxdbf::TQxDBFCrypt& crypt, const CipherSettings& settings) {
  // The crypt is deactivated first, then given method and password, then made active only for a
  // method other than none.
  crypt.SetActive(false);
  crypt.SetCryptMethod(settings.method);
  crypt.SetPassword(settings.password);
  crypt.SetActive(settings.method != qxdbf::cmNone);
}

void ApplyCipher(qxdbf::TQxSmartDBF& table) {
  if (CommandCipher().method != qxdbf::cmNone) ApplyCipher(table.Crypt(), CommandCipher());
}

}  // namespace qxdbf_cli
