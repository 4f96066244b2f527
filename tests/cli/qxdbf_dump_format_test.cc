// qxdbf dump's formats and choices, and count.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_util.h"
#include "tool_run.h"

namespace {

using qxdbf_cli_test::RunQxdbf;
using qxdbf_cli_test::ToolRun;
using qxdbf_test::TempDir;

// CODIGO C 6, NOME C 20, PRECO N 12 2, DATA D, ATIVO L, QT N 5 with
// a full record, a deleted empty one and one with a tab and a backslash.
std::string MakeTable(const TempDir& dir) {
  // Checks the output of dump for the table MakeTable builds, in csv (the default), tsv, jsonl and
  // json, along with --deleted, --fields, --filter, --limit and --no-header, and checks what count
  // prints. MakeTable builds the table through the program itself and returns its path. Each test
  // builds it in its own TempDir.
  const std::string path = dir.File("p.dbf");
  EXPECT_EQ(RunQxdbf(dir, {"create", path, "--fields", "CODIGO C 6, NOME C 20, PRECO N 12 2, DATA D, ATIVO L, QT N 5"})
                .status, 0);
  EXPECT_EQ(RunQxdbf(dir, {"append", path, "CODIGO=1", "NOME=Pão, \"fino\"", "PRECO=-1.5", "DATA=2024-02-29",
                           "ATIVO=T", "QT=3"}).status, 0);
  // --blank appends an empty record, record 2, which is deleted below.
  EXPECT_EQ(RunQxdbf(dir, {"append", path, "--blank"}).status, 0);
  EXPECT_EQ(RunQxdbf(dir, {"append", path, "CODIGO=3", "NOME=a\tb\\c", "ATIVO=F", "QT=0"}).status, 0);
  EXPECT_EQ(RunQxdbf(dir, {"delete", path, "2"}).status, 0);
  return path;
}

TEST(QxdbfDumpFormat, EachFormatWithTypedJson) {
  TempDir dir;
  const std::string path = MakeTable(dir);
  struct Case {
    std::vector<std::string> options;
    std::string out;
  };
  // In JSON, character fields are strings, numbers keep the field's decimals (-1.50) and logicals
  // are true or false. Blank numbers, dates and logicals are null, but blank character fields are
  // "". _deleted comes first.
  const std::string first =
      "{\"_deleted\":false,\"CODIGO\":\"1\",\"NOME\":\"Pão, \\\"fino\\\"\",\"PRECO\":-1.50,\"DATA\":\"2024-02-29\","
      "\"ATIVO\":true,\"QT\":3}";
  const std::string second =
      "{\"_deleted\":true,\"CODIGO\":\"\",\"NOME\":\"\",\"PRECO\":null,\"DATA\":null,\"ATIVO\":null,\"QT\":null}";
  const std::string third =
      "{\"_deleted\":false,\"CODIGO\":\"3\",\"NOME\":\"a\\tb\\\\c\",\"PRECO\":null,\"DATA\":null,\"ATIVO\":false,"
      "\"QT\":0}";
  // CSV leaves tab and backslash as they are, while TSV writes them as \t and \\. --deleted adds a
  // leading column that holds "*" only for deleted records. --fields ignores case and keeps the
  // given order. The filter QT < 3 skips record 1 (QT 3) and the deleted record, leaving record 3.
  const Case cases[] = {
      {{}, "CODIGO,NOME,PRECO,DATA,ATIVO,QT\n1,\"Pão, \"\"fino\"\"\",-1.50,2024-02-29,T,3\n3,a\tb\\c,,,F,0\n"},
      {{"--format", "tsv", "--deleted"},
       "*\tCODIGO\tNOME\tPRECO\tDATA\tATIVO\tQT\n\t1\tPão, \"fino\"\t-1.50\t2024-02-29\tT\t3\n*\t\t\t\t\t\t\n"
       "\t3\ta\\tb\\\\c\t\t\tF\t0\n"},
      {{"--format", "jsonl", "--deleted"}, first + "\n" + second + "\n" + third + "\n"},
      {{"--format", "json", "--deleted"}, "[\n" + first + ",\n" + second + ",\n" + third + "\n]\n"},
      {{"--format", "json", "--limit", "0"}, "[]\n"},
      {{"--fields", "qt,NOME", "--no-header", "--limit", "1"}, "3,\"Pão, \"\"fino\"\"\"\n"},
      {{"--format", "jsonl", "--fields", "ATIVO", "--filter", "QT < 3"}, "{\"ATIVO\":false}\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.out);
    std::vector<std::string> args = {"dump", path};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const ToolRun run = RunQxdbf(dir, args);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, c.out);
  }
  // An unknown field exits 2, and the message suggests the closest name.
  const ToolRun unknown = RunQxdbf(dir, {"dump", path, "--fields", "NOME,PRECIO"});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_EQ(unknown.err.rfind("qxdbf: the table has no field PRECIO; did you mean PRECO?\n", 0), 0u) << unknown.err;
  EXPECT_EQ(RunQxdbf(dir, {"dump", path, "--format", "xml"}).status, 2);
}

TEST(QxdbfDumpFormat, Count) {
  TempDir dir;
  const std::string path = MakeTable(dir);
  // Two live records, three with the deleted one. Only record 1 has QT above 1, and with --nocase
  // the lower-case 'p*' matches only record 1's name.
  EXPECT_EQ(RunQxdbf(dir, {"count", path}).out, "2\n");
  EXPECT_EQ(RunQxdbf(dir, {"count", path, "--deleted"}).out, "3\n");
  EXPECT_EQ(RunQxdbf(dir, {"count", path, "--filter", "QT > 1"}).out, "1\n");
  EXPECT_EQ(RunQxdbf(dir, {"count", path, "--filter", "NOME = 'p*'", "--nocase"}).out, "1\n");
  EXPECT_EQ(RunQxdbf(dir, {"count", path, "--filter", "QT > 100"}).out, "0\n");
}

}  // namespace
