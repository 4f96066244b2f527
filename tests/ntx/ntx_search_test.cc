// Record search (Locate, Lookup, FindRecord) on tables with and without a
// covering index, and the master-detail link driving a detail table
// through its index.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dbf/data_link.h"
#include "dbf/dbf_ntx.h"
#include "dbf/errors.h"
#include "dbf/field_variant.h"
#include "expr/table_filter.h"
#include "ntx/ntx_indexes.h"
#include "test_util.h"

namespace {

using qxdbf::TQxDBFNTX;
using qxdbf::TVariant;
using qxdbf_test::TempDir;

// Pads with blanks, or cuts, to exactly width characters, the way a C field is stored.
std::string Pad(const std::string& text, size_t width) {
  std::string padded = text;
  padded.resize(width, ' ');
  return padded;
}

// Right-aligns in width characters, the way N fields are stored.
std::string Right(const std::string& text, size_t width) { return std::string(width - text.size(), ' ') + text; }

// NAME C(10), QTY N(6), PRICE N(8,2), DAY D, OK L.
std::string Item(char flag, const std::string& name, int qty, const std::string& price, const std::string& day,
                 char ok) {
  // The deletion flag byte comes first, then the fields in kItemFields order: 1+10+6+8+8+1 = 34
  // bytes a record.
  return std::string(1, flag) + Pad(name, 10) + Right(std::to_string(qty), 6) + Right(price, 8) + day + ok;
}

const std::vector<qxdbf_test::RawField> kItemFields = {
    {"NAME", 'C', 10}, {"QTY", 'N', 6}, {"PRICE", 'N', 8, 2}, {"DAY", 'D', 8}, {"OK", 'L', 1}};

// Record 3 is deleted and has the name of record 5; record 4's name starts
// with blanks; record 6's is blank.
std::vector<std::string> ItemRecords() {
  return {Item(' ', "ABC", 1, "1.50", "20260101", 'T'), Item(' ', "abd", 2, "2.00", "20260102", 'F'),
          Item('*', "ABE", 3, "3.00", "20260103", 'T'), Item(' ', "  XY", 4, "4.00", "20260104", 'T'),
          Item(' ', "ABE", 5, "5.00", "20260105", 'T'), Item(' ', "", 6, "6.00", "20260106", 'T')};
}

// Each test starts from a freshly written items.dbf opened shared read-write; the tests open and
// close the table themselves.
class SearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qxexpr::RegisterTableFilters();
    qxdbf_test::WriteAll(path_, qxdbf_test::BuildTable(kItemFields, ItemRecords()));
    table_.SetDBFFileName(path_);
    table_.AccessMode().SetAccessMode(qxdbf::kReadWriteShared);
  }
  // Adds an index on `key` built from the table; it opens with the table
  // from then on without being the active order.
  void AddIndex(const std::string& key) {
    table_.Open();
    qxntx::TQxNTXIndex& index = qxntx::Indexes(table_).Add(dir_.File("i.ntx"));
    index.SetKeyExpresion(key);
    // The index is built while the table is open and then closed, so later Opens in the tests load
    // it with the table.
    index.CreateIndex(false, 65536);
    table_.Close();
  }
  int Qty() { return table_.FieldByName("QTY").AsInteger(); }

  TempDir dir_;
  std::string path_ = dir_.File("items.dbf");
  TQxDBFNTX table_;
};

struct LocateCase {
  const char* what;
  std::string fields;
  TVariant values;
  qxdbf::TLocateOptions options;
  // Sets the table's trim-in-locate flag before the case is run.
  bool trim;
  // Sets SetDeleted, which hides deleted records from the search.
  bool set_deleted;
  int expected;  // record number, 0 for none
};

