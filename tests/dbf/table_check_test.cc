// TableCheck's measure of where the records end, which repair trusts to
// cut a table back to its whole records.
#include "dbf/table_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dbf/errors.h"
#include "test_util.h"

namespace {

using qxdbf_test::RawField;

const std::vector<RawField> kFields = {{"CODIGO", 'C', 4}, {"QUANT", 'N', 3}};
const std::vector<std::string> kRecords = {" A001  1", " A002 22", "*A003333"};
// 32 bytes of file header, one 32-byte descriptor for each of the two fields, and one terminator
// byte: 32 + 64 + 1 = 97.
constexpr int kHeader = 32 * 2 + 33;

// Each record is 8 bytes (a flag byte, then 4 for CODIGO and 3 for QUANT). So a tail of 8 bytes
// after the marker is counted as a fourth whole record with no marker. Four bytes ending in 0x1A
// count as 3 partial bytes plus the marker. The deleted third record still counts as whole.
TEST(TableCheck, MeasuresTheWholeRecordsAndWhatFollowsThem) {
  struct Case {
    std::string name;
    std::string tail;      // bytes after the three records
    uint32_t stored;       // the header's count
    int32_t records;
    int64_t partial;
    bool marker;
  };
  const std::vector<Case> cases = {
      {"whole", "\x1A", 3, 3, 0, true},
      {"no marker", "", 3, 3, 0, false},
      {"stale count", "\x1A", 2, 3, 0, true},
      {"partial record", " A00", 4, 3, 4, false},
      {"partial record and marker", " A0\x1A", 4, 3, 3, true},
      {"a record's worth after the marker", std::string("\x1A") + " A004 4", 3, 4, 0, false},
  };
  qxdbf_test::TempDir dir;
  const std::string path = dir.File("t.dbf");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The last argument writes c.stored as the header's record count, so a stale count differs
    // from the three records actually written.
    std::vector<uint8_t> bytes = qxdbf_test::BuildTable(kFields, kRecords, 0x03, false, -1, -1, c.stored);
    bytes.insert(bytes.end(), c.tail.begin(), c.tail.end());
    qxdbf_test::WriteAll(path, bytes);
    qxdbf::TableCheck check(path);
    const qxdbf::TableLayout& l = check.Layout();
    EXPECT_EQ(l.file_size, static_cast<int64_t>(bytes.size()));
    EXPECT_EQ(l.header_length, kHeader);
    EXPECT_EQ(l.stored_count, c.stored);
    EXPECT_EQ(l.records, c.records);
    // Whole records end at 97 + 8 * records, e.g. 97 + 24 = 121 for three records.
    EXPECT_EQ(l.tail_offset, kHeader + 8 * c.records);
    EXPECT_EQ(l.partial_bytes, c.partial);
    EXPECT_EQ(l.end_marker, c.marker);
    int64_t file_findings = 0;
    // A finding with recno 0 concerns the file as a whole. Only the "whole" case must yield none,
    // so a missing marker, a stale count or a partial record each raise one.
    check.Run([&](const qxdbf::TableFinding& f) { file_findings += f.recno == 0 ? 1 : 0; });
    EXPECT_EQ(file_findings == 0, c.name == "whole");
  }
}

TEST(TableCheck, AnExclusiveOpenIsRefusedWhileTheTableIsOpen) {
  qxdbf_test::TempDir dir;
  const std::string path = dir.File("t.dbf");
  qxdbf_test::WriteAll(path, qxdbf_test::BuildTable(kFields, kRecords));
  qxdbf::TableCheck reader(path);
  // The plain open held by `reader` must make the exclusive open fail with EQxDBFIoError rather
  // than wait or succeed.
  EXPECT_THROW(qxdbf::TableCheck exclusive(path, qxdbf::kReadWriteExclusive), qxdbf::EQxDBFIoError);
}

}  // namespace
