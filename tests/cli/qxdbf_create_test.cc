// qxdbf create and schema: a structure written as text makes a table, and
// the table's schema makes the same table again.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "test_util.h"
#include "tool_run.h"

namespace {

using qxdbf_cli_test::RunQxdbf;
using qxdbf_cli_test::ToolRun;
using qxdbf_test::ReadAll;
using qxdbf_test::TempDir;

// Builds tables with create, from a --fields text or from --like, and prints them back with
// schema, either as a fields line plus an options line or as JSON. The round-trip test compares
// raw headers to show that schema's output, given back to create, makes the same table. The
// refusal test checks that every rejected create exits 2 or 1 and leaves the directory empty.
// Split cuts text at each newline and drops any text after the last one, which suits schema's
// output because it ends in a newline.
std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

// The header up to its terminator: equal headers describe equal tables.
std::vector<uint8_t> Header(const std::string& path) {
  // Bytes 8 and 9 hold the header length, low byte first; the peer table's 257 would be 0x01,
  // 0x01. The file must be at least that long.
  const std::vector<uint8_t> bytes = ReadAll(path);
  const size_t length = bytes[8] | (bytes[9] << 8);
  return std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
}

TEST(QxdbfCreate, SchemaGivesBackWhatCreatesTheSameHeader) {
  // One create run: the --fields text and options, schema's exact output, and the memo file
  // expected beside the table.
  struct Case {
    std::string fields;
    std::vector<std::string> options;
    std::string schema;  // what schema prints
    std::string memo;    // the memo file created beside, if any
  };
  // Lower-case names and type letters come back upper case ("codigo c 6" becomes "CODIGO C 6"). D
  // gets no length back, --version dbase3 is printed even when not given, and a code page given as
  // 0x57 prints back as 0x57. Memo fields make t.dbt for dbase3 and dbase4, and t.fpt for foxpro
  // and vfp.
  const Case cases[] = {
      {"CODIGO C 6, NOME C 40, PRECO N 12 2, DATA D, ATIVO L", {},
       "CODIGO C 6, NOME C 40, PRECO N 12 2, DATA D, ATIVO L\n--version dbase3\n", ""},
      {"codigo c 6, obs m", {"--codepage", "850"}, "CODIGO C 6, OBS M\n--version dbase3 --codepage 850\n", "t.dbt"},
      {"A C 10, B F 10 3, C M", {"--version", "dbase4", "--codepage", "1251"},
       "A C 10, B F 10 3, C M\n--version dbase4 --codepage 1251\n", "t.dbt"},
      {"A C 10, B N 5, G G, M M", {"--version", "foxpro", "--codepage", "0x57"},
       "A C 10, B N 5, G G, M M\n--version foxpro --codepage 0x57\n", "t.fpt"},
      {"A I, B Y, C T, D B, E V 10, F N 5 3, G M", {"--version", "vfp", "--codepage", "1252"},
       "A I, B Y, C T, D B, E V 10, F N 5 3, G M\n--version vfp --codepage 1252\n", "t.fpt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields);
    TempDir dir;
    std::vector<std::string> create = {"create", dir.File("t.dbf"), "--fields", c.fields};
    create.insert(create.end(), c.options.begin(), c.options.end());
    const ToolRun created = RunQxdbf(dir, create);
    ASSERT_EQ(created.status, 0) << created.err;
    // Only the cases that expect a memo file check for one; no case checks that a memo file is
    // absent.
    if (!c.memo.empty()) {
      EXPECT_TRUE(std::filesystem::exists(dir.File(c.memo)));
    }
    const ToolRun schema = RunQxdbf(dir, {"schema", dir.File("t.dbf")});
    ASSERT_EQ(schema.status, 0) << schema.err;
    EXPECT_EQ(schema.out, c.schema);

    // The schema's two lines, given back to create, make the same header.
    const std::vector<std::string> lines = Split(schema.out);
    std::vector<std::string> again = {"create", dir.File("u.dbf"), "--fields", lines[0]};
    // Splits the options line at single spaces into separate arguments, so "--version dbase4
    // --codepage 1251" becomes four words. The last word ends at the line's end, and at = end + 1
    // then passes the size and stops the loop.
    for (size_t at = 0, end; at < lines[1].size(); at = end + 1) {
      end = lines[1].find(' ', at);
      if (end == std::string::npos) end = lines[1].size();
      again.push_back(lines[1].substr(at, end - at));
    }
    ASSERT_EQ(RunQxdbf(dir, again).status, 0);
    // Whole headers are compared, so the version byte, code page and every field descriptor must
    // match.
    EXPECT_EQ(Header(dir.File("u.dbf")), Header(dir.File("t.dbf")));
    // So does --like.
    ASSERT_EQ(RunQxdbf(dir, {"create", dir.File("v.dbf"), "--like", dir.File("t.dbf")}).status, 0);
    EXPECT_EQ(Header(dir.File("v.dbf")), Header(dir.File("t.dbf")));
  }
}

TEST(QxdbfCreate, SchemaAsJson) {
  TempDir dir;
  ASSERT_EQ(RunQxdbf(dir, {"create", dir.File("t.dbf"), "--fields", "NOME C 40, PRECO N 12 2, DATA D",
                           "--codepage", "1252"}).status, 0);
  EXPECT_EQ(RunQxdbf(dir, {"schema", dir.File("t.dbf"), "--json"}).out,
            "{\"version\":\"dbase3\",\"codepage\":1252,\"fields\":["
            "{\"name\":\"NOME\",\"type\":\"C\",\"length\":40,\"decimals\":0},"
            "{\"name\":\"PRECO\",\"type\":\"N\",\"length\":12,\"decimals\":2},"
            "{\"name\":\"DATA\",\"type\":\"D\",\"length\":8,\"decimals\":0}]}\n");
}

TEST(QxdbfCreate, RefusalsLeaveNoFileBehind) {
  TempDir dir;
  const std::string path = dir.File("t.dbf");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  // Errors are matched as prefixes, so an entry without a trailing newline allows more text after
  // it. "a N 3" clashes with "A C 5", so field names compare without case. Bad arguments exit 2;
  // only the missing --like table exits 1, from the open.
  const Case cases[] = {
      {{"--fields", "A C"}, 2, "qxdbf: field A: type C needs a length\n"},
      {{"--fields", "A C 5, a N 3"}, 2, "qxdbf: field A is given twice\n"},
      {{"--fields", "A X 5"}, 2, "qxdbf: field A: unknown type X"},
      {{"--fields", "A D 10"}, 2, "qxdbf: field A: type D is 8 bytes long\n"},
      {{"--fields", "1A C 5"}, 2, "qxdbf: '1A' is no field name"},
      {{"--fields", "A N 5 4"}, 2, "qxdbf: field A: 4 decimals do not fit 5 characters"},
      {{"--fields", "A C 5,,B C 1"}, 2, "qxdbf: an empty field"},
      {{"--fields", "A C 5", "--version", "dbase5"}, 2, "qxdbf: unknown --version dbase5"},
      {{"--fields", "A C 5", "--codepage", "999"}, 2, "qxdbf: unknown --codepage 999"},
      {{}, 2, "qxdbf: give either --fields or --like"},
      {{"--like", dir.File("none.dbf")}, 1, "qxdbf: Open error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    std::vector<std::string> args = {"create", path};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ToolRun run = RunQxdbf(dir, args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err.rfind(c.err, 0), 0u) << run.err;
  }
  // No refusal left anything behind, memo files included.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));

  // An existing table is replaced only with --force.
  ASSERT_EQ(RunQxdbf(dir, {"create", path, "--fields", "A C 5"}).status, 0);
  const ToolRun again = RunQxdbf(dir, {"create", path, "--fields", "B C 7"});
  EXPECT_EQ(again.status, 1);
  EXPECT_EQ(again.err, "qxdbf: \"" + path + "\" exists; --force replaces it\n");
  EXPECT_EQ(RunQxdbf(dir, {"schema", path}).out, "A C 5\n--version dbase3\n");
  ASSERT_EQ(RunQxdbf(dir, {"create", path, "--fields", "B C 7", "--force"}).status, 0);
  EXPECT_EQ(RunQxdbf(dir, {"schema", path}).out, "B C 7\n--version dbase3\n");
  // After --force replaces the table, the directory still holds exactly one entry.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

}  // namespace