TEST_F(SearchTest, LocateRecordCases) {
  using qxdbf::loCaseInsensitive;
  using qxdbf::loPartialKey;
  const double day2 = 46024;  // 2026-01-02 as days since 30 December 1899
  // A search value such as "abd" matches the stored "abd       " only when trimmed or partial;
  // this is why the exact case without trim misses.
  const std::vector<LocateCase> cases = {
      {"partial", "NAME", "AB", loPartialKey, false, false, 1},
      {"partial without case", "NAME", "ab", loPartialKey | loCaseInsensitive, false, false, 1},
      {"exact with case misses the padded field", "NAME", "abd", 0, false, false, 0},
      {"exact with trim", "NAME", "abd", 0, true, false, 2},
      {"case counts", "NAME", "ABD", 0, true, false, 0},
      {"without case", "NAME", "ABD", loCaseInsensitive, true, false, 2},
      {"leading blanks trimmed", "NAME", "XY", 0, true, false, 4},
      {"leading blanks kept", "NAME", "XY", loPartialKey, false, false, 0},
      {"deleted record found", "NAME", "ABE", 0, true, false, 3},
      {"deleted record hidden", "NAME", "ABE", 0, true, true, 5},
      {"blank text", "NAME", "", 0, true, false, 6},
      {"longer than the field", "NAME", "ABCDEFGHIJK", loPartialKey, false, false, 0},
      {"null", "NAME", TVariant::Null(), 0, true, false, 0},
      {"empty", "NAME", TVariant(), loPartialKey, true, false, 0},
      {"array with a null", "NAME;QTY", TVariant({TVariant("ABE"), TVariant::Null()}), 0, true, false, 0},
      {"two fields", "NAME;QTY", TVariant({TVariant("ABE"), TVariant(5)}), 0, true, false, 5},
      {"second field differs", "NAME;QTY", TVariant({TVariant("ABC"), TVariant(2)}), 0, true, false, 0},
      {"integer as text", "QTY", "4", 0, false, false, 4},
      {"integer as a fraction", "QTY", 4.5, 0, false, false, 0},
      {"number", "PRICE", 2.0, 0, false, false, 2},
      {"number as text", "PRICE", "1.5", 0, false, false, 1},
      {"date", "DAY", TVariant::DateTime(day2), 0, false, false, 2},
      {"date as text", "DAY", "2026-01-02", 0, false, false, 2},
      {"blank date text is null", "DAY", " ", 0, false, false, 0},
      {"logical", "OK", false, 0, false, false, 2},
      {"logical as text", "OK", "F", 0, false, false, 2},
  };
  // The second pass repeats every case with an index on NAME and must give the same answers;
  // AddIndex runs only once, at the start of that pass.
  for (const bool indexed : {false, true}) {
    if (indexed) AddIndex("NAME");
    for (const LocateCase& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (indexed ? " (index on NAME)" : ""));
      table_.SetTrimInLocate(c.trim);
      table_.SetSetDeleted(c.set_deleted);
      table_.Open();
      // The cursor starts on record 6, so a miss can be seen leaving it there while a hit moves it
      // to the record found.
      table_.SetRecNo(6);
      EXPECT_EQ(table_.LocateRecord(c.fields, c.values, c.options), c.expected);
      EXPECT_EQ(table_.Locate(c.fields, c.values, c.options), c.expected != 0);
      EXPECT_EQ(table_.RecNo(), c.expected != 0 ? c.expected : 6);
      table_.Close();
    }
  }
}

TEST_F(SearchTest, CoveringIndexReadsOnlyTheRecordFound) {
  AddIndex("NAME");
  table_.SetSetDeleted(true);
  table_.SetTrimInLocate(true);
  table_.Open();
  // Both counters are taken before the search, so only the reads made by the search itself are
  // counted.
  const int64_t window_reads = table_.ReadCalls();
  const int64_t search_reads = table_.SearchReads();
  EXPECT_EQ(table_.LocateRecord("name", "ABE", 0), 5);
  EXPECT_EQ(table_.ReadCalls(), window_reads);
  // With the NAME index the search seeks straight to the key and reads only record 5.
  EXPECT_EQ(table_.SearchReads(), search_reads + 1);
  // Without a covering index the table is read in chunks.
  table_.SetBufferSize(2 * table_.RecordSize());
  EXPECT_EQ(table_.LocateRecord("QTY", 6, 0), 6);
  EXPECT_EQ(table_.SearchReads(), search_reads + 1 + 3);
}

TEST_F(SearchTest, Refusals) {
  table_.Open();
  // Returns the text of the EQxDBFError a call throws, or "no error", so each refusal is checked
  // by its exact message.
  auto message = [](const std::function<void()>& call) {
    try {
      call();
    } catch (const qxdbf::EQxDBFError& e) {
      return std::string(e.what());
    }
    return std::string("no error");
  };
  EXPECT_EQ(message([&] { table_.LocateRecord("NOPE", "X", 0); }), "Field 'NOPE' not found");
  EXPECT_EQ(message([&] { table_.LocateRecord("QTY", "abc", 0); }),
            "'abc' is not a valid integer value for field 'QTY'");
  EXPECT_EQ(message([&] { table_.LocateRecord("DAY", "31/02/2026", 0); }),
            "'31/02/2026' is not a valid date value for field 'DAY'");
  EXPECT_EQ(message([&] { table_.LocateRecord("NAME;QTY", "ABC", 0); }),
            "TQxSmartDBF: 1 values for the 2 fields \"NAME;QTY\"");
  // A buffer smaller than one record is refused when LocateRecord runs.
  table_.SetBufferSize(table_.RecordSize() - 1);
  EXPECT_EQ(message([&] { table_.LocateRecord("QTY", 1, 0); }), "TQxSmartDBF.LocateRecord: Record size too large");
  EXPECT_EQ(message([&] { table_.SetRange("NAME", "ABC"); }), "TQxSmartDBF: There is no suitable index!");
}

