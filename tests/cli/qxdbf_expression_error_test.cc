// A bad expression is reported with the expression and a caret under the
// spot where it went wrong, whichever command read it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_util.h"
#include "tool_run.h"

namespace {

using qxdbf_cli_test::RunQxdbf;
using qxdbf_cli_test::ToolRun;
using qxdbf_test::TempDir;

TEST(QxdbfExpressionError, PointsAtTheSpotUnderTheExpressionAsTyped) {
  TempDir dir;
  const std::string table = dir.File("t.dbf");
  ASSERT_EQ(RunQxdbf(dir, {"create", table, "--fields", "X N 5, NOME C 10"}).status, 0);
  ASSERT_EQ(RunQxdbf(dir, {"append", table, "X=1", "NOME=Café"}).status, 0);
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      // Nothing after the operator: the caret just past the end.
      {{"dump", table, "--filter", "X ="}, "qxdbf: Expression expected but nothing found\n  X =\n     ^\n"},
      {{"count", table, "--filter", "X = 'a'"}, "qxdbf: Type mismatch in expression\n  X = 'a'\n      ^\n"},
      // é is one byte in the table's code page and two as typed: the caret
      // counts characters either way.
      {{"dump", table, "--filter", "NOME = 'é' .and. Y"},
       "qxdbf: Field 'Y' not found\n  NOME = 'é' .and. Y\n                   ^\n"},
      {{"dump", table, "--raw", "--filter", "NOME = 'é' .and. Y"},
       "qxdbf: Field 'Y' not found\n  NOME = 'é' .and. Y\n                   ^\n"},
      // A tab is shown as a space, so the caret stays under its spot.
      {{"eval", table, "X = 1\t.and. Y"}, "qxdbf: Field 'Y' not found\n  X = 1 .and. Y\n              ^\n"},
      {{"index", "create", table, dir.File("k.ntx"), "--key", "NOME +"},
       "qxdbf: Expression expected but nothing found\n  NOME +\n        ^\n"},
      {{"index", "create", table, dir.File("f.ntx"), "--key", "NOME", "--for", "X >< 1"},
       "qxdbf: Expression expected but '<' found\n  X >< 1\n     ^\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    const ToolRun run = RunQxdbf(dir, c.args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out, "");
  }
}

}  // namespace
