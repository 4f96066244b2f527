// Laying an edit over the record as another program left it: only the
// fields the edit changed, the deletion flag as a field of its own, and the
// null flags bit by bit.
#include "dbf/record_merge.h"

#include <gtest/gtest.h>

#include <string>

#include "codec_table.h"

namespace qxdbf {
namespace {

using qxdbf_test::CodecTable;

// flag | NAME C(3) | QTY N(3) | _NULLFLAGS (NAME bit 0, QTY bit 1)
class RecordMerge : public ::testing::Test {
 protected:
  RecordMerge() {
    t.Add("NAME", 'C', 3, 0, 0x02);
    t.Add("QTY", 'N', 3, 0, 0x02);
    t.AddNullFlags();
    t.defs().SetNullFlags(t.ctx.null_flags_offset, t.ctx.null_flags_width);
  }
  std::string Merge(const std::string& original, const std::string& edited, std::string fresh) {
    MergeEditedFields(t.defs(), static_cast<int32_t>(fresh.size()),
                      reinterpret_cast<const uint8_t*>(original.data()),
                      reinterpret_cast<const uint8_t*>(edited.data()), reinterpret_cast<uint8_t*>(fresh.data()));
    return fresh;
  }
  CodecTable t{xVisualFoxPro};
};

TEST_F(RecordMerge, OnlyWhatTheEditChangedReachesTheFreshRecord) {
  using namespace std::string_literals;
  struct Case {
    const char* what;
    std::string original, edited, fresh, merged;
  };
  const Case cases[] = {
      {"other field kept", " abc  1\x00"s, " xyz  1\x00"s, " abc  2\x00"s, " xyz  2\x00"s},
      {"both changed: the edit's", " abc  1\x00"s, " xyz  1\x00"s, " qqq  2\x00"s, " xyz  2\x00"s},
      {"nothing changed", " abc  1\x00"s, " abc  1\x00"s, "*qqq  2\x00"s, "*qqq  2\x00"s},
      {"deletion flag alone", " abc  1\x00"s, "*abc  1\x00"s, " qqq  2\x00"s, "*qqq  2\x00"s},
      {"null bits one by one", " abc  1\x00"s, " abc  1\x01"s, " abc  1\x02"s, " abc  1\x03"s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Merge(c.original, c.edited, c.fresh), c.merged);
  }
}

}  // namespace
}  // namespace qxdbf
