// What `qxdbf COMMAND --help` prints for each command: the usage lines
// first (up to the first empty line; `qxdbf --help` lists them), then what
// the command does and its options. Every option a command takes is named
// in its help: the tool refuses an option its command's help does not name.
#pragma once

namespace qxdbf_cli {

extern const char* const kInfoHelp;
extern const char* const kDumpHelp;
extern const char* const kCountHelp;
extern const char* const kSchemaHelp;
extern const char* const kCreateHelp;
extern const char* const kImportHelp;
extern const char* const kEvalHelp;
extern const char* const kAppendHelp;
extern const char* const kSetHelp;
extern const char* const kDeleteHelp;
extern const char* const kRecallHelp;
extern const char* const kLockHelp;
extern const char* const kLocateHelp;
extern const char* const kLookupHelp;
extern const char* const kIndexHelp;
extern const char* const kReindexHelp;
extern const char* const kCheckHelp;
extern const char* const kRepairHelp;
extern const char* const kPackHelp;
extern const char* const kZapHelp;
extern const char* const kCryptHelp;

// The notes on values, code pages and locks that the general help ends with.
extern const char* const kGeneralNotes;

}  // namespace qxdbf_cli
