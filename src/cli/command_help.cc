/*
 * Holds the help texts of the qxdbf commands as constant strings, one per command, plus notes that
 * apply to all of them. Each starts with a usage line giving the operands and options, then says
 * what the command does and what each option means. The option names and defaults they state are
 * tied to CliOptions, ParseOptions and the cipher options, so a change to those needs the matching
 * text changed here.
 */
#include "cli/command_help.h"

namespace qxdbf_cli {

// The only text with no option list: info takes the FILE operand alone.
const char* const kInfoHelp =
    "usage: qxdbf info FILE\n"
    "\n"
    "The header of a table: version, date of last update, header and record\n"
    "length, record count, table flags, code page, memo file, and every field\n"
    "(name, type, length, decimals, offset). The table is opened read-only.\n";

// The --filter, --nocase, --no-partial, --deleted, --oem and --raw named here are flags CliOptions
// keeps; --format, --fields, --limit, --hex and the index options have no field there.
const char* const kDumpHelp =
    "usage: qxdbf dump FILE [--format csv|tsv|jsonl|json] [--fields A,B,C] [--limit N] [--no-header]\n"
    "                 [--deleted] [--oem] [--raw] [--hex] [--filter EXPR [--nocase] [--no-partial]]\n"
    "                 [--index FILE.ntx [--recno] [--seek KEY [--soft] [--partial]] [--range LO HI]\n"
    "                 [--raw-key]]\n"
    "\n"
    "The records, deleted ones left out.\n"
    "  --format F     csv (the default: a header row, then one record a line), tsv\n"
    "                 (tab-separated; tab, line end and backslash as \\t, \\n, \\\\),\n"
    "                 jsonl (one JSON object a line) or json (one array); JSON values\n"
    "                 are typed: numbers, true/false, dates as \"YYYY-MM-DD\", null\n"
    "  --fields A,B   only these fields, in this order\n"
    "  --limit N      at most N records\n"
    "  --no-header    no header row (csv and tsv)\n"
    "  --deleted      deleted records too, marked \"*\" in a first column (\"_deleted\"\n"
    "                 in JSON)\n"
    "  --filter EXPR  only the records the expression accepts (--nocase: texts\n"
    "                 compare without case; --no-partial: a trailing \"*\" in = is no\n"
    "                 prefix pattern)\n"
    "  --hex          binary memos as hexadecimal digits\n"
    "  --oem, --raw   text in code page 850; the table's bytes unconverted\n"
    "  --index F.ntx  in the order of that index (given once); --recno puts the\n"
    "                 record number first; --seek KEY starts at KEY (--soft: at the\n"
    "                 first key not below it; --partial: KEY may be a prefix);\n"
    "                 --range LO HI keeps to the keys from LO to HI; keys are values\n"
    "                 as dump prints them, or stored-key text with --raw-key\n";

// Every option named here maps onto a CliOptions field: filter, filter_nocase, filter_no_partial,
// deleted, oem and raw.
const char* const kCountHelp =
    "usage: qxdbf count FILE [--filter EXPR [--nocase] [--no-partial]] [--deleted] [--oem] [--raw]\n"
    "\n"
    "The number of records, deleted ones left out unless --deleted; with --filter\n"
    "only those the expression accepts (as dump --filter).\n";

// The example field list shows the NAME TYPE [LEN [DEC]] form that create --fields expects, with D
// and L written without a length.
const char* const kSchemaHelp =
    "usage: qxdbf schema FILE [--json]\n"
    "\n"
    "The fields of a table in the form qxdbf create --fields takes\n"
    "(\"CODIGO C 6, NOME C 40, PRECO N 12 2, DATA D, ATIVO L\"), then, on a second\n"
    "line, the --version and --codepage that recreate its header; with --json one\n"
    "JSON object with the version, the code page and the fields.\n";

// The type letters allowed grow with --version: G needs foxpro or vfp; Y, T, B, V and Q need vfp;
// @, + and O need dbase7. Replacing an existing file needs --force.
const char* const kCreateHelp =
    "usage: qxdbf create FILE (--fields \"NAME TYPE [LEN [DEC]], ...\" | --like OTHER.dbf)\n"
    "                   [--version dbase3|dbase4|dbase7|foxpro|vfp] [--codepage N] [--force]\n"
    "\n"
    "Creates an empty table. Types: C text (LEN up to 254), N and F numbers (LEN up\n"
    "to 20, DEC decimals), D date, L logical, M memo; G general with foxpro and\n"
    "vfp; I integer, Y currency, T date-time, B double, V varchar, Q varbinary with\n"
    "vfp; @ timestamp, + autoincrement, I, O double with dbase7.\n"
    "  --like OTHER   the fields, version and code page of another table\n"
    "  --version V    the table format: dbase3 (the default), dbase4, dbase7, foxpro,\n"
    "                 vfp\n"
    "  --codepage N   the code page the table's text is kept in (437, 850, 852,\n"
    "                 866, 1250, 1251, 1252, ...), recorded in its header\n"
    "  --force        replace an existing file (refused otherwise)\n"
    "The table is written under a temporary name and renamed into place.\n";

// --round and --date-format match CliOptions::round and date_format; --stop-on-error and
// --keep-going are alternatives, the first being the default.
const char* const kImportHelp =
    "usage: qxdbf import FILE DATA [--format csv|tsv|jsonl|json] [--stop-on-error | --keep-going]\n"
    "                   [--dry-run] [--exclusive] [--round] [--date-format FORMAT] [--oem] [--raw]\n"
    "                   [--wait SECONDS] [--index FILE.ntx]... [--no-index-warning]\n"
    "\n"
    "Appends the rows of DATA (\"-\": standard input) in a form dump writes: CSV or\n"
    "TSV whose header row names the fields (a column \"*\" holds the deletion mark,\n"
    "a RECNO column is skipped), or JSON Lines or a JSON array of flat objects\n"
    "(\"_deleted\" the mark). The format is --format or the name's extension (.tsv,\n"
    ".jsonl, .json; CSV otherwise). Values are taken as append takes them.\n"
    "  --stop-on-error  a bad row stops the import before it is written (the\n"
    "                 default); the rows before it stay, and their count is said\n"
    "  --keep-going   a bad row is reported and skipped\n"
    "  --dry-run      checks every row, writes nothing\n"
    "  --exclusive    opens the table for this program alone: no locks, one write a\n"
    "                 record (other programs are kept out meanwhile)\n"
    "  --round, --date-format, --no-index-warning  as for append\n"
    "Every bad row is reported as \"line N, field F: reason\".\n";

// With --recno N only that record is evaluated; --key prints the key text an index would store
// instead of the plain value.
const char* const kEvalHelp =
    "usage: qxdbf eval FILE EXPR [--key] [--recno N] [--oem] [--raw]\n"
    "\n"
    "The value of an expression for every record (or record N): the record\n"
    "number, a tab and the value; with --key the key text an index stores,\n"
    "between quotes.\n";

// The 4-second --wait default stated here is CliOptions::wait_seconds, which LockAttempts turns
// into 4000 one-millisecond attempts; ParseOptions accepts 0 to 3600 seconds.
const char* const kAppendHelp =
    "usage: qxdbf append FILE (FIELD=VALUE... | --stdin | --blank) [--round] [--date-format FORMAT]\n"
    "                   [--oem] [--raw] [--wait SECONDS] [--index FILE.ntx]... [--no-index-warning]\n"
    "\n"
    "Appends one record and prints its number; with --stdin one record for each\n"
    "line of standard input (FIELD=VALUE pairs separated by tabs), the numbers\n"
    "printed out before more input is waited for.\n"
    "  --blank        append a record with every field empty (refused otherwise)\n"
    "  --round        round a number with more decimals than its field (refused\n"
    "                 otherwise)\n"
    "  --date-format F  dates as written in F (DD/MM/YYYY, MM-DD-YYYY, ...: DD, MM\n"
    "                 and YYYY with any separators) instead of YYYY-MM-DD\n"
    "  --index F.ntx  keep that index current (repeatable); an index beside the\n"
    "                 table with its name stem and not given is named in a warning\n"
    "                 that it goes stale (--no-index-warning silences it)\n"
    "  --wait S       retry a lock another program holds for S seconds (4)\n";

// Shares every option with append except --stdin and --blank; RECNO names the one record to
// change.
const char* const kSetHelp =
    "usage: qxdbf set FILE RECNO FIELD=VALUE... [--round] [--date-format FORMAT] [--oem] [--raw]\n"
    "                 [--wait SECONDS] [--index FILE.ntx]... [--no-index-warning]\n"
    "\n"
    "Changes fields of one record; the options as for append.\n";

// Deletion only sets the mark; the record stays in the file until pack removes deleted records.
const char* const kDeleteHelp =
    "usage: qxdbf delete FILE RECNO [--wait SECONDS] [--index FILE.ntx]... [--no-index-warning]\n"
    "\n"
    "Sets the deletion mark of one record.\n";

// Takes the same options as delete, clearing the mark instead of setting it.
const char* const kRecallHelp =
    "usage: qxdbf recall FILE RECNO [--wait SECONDS] [--index FILE.ntx]... [--no-index-warning]\n"
    "\n"
    "Clears the deletion mark of one record.\n";

// One of the four lock kinds is picked and held for --seconds S; status 3 marks a refused lock.
const char* const kLockHelp =
    "usage: qxdbf lock FILE (--file | --header | --record N | --exclusive) --seconds S\n"
    "\n"
    "Holds one lock (or the file opened exclusively) for S seconds, then releases\n"
    "it; prints \"locked\" and \"unlocked\". Status 3 when the lock is refused.\n";

// FIELDS and VALUES are both split at ';' and paired in order; --index may be repeated.
const char* const kLocateHelp =
    "usage: qxdbf locate TABLE FIELDS VALUES [--partial] [--nocase] [--oem] [--raw] [--index FILE.ntx]...\n"
    "\n"
    "The number of the first record whose FIELDS hold the VALUES (both\n"
    "\";\"-separated); status 1 when none.\n";

// Takes locate's operands and options, plus RESULTFIELDS, which are printed as one CSV line.
const char* const kLookupHelp =
    "usage: qxdbf lookup TABLE FIELDS VALUES RESULTFIELDS [--partial] [--nocase] [--oem] [--raw]\n"
    "                    [--index FILE.ntx]...\n"
    "\n"
    "The RESULTFIELDS of the record locate finds, as one CSV line.\n";

// Four subcommands share one text; --method lists ten build methods for create, and create takes
// the fastest one when none is named.
const char* const kIndexHelp =
    "usage: qxdbf index info FILE.ntx\n"
    "       qxdbf index verify TABLE FILE.ntx...\n"
    "       qxdbf index keys TABLE FILE.ntx [--range LO HI] [--raw-key] [--oem] [--raw]\n"
    "       qxdbf index create TABLE FILE.ntx --key EXPR [--for EXPR] [--unique] [--descend]\n"
    "                          [--method insert|compact|quick|binary|redblack|avl|trie|merge|merge4|merge8]\n"
    "\n"
    "info: the header of an NTX index file; verify: check indexes against the\n"
    "table (\"ok\", or the fault found and status 1); keys: the entries in index\n"
    "order (record number, key in hex, key as text); create: build one from the\n"
    "table (by the fastest method unless --method names one).\n";

// Reindex takes the same --method names as index create and rewrites the given files where they
// are.
const char* const kReindexHelp =
    "usage: qxdbf reindex TABLE FILE.ntx... [--method NAME]\n"
    "\n"
    "Rebuilds index files from the table, in place.\n";

// The statuses 0, 1 and 2 are those CheckCommand returns: 0 when no finding was printed, 1 with
// any, 2 when the arguments or the table cannot be read.
const char* const kCheckHelp =
    "usage: qxdbf check TABLE [--index FILE.ntx...] [--json]\n"
    "\n"
    "Reads the table (shared) and says what is wrong with it, its memo file and\n"
    "the given indexes, one finding a line with the record number and field where\n"
    "it applies; --json prints each finding as a JSON line. Status 0 when clean,\n"
    "1 with findings, 2 when the table cannot be read.\n";

// The backup is a precondition: without it repair does nothing, and --dry-run only prints the
// planned steps. Values that do not decode are reported but never rewritten.
const char* const kRepairHelp =
    "usage: qxdbf repair TABLE [--index FILE.ntx...] [--dry-run]\n"
    "\n"
    "Holds the table exclusively and, after writing a backup TABLE.bak-<date-time>\n"
    "beside it (refusing to run without one), sets the header's record count from\n"
    "the file, moves a partial last record into TABLE.partial-<date-time>, writes\n"
    "the end-of-file mark and builds the given indexes anew. Values that do not\n"
    "decode are listed, never changed. --dry-run prints what it would do.\n";

// Like repair and zap, pack holds the table exclusively and writes a dated backup before changing
// anything.
const char* const kPackHelp =
    "usage: qxdbf pack TABLE [--index FILE.ntx...]\n"
    "\n"
    "Holds the table exclusively and, after a backup TABLE.bak-<date-time>, removes\n"
    "the deleted records, compacts the memo file and builds the given indexes anew.\n";

// Zap removes every record, not only deleted ones, and empties the indexes rather than rebuilding
// them.
const char* const kZapHelp =
    "usage: qxdbf zap TABLE [--index FILE.ntx...]\n"
    "\n"
    "Holds the table exclusively and, after a backup TABLE.bak-<date-time>, removes\n"
    "every record and empties the given indexes.\n";

// --cipher here is the target and the --from options the source; ParseCipherName accepts the same
// none, xor, gost and gost1 names. The copies are renamed into place only after all of them are
// complete.
const char* const kCryptHelp =
    "usage: qxdbf crypt TABLE --cipher none|xor|gost|gost1 [--password PW | --password-file PATH]\n"
    "                   [--from-cipher M (--from-password PW | --from-password-file PATH)]\n"
    "                   [--index FILE.ntx...]\n"
    "\n"
    "Holds the table alone and re-enciphers its records, its memo file and the\n"
    "given index files from the --from cipher (none by default) to --cipher: each\n"
    "file is written as a copy, and the copies are renamed into place once all\n"
    "are complete. The built-in ciphers are weak: they keep casual readers out,\n"
    "not someone who wants the data.\n";

// The defaults named here match the code: Windows-1252 is CliOptions::Page's fallback, 4 seconds
// is wait_seconds, and --cipher with --password or --password-file is what TakeCipherOptions
// removes from every command line.
const char* const kGeneralNotes =
    "Values are given as dump prints them, in the terminal's UTF-8; the table's\n"
    "text is in the code page its header names (Windows-1252 when it names none),\n"
    "or code page 850 with --oem. --raw passes the table's bytes unconverted.\n"
    "Writes use a shared open and Clipper-compatible locks, retrying a lock\n"
    "another program holds for --wait seconds (4 by default). --verbose shows\n"
    "errors with the engine's own wording. Every command takes --cipher\n"
    "xor|gost|gost1 with --password PW or --password-file PATH for an enciphered\n"
    "table.\n";

}  // namespace qxdbf_cli
