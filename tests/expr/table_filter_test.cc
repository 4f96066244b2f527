// Tables filtered by expressions: every navigation path sees only the
// records the filter accepts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dbf/errors.h"
#include "expr/expr_parser.h"
#include "expr/table_filter.h"
#include "expr_test_table.h"

namespace {

using expr_test::Row;
using expr_test::SmallTable;
using qxdbf::foCaseInsensitive;
using qxdbf::foNoPartialCompare;

// The rows are picked for the cases below: record 3 holds the literal text AB*, record 4 is
// deleted but visible unless deleted records are hidden, records 3 and 6 have empty dates, and
// record 5 is lower case.
const std::vector<Row> kRows = {
    {"ABC", "1.00", "20000101", "T"},
    {"AB", "2.00", "20000102", "F"},
    {"AB*", "3.00", "", "T"},
    {"XY", "-1.00", "20000104", "T", true},  // deleted
    {"abc", "5.00", "20000105", "T"},
    {"ZZ", "0.00", "", "F"},
};

// Record numbers visited from First to Eof, or from Last back to Bof; the table's filter and
// deleted setting decide which ones appear.
std::vector<int> Walk(qxdbf::TQxSmartDBF& table, bool forward = true) {
  std::vector<int> seen;
  if (forward) {
    for (table.First(); !table.Eof(); table.Next()) seen.push_back(table.RecNo());
  } else {
    for (table.Last(); !table.Bof(); table.Prior()) seen.push_back(table.RecNo());
  }
  return seen;
}

class TableFilter : public ::testing::Test {
 protected:
  // Installs the expression compiler the table needs to turn filter texts into filters. One test
  // removes it and puts it back at its end.
  void SetUp() override { qxexpr::RegisterTableFilters(); }
  // Filtering is switched off first so that the new text and options are taken together. Switching
  // it back on compiles the text, which can throw.
  void Filter(const std::string& text, qxdbf::TFilterOptions options = 0) {
    table().SetFiltered(false);
    table().SetFilter(text);
    table().SetFilterOptions(options);
    table().SetFiltered(true);
  }
  qxdbf::TQxDBFNTX& table() { return small.table(); }
  SmallTable small{kRows};
};

TEST_F(TableFilter, RecordsAcceptedByTableOfFilters) {
  struct Case {
    const char* text;
    qxdbf::TFilterOptions options;
    std::vector<int> recnos;
  };
  // NAME > 'AB' leaves out record 2 because the constant becomes 'AB    ', equal to that field.
  // '02/01/2000' is read as 2 January, so records 2, 4 and 5 pass. X / 0 = 0 passes on every
  // record, so division by zero neither rejects nor throws.
  const std::vector<Case> cases = {
      {"NAME = 'AB*'", 0, {1, 2, 3}},
      {"NAME = 'AB*'", foNoPartialCompare, {3}},
      {"NAME = 'AB*'", foCaseInsensitive, {1, 2, 3, 5}},
      {"NAME = 'AB'", 0, {2}},
      {"NAME = 'abc'", foCaseInsensitive, {1, 5}},
      {"NAME = 'abc'", foCaseInsensitive | foNoPartialCompare, {5}},
      {"NAME > 'AB'", 0, {1, 3, 4, 5, 6}},  // the constant is padded like the field
      {"X > 0 .AND. FLAG", 0, {1, 3, 5}},
      {"X > 0 AND NOT FLAG", 0, {2}},
      {"X < 0 .OR. X = 5", 0, {4, 5}},
      {"NAME LIKE 'A%'", 0, {1, 2, 3}},
      {"NAME LIKE 'a%'", foCaseInsensitive, {1, 2, 3, 5}},
      {"NAME IN ('ZZ', 'XY')", 0, {4, 6}},
      {"D IS NULL", 0, {3, 6}},
      {"D IS NOT NULL AND D >= '02/01/2000'", 0, {2, 4, 5}},
      {"DTOS(D) = '20000101'", 0, {1}},
      {"UPPER(NAME) = 'ABC'", 0, {1, 5}},
      {"X * 2 >= 6", 0, {3, 5}},
      {"X / 0 = 0", 0, {1, 2, 3, 4, 5, 6}},
      {"", 0, {1, 2, 3, 4, 5, 6}},
  };
  for (const Case& c : cases) {
    Filter(c.text, c.options);
    EXPECT_EQ(Walk(table()), c.recnos) << c.text << " options " << int{c.options};
  }
}

TEST_F(TableFilter, BothDirectionsWithDeletedHidden) {
  Filter("X >= 0");
  EXPECT_EQ(Walk(table()), (std::vector<int>{1, 2, 3, 5, 6}));
  EXPECT_EQ(Walk(table(), false), (std::vector<int>{6, 5, 3, 2, 1}));
  // Record 5 (5.00) now fails. Deleted record 4 passes until SetSetDeleted hides it, and the
  // hiding combines with the filter.
  Filter("X < 4");
  EXPECT_EQ(Walk(table(), false), (std::vector<int>{6, 4, 3, 2, 1}));
  table().SetSetDeleted(true);
  EXPECT_EQ(Walk(table()), (std::vector<int>{1, 2, 3, 6}));
  EXPECT_EQ(Walk(table(), false), (std::vector<int>{6, 3, 2, 1}));
  table().SetFiltered(false);
  // Turning the filter off keeps deleted records hidden, so only record 4 stays out.
  EXPECT_EQ(Walk(table()), (std::vector<int>{1, 2, 3, 5, 6}));
}

TEST_F(TableFilter, SetRecNoBookmarksAndRefresh) {
  table().SetRecNo(4);
  const qxdbf::TBookmark deleted = table().GetBookmark();
  table().SetRecNo(5);
  const qxdbf::TBookmark fifth = table().GetBookmark();
  Filter("X > 0");
  table().First();
  table().SetRecNo(4);  // refused by the filter: the cursor stays
  EXPECT_EQ(table().RecNo(), 1);
  table().SetRecNo(3);
  EXPECT_EQ(table().RecNo(), 3);
  table().GotoBookmark(fifth);
  EXPECT_EQ(table().RecNo(), 5);
  table().GotoBookmark(deleted);  // a refused record: the next accepted one
  EXPECT_EQ(table().RecNo(), 5);
  // A new filter refreshes: the current record goes when refused.
  table().SetFilter("X > 3");
  EXPECT_EQ(table().RecNo(), 5);
  table().SetFilter("X < 3");
  // Record 5 fails X < 3, so the cursor has to move off it.
  EXPECT_NE(table().RecNo(), 5);
  // Record 4 is deleted but not hidden in this test, and its -1.00 passes.
  EXPECT_EQ(Walk(table()), (std::vector<int>{1, 2, 4, 6}));
}

TEST_F(TableFilter, FilterEventAndExpressionTogether) {
  // The event and the expression must both accept: the event refuses record 1, and FLAG refuses
  // records 2 and 6.
  table().OnFilterRecord = [](qxdbf::TDataSet& ds, bool& accept) { accept = ds.RecNo() != 1; };
  Filter("FLAG");
  EXPECT_EQ(Walk(table()), (std::vector<int>{3, 4, 5}));
  // An empty text leaves the event alone in effect, because Filtered stays on.
  table().SetFilter("");
  EXPECT_EQ(Walk(table()), (std::vector<int>{2, 3, 4, 5, 6}));
}

TEST_F(TableFilter, ABadFilterIsRefusedAndTheOldOneKept) {
  Filter("FLAG");
  // With Filtered on, the compile error is thrown from SetFilter itself, and the previous text and
  // its results stay.
  EXPECT_THROW(table().SetFilter("FLAG = "), qxdbf::EQxDBFError);
  EXPECT_EQ(table().Filter(), "FLAG");
  EXPECT_EQ(Walk(table()), (std::vector<int>{1, 3, 4, 5}));
  table().SetFiltered(false);
  // While unfiltered the text is only stored. The unknown field fails when filtering is switched
  // on, and filtering then stays off.
  table().SetFilter("NOSUCH = 1");
  EXPECT_THROW(table().SetFiltered(true), qxdbf::EQxDBFError);
  EXPECT_FALSE(table().Filtered());
  EXPECT_EQ(Walk(table()).size(), 6u);
}

TEST_F(TableFilter, OptionsChangeWhileFiltered) {
  Filter("NAME = 'abc'");
  EXPECT_EQ(Walk(table()), (std::vector<int>{5}));
  // Changing the options while filtered takes effect at once, without switching filtering off and
  // on.
  table().SetFilterOptions(foCaseInsensitive);
  EXPECT_EQ(Walk(table()), (std::vector<int>{1, 5}));
}

TEST_F(TableFilter, FilterSetBeforeTheOpen) {
  table().Close();
  // A filter set on a closed table is applied by Open, which lands on the first accepted record,
  // 3.
  table().SetFilter("X > 2");
  table().SetFiltered(true);
  table().Open();
  EXPECT_EQ(table().RecNo(), 3);
  EXPECT_EQ(Walk(table()), (std::vector<int>{3, 5}));
  table().Close();
  // A bad stored text makes Open throw and leaves the table inactive.
  table().SetFilter("X >");
  EXPECT_THROW(table().Open(), qxdbf::EQxDBFError);
  EXPECT_FALSE(table().Active());
}

TEST_F(TableFilter, WithoutARegisteredCompilerAFilterIsAClearError) {
  // nullptr removes the compiler. It is registered again at the end so that later tests in the
  // process still find one.
  qxdbf::RegisterFilterCompiler(nullptr);
  table().SetFilter("FLAG");
  try {
    table().SetFiltered(true);
    FAIL() << "filtered without a compiler";
  } catch (const qxdbf::EQxDBFError& e) {
    EXPECT_STREQ(e.what(), "TQxSmartDBF.SetFiltered: no filter expression compiler is registered");
  }
  EXPECT_FALSE(table().Filtered());
  qxexpr::RegisterTableFilters();
}

}  // namespace

namespace {

TEST(TableFilterOem, FiltersSeeAnsiTextWhileKeysKeepTheStoredBytes) {
  // Registered here because this test has no fixture SetUp to do it.
  qxexpr::RegisterTableFilters();
  SmallTable small({{"\x80" "A", "1.00", "", "T"}, {"CA", "2.00", "", "T"}});  // 0x80: C cedilla in OEM
  qxdbf::TQxDBFNTX& table = small.table();
  table.Close();
  // With OEM on, the table's bytes are converted before the filter compares them, so the ANSI
  // literal matches record 1 only.
  table.SetOEM(true);
  table.SetFilter("NAME = '\xC7*'");  // C cedilla in ANSI
  table.SetFiltered(true);
  table.Open();
  EXPECT_EQ(Walk(table), std::vector<int>{1});
  qxexpr::TQxDBFExprParser key(table);
  key.CompileAsKey("NAME");
  // The key is NAME padded to 6, keeping the unconverted first byte.
  EXPECT_EQ(key.KeyText(), "\x80" "A    ");
}

}  // namespace
