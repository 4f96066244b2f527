/*
 * Runs the qxdbf program through /bin/sh with every argument quoted and its standard input, output
 * and error redirected to files in the test's directory, then returns the exit status and both
 * outputs as text. ReadText and WriteText move whole files as raw bytes, so the output is compared
 * exactly as printed.
 */
#include "tool_run.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace qxdbf_cli_test {

namespace {

// Wraps text in single quotes for the shell; each embedded quote becomes '\'' (close the quote,
// add an escaped quote, reopen), so it's becomes 'it'\''s' and reaches the program unchanged.
std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

ToolRun RunQxdbf(const qxdbf_test::TempDir& dir, const std::vector<std::string>& args, const std::string& input) {
  const std::string out = dir.File(".out.txt"), err = dir.File(".err.txt"), in = dir.File(".in.txt");
  WriteText(in, input);
  // exec replaces the shell by the tool, so the status the shell reports is the tool's own.
  std::string command = "exec " + Quoted(qxdbf_test::CliProgram());
  for (const std::string& a : args) command += " " + Quoted(a);
  command += " <" + Quoted(in) + " >" + Quoted(out) + " 2>" + Quoted(err);
  ToolRun run;
  run.status = qxdbf_test::RunProgram({"/bin/sh", "-c", command});
  run.out = ReadText(out);
  run.err = ReadText(err);
  // The three files are removed once read, so they do not linger among the test's files.
  for (const std::string& file : {out, err, in}) std::filesystem::remove(file);
  return run;
}

}  // namespace qxdbf_cli_test
