// Field values as the tool prints and takes them.
//
// Text without trailing blanks, numbers with "." and their stored decimals,
// dates as YYYY-MM-DD, date-times as YYYY-MM-DD HH:MM:SS, T or F, NULL as
// an empty value; memo pointers and other byte fields as their stored bytes
// in hexadecimal digits, or as the block number when they hold it in
// right-aligned digits (memo pointers of older tables). Text is in the
// terminal's UTF-8 and converted from and to the table's code page, unless
// the options ask for the raw bytes.
// Whatever CellText gives, AssignText takes back.
#pragma once

#include <string>

#include "cli/cli_options.h"
#include "dbf/field.h"

namespace qxdbf_cli {

std::string CellText(qxdbf::TField& field, const CliOptions& options);

// Sets `field` of the record being edited or appended. Raises
// EQxDBFBadArgument for a value the field cannot take, including text
// longer than the field (never cut short).
void AssignText(qxdbf::TField& field, const std::string& value, const CliOptions& options);

// A field name given on the command line, in the table's bytes.
std::string TableFieldName(const std::string& name, const CliOptions& options);
// A field name as the terminal shows it.
std::string ShownFieldName(const std::string& name, const CliOptions& options);

}  // namespace qxdbf_cli