TEST_F(SearchTest, LookupLeavesTheCursor) {
  table_.AddCalculatedField("TWICE", qxdbf::ftInteger);
  // TWICE is recomputed from QTY on each record, so its value shows which record the fields
  // currently show.
  table_.OnCalcFields = [](qxdbf::TDataSet& t) {
    t.FieldByName("TWICE").SetAsInteger(2 * t.FieldByName("QTY").AsInteger());
  };
  table_.SetLookupOptions(qxdbf::loPartialKey);
  table_.Open();
  table_.SetRecNo(4);
  // Several result fields give an array, with partial matching taken from the lookup options; one
  // field gives a single value, and a miss gives null.
  EXPECT_EQ(table_.Lookup("NAME", "AB", "QTY;PRICE;TWICE"),
            TVariant({TVariant(int64_t{1}), TVariant(1.5), TVariant(int64_t{2})}));
  EXPECT_EQ(table_.Lookup("QTY", 5, "NAME"), TVariant("ABE       "));
  EXPECT_TRUE(table_.Lookup("QTY", 99, "NAME").IsNull());
  EXPECT_EQ(table_.RecNo(), 4);
  // TWICE is back to 2*4 for record 4, so the fields seen during the lookup are not left behind.
  EXPECT_EQ(table_.FieldByName("TWICE").AsInteger(), 8);
}

TEST_F(SearchTest, FindRecordFollowsTheAcceptanceTest) {
  table_.SetSetDeleted(true);
  // The filter matches no record, but it is ignored while Filtered is false, so the Find calls see
  // every record that is not deleted.
  table_.SetFilter("QTY > 100");
  table_.Open();
  // Filter counts only while Filtered.
  ASSERT_TRUE(table_.FindFirst());
  EXPECT_EQ(Qty(), 1);
  ASSERT_TRUE(table_.FindNext());
  ASSERT_TRUE(table_.FindNext());
  EXPECT_EQ(Qty(), 4);  // the deleted record 3 is stepped over
  ASSERT_TRUE(table_.FindPrior());
  EXPECT_EQ(Qty(), 2);
  ASSERT_TRUE(table_.FindLast());
  EXPECT_EQ(Qty(), 6);
  // Past the last record, FindNext fails, clears Found and leaves the cursor where it was.
  EXPECT_FALSE(table_.FindNext());
  EXPECT_FALSE(table_.Found());
  EXPECT_EQ(Qty(), 6);
  table_.SetFilter("QTY > 4");
  // Now the filter applies: QTY > 4 first accepts record 5.
  table_.SetFiltered(true);
  ASSERT_TRUE(table_.FindFirst());
  EXPECT_EQ(Qty(), 5);
  EXPECT_TRUE(table_.Found());
}

// A transform that turns every stored byte but the deletion flag.
class Inverting : public qxdbf::TRecordTransform {
 public:
  // Decode and Encode share Apply, because inverting the bits twice gives back the original bytes.
  void Decode(int32_t, int32_t offset, uint8_t* bytes, int32_t length) override { Apply(offset, bytes, length); }
  void Encode(int32_t, int32_t offset, uint8_t* bytes, int32_t length) override { Apply(offset, bytes, length); }

 private:
  static void Apply(int32_t offset, uint8_t* bytes, int32_t length) {
    for (int32_t i = 0; i < length; ++i)
      if (offset + i > 0) bytes[i] = static_cast<uint8_t>(~bytes[i]);
  }
};

TEST_F(SearchTest, LocateSeesTheTransformedRecordsPlain) {
  // The table is rewritten empty, so its only records are the ones appended through the transform.
  qxdbf_test::WriteAll(path_, qxdbf_test::BuildTable(kItemFields, {}));
  table_.SetRecordTransform(std::make_unique<Inverting>());
  table_.Open();
  for (const char* name : {"ONE", "TWO", "THREE"}) {
    table_.Append();
    table_.FieldByName("NAME").SetAsString(name);
    table_.Post();
  }
  // The stored bytes are inverted, yet the search still finds the plain names.
  EXPECT_EQ(table_.LocateRecord("NAME", "TWO", qxdbf::loPartialKey), 2);
  table_.SetTrimInLocate(true);
  EXPECT_TRUE(table_.Locate("NAME", "THREE", 0));
  EXPECT_EQ(table_.RecNo(), 3);
}

// ---- master-detail ----------------------------------------------------------

