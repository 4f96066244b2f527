/*
 * Turns the monitor's arguments into a CommandLine, supplies the --help text, and reads the
 * environment so the caller can choose between a window and a headless run and know whether
 * standard output is the systemd journal. ParseCommandLine walks the arguments once and returns at
 * the first bad option, with the fields after it left at their defaults. Positional words are
 * collected in order, and the third is checked against the bridge's mode words once the loop ends.
 * The environment checks use only variables and standard output's file status, so they can run
 * before any Qt object exists.
 */
#include "ui/command_line.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace veltrix::ui {

namespace {

// A variable set to the empty string counts as unset, so DISPLAY="" does not count as a display.
bool EnvSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

// The mode words the bridge knows, in the spellings it tests them in
// ("sem_estoque" in any case); an empty word is no mode.
bool KnownModeWord(const std::string& word) {
  // The lower-case copy is used only for sem_estoque; delete and nao_importa_venda must be all
  // lower or all upper case, so "Delete" is rejected.
  std::string lower = word;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // The empty word is accepted, so an empty third argument runs with no mode.
  return word.empty() || word == "delete" || word == "DELETE" || word == "nao_importa_venda" ||
         word == "NAO_IMPORTA_VENDA" || lower == "sem_estoque";
}

}  // namespace

CommandLine ParseCommandLine(int argc, const char* const* argv) {
  CommandLine line;
  // Starts at 1 to skip the program name.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == kHeadlessOption) {
      line.headless = true;
    } else if (arg == "--log-times") {
      line.log_times = true;
    } else if (arg == "--status-file") {
      // An empty next argument is refused as a path; a valid path is consumed by ++i, so it never
      // becomes a positional argument.
      if (i + 1 >= argc || std::string(argv[i + 1]).empty()) {
        line.error = "--status-file needs a path";
        return line;
      }
      line.status_file = argv[++i];
    } else if (arg == "--config") {
      if (i + 1 >= argc || std::string(argv[i + 1]).empty()) {
        line.error = "--config needs a path";
        return line;
      }
      line.config_file = argv[++i];
    } else if (arg == "--version") {
      line.version = true;
    } else if (arg == "--help" || arg == "-h") {
      line.help = true;
    } else if (arg.size() > 2 && arg.rfind("--", 0) == 0) {
      line.error = "unknown option " + arg;
      return line;
    } else {
      line.args.push_back(arg);
    }
  }
  // A misspelt mode would run the shop in normal mode without a word: with
  // its sales imported, or its catalogue not emptied, against the intent.
  if (line.args.size() >= 3 && !KnownModeWord(line.args[2]))
    line.error = "unknown mode word \"" + line.args[2] + "\" (delete, nao_importa_venda or sem_estoque)";
  // When error is set, callers must not use the other fields.
  return line;
}

// The text ends with a newline, so callers print it as it is, right after their own "\n".
std::string HelpText() {
  return "usage: veltrix-monitor [DATA_DIR] [DATABASE] [MODE] [--headless] [--log-times]\n"
         "                       [--status-file PATH] [--config PATH]\n"
         "       veltrix-monitor --version | --help\n"
         "\n"
         "Moves sales, stock, sellers, users, Z-reductions and NFC-e invoices between the\n"
         "legacy DBF tables and the point-of-sale database, beside the legacy programs.\n"
         "\n"
         "  DATA_DIR            the legacy data directory (kq000006.dat and its siblings)\n"
         "  DATABASE            the point-of-sale database: a local path (embedded engine)\n"
         "                      or host:path on a Firebird server (ISC_USER, ISC_PASSWORD)\n"
         "  MODE                delete (empty the point-of-sale catalogue and users first),\n"
         "                      nao_importa_venda (do not import sales) or sem_estoque\n"
         "                      (always report stock 1000 to the point of sale)\n"
         "  --headless          run without a window, the log on standard output; also\n"
         "                      the default when no display is configured\n"
         "  --log-times         stamp headless log lines with the local date and time even\n"
         "                      on the systemd journal (elsewhere they always are)\n"
         "  --status-file PATH  keep a one-line status there after every timer run: last\n"
         "                      tick, last transfer, pending sales, pending write-downs,\n"
         "                      last error\n"
         "  --config PATH       the legacy indexes to keep current, one line per table\n"
         "                      (kq000006.dat = prodcod.ntx, prodnome.ntx); by default\n"
         "                      veltrix.ini in DATA_DIR, when it exists\n"
         "  --version           print the version and exit\n"
         "\n"
         "Without DATA_DIR and DATABASE it makes a demo under ./veltrix-demo and runs on it.\n"
         "SIGINT and SIGTERM act as \"Fechar\": refused while sales are pending.\n";
}

// Any one non-empty variable is enough; whether the display actually answers is left to
// DisplayReachable.
bool DisplayConfigured() { return EnvSet("DISPLAY") || EnvSet("WAYLAND_DISPLAY") || EnvSet("QT_QPA_PLATFORM"); }

bool StdoutIsJournal() {
  const char* stream = std::getenv("JOURNAL_STREAM");
  if (stream == nullptr) return false;
  unsigned long long device = 0, inode = 0;
  // JOURNAL_STREAM holds "device:inode"; with "8:12345", both numbers must parse or the answer is
  // false.
  if (std::sscanf(stream, "%llu:%llu", &device, &inode) != 2) return false;
  struct stat st;
  if (fstat(STDOUT_FILENO, &st) != 0) return false;
  // Both numbers must match standard output's own device and inode, so a child that inherited the
  // variable but has its output redirected elsewhere answers false.
  return static_cast<unsigned long long>(st.st_dev) == device &&
         static_cast<unsigned long long>(st.st_ino) == inode;
}

}  // namespace veltrix::ui