class MasterDetailTest : public ::testing::Test {
 protected:
  // Four orders and five lines; the detail's ORDID index is built here and then closed, so it
  // opens with the detail table later.
  void SetUp() override {
    qxexpr::RegisterTableFilters();
    qxdbf_test::WriteAll(dir_.File("orders.dbf"),
                         qxdbf_test::BuildTable({{"ORDID", 'C', 3}, {"WHO", 'C', 5}},
                                                {" A01ann  ", " A02bob  ", " A03cid  ", " A04dan  "}));
    qxdbf_test::WriteAll(dir_.File("lines.dbf"),
                         qxdbf_test::BuildTable({{"ORDID", 'C', 3}, {"LINE", 'N', 2}},
                                                {" A02 1", " A01 1", " A04 1", " A01 2", " A02 2"}));
    master_.SetDBFFileName(dir_.File("orders.dbf"));
    master_.AccessMode().SetAccessMode(qxdbf::kReadWriteShared);
    master_.SetTrimCType(true);
    detail_.SetDBFFileName(dir_.File("lines.dbf"));
    detail_.AccessMode().SetAccessMode(qxdbf::kReadWriteShared);
    detail_.Open();
    qxntx::TQxNTXIndex& index = qxntx::Indexes(detail_).Add(dir_.File("lines.ntx"));
    index.SetKeyExpresion("ORDID");
    index.CreateIndex(false, 65536);
    detail_.Close();
  }
  // Walks the detail in its current order and range.
  std::vector<int> DetailRecords() {
    std::vector<int> seen;
    for (detail_.First(); !detail_.Eof(); detail_.Next()) seen.push_back(detail_.RecNo());
    return seen;
  }

  TempDir dir_;
  TQxDBFNTX master_, detail_;
  qxdbf::TDataSource source_{&master_};
};

TEST_F(MasterDetailTest, DetailKeepsTheMastersRange) {
  master_.Open();
  detail_.SetDataSource(&source_);
  // The detail is kept to the range of lines whose ORDID equals the current master's.
  detail_.SetMasterFields("ORDID");
  detail_.Open();
  using Records = std::vector<int>;
  EXPECT_EQ(DetailRecords(), (Records{2, 4}));
  const std::vector<std::pair<std::function<void()>, Records>> steps = {
      {[&] { master_.Next(); }, {1, 5}},
      {[&] { master_.Next(); }, {}},
      {[&] { master_.Next(); }, {3}},
      {[&] { master_.First(); }, {2, 4}},
      {[&] { master_.Last(); }, {3}},
      {[&] { master_.Prior(); }, {}},
      {[&] { master_.SetRecNo(2); }, {1, 5}},
      {[&] {
         master_.SetRecNo(4);
         master_.Edit();
         master_.FieldByName("ORDID").SetAsString("A01");
         master_.Post();
       },
       {2, 4}},
      // A master without records gives null values: no detail record.
      {[&] {
         master_.SetFilter("ORDID = 'ZZZ'");
         master_.SetFiltered(true);
       },
       {}},
      {[&] { master_.SetFiltered(false); }, {2, 4}},
  };
  for (size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE("step " + std::to_string(i));
    steps[i].first();
    EXPECT_EQ(DetailRecords(), steps[i].second);
  }
  // A new list cancels the old range; an empty one leaves the detail whole.
  detail_.SetMasterFields("");
  // With no master fields, the whole detail shows in ORDID index order: A01 (2, 4), A02 (1, 5),
  // then A04 (3).
  EXPECT_EQ(DetailRecords(), (Records{2, 4, 1, 5, 3}));
  try {
    detail_.SetRange("LINE;ORDID", TVariant({TVariant(1), TVariant("A01")}));
    FAIL() << "no index starts with LINE";
  } catch (const qxdbf::EQxDBFError& e) {
    EXPECT_STREQ(e.what(), "TQxSmartDBF: There is no suitable index!");
  }
}

TEST_F(MasterDetailTest, DetailFollowsTheMastersMovesWithoutMasterFields) {
  master_.Open();
  detail_.Open();
  // With a data source but no master fields, each move of the master makes the same kind of move
  // on the detail: two Nexts from record 1 give 3, Prior gives 2, and Last and First reach the
  // detail's own last (5) and first (1).
  detail_.SetDataSource(&source_);
  master_.Next();
  master_.Next();
  EXPECT_EQ(detail_.RecNo(), 3);
  master_.Prior();
  EXPECT_EQ(detail_.RecNo(), 2);
  master_.Last();
  EXPECT_EQ(detail_.RecNo(), 5);
  master_.First();
  EXPECT_EQ(detail_.RecNo(), 1);
}

}  // namespace
