// TableCheck: the records, read in chunks straight from the file (the
// checks look at the stored bytes, which a table object would refuse or
// pass through its transform).
#include <algorithm>
#include <string>
#include <vector>

#include "dbf/field_codec.h"
#include "dbf/memo_check.h"
#include "dbf/memo_pointer.h"
#include "dbf/table_check.h"

namespace qxdbf {

namespace {

// Records read at a time.
constexpr int64_t kChunkBytes = 1 << 20;

// Stored bytes as a finding shows them: printable ASCII as it is, anything
// else as \xNN.
std::string Shown(const uint8_t* bytes, int32_t count) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t b = bytes[i];
    if (b >= 0x20 && b < 0x7F && b != '\\' && b != '"') {
      text += static_cast<char>(b);
    } else {
      text += "\\x";
      text += kDigits[b >> 4];
      text += kDigits[b & 15];
    }
  }
  return "\"" + text + "\"";
}

// The codec reads every byte but T, t, Y and y as false; other programs
// stop at anything but these, F, N and "?".
bool LogicalReads(const TQxDBFFieldDef& def, const uint8_t* record) {
  if (def.field_type() != 'L' || def.Width() != 1) return true;
  return std::string(" ?TtFfYyNn").find(static_cast<char>(record[def.Offset()])) != std::string::npos;
}

struct RecordChecker {
  DbfFile& file;
  const TableCheck::Sink& sink;
  MemoCheck& memo;
  CodecContext ctx;
  std::vector<uint8_t> value;

  void Check(int32_t recno, const uint8_t* record) {
    if (record[0] != kLiveRecordFlag && record[0] != kDeletedRecordFlag)
      sink(TableFinding{recno, "", "the deletion flag is " + Shown(record, 1) + ", neither a blank nor \"*\""});
    const TQxDBFFieldDefs& defs = file.FieldDefs();
    for (int i = 0; i < defs.Count(); ++i) CheckField(recno, record, defs[i]);
  }

  void CheckField(int32_t recno, const uint8_t* record, const TQxDBFFieldDef& def) {
    if (!def.Layout().known || def.field_type() == '0') return;
    const bool null = IsFieldNull(def, record, ctx);
    value.assign(static_cast<size_t>(FieldBufferSize(def)), 0);
    if (!LogicalReads(def, record) || (!null && !ReadFieldData(def, record, ctx, value.data()))) {
      sink(TableFinding{recno, def.Name(),
                        "the value " + Shown(record + def.Offset(), def.Width()) + " does not read as a " +
                            std::string(1, def.field_type()) + " field"});
      return;
    }
    if (null || !memo.Attached() || !IsMemoKindField(def, file.DbfVersion())) return;
    const std::optional<uint32_t> where = ParseMemoPointer(value);
    if (!where || *where == 0) return;
    const std::string problem = memo.Problem(*where, MemoKindOf(def, file.DbfVersion()));
    if (!problem.empty()) sink(TableFinding{recno, def.Name(), problem});
  }
};

bool HasMemoFields(DbfFile& file) {
  const TQxDBFFieldDefs& defs = file.FieldDefs();
  for (int i = 0; i < defs.Count(); ++i)
    if (IsMemoKindField(defs[i], file.DbfVersion())) return true;
  return false;
}

}  // namespace

void TableCheck::CheckRecords(const Sink& sink) {
  MemoCheck memo;
  std::string problem;
  if (HasMemoFields(file_) && !memo.Open(path_, file_, problem)) sink(TableFinding{0, "", problem});
  RecordChecker checker{file_, sink, memo, Codec(), {}};
  const int32_t length = layout_.record_length;
  const int32_t per_chunk = static_cast<int32_t>(std::max<int64_t>(1, kChunkBytes / length));
  std::vector<uint8_t> chunk(static_cast<size_t>(per_chunk) * static_cast<size_t>(length));
  TProxyStream& proxy = file_.Proxy();
  for (int32_t first = 1; first <= layout_.records; first += per_chunk) {
    const int32_t count = std::min(per_chunk, layout_.records - first + 1);
    const int32_t position = file_.RecordPosition(first);
    const int32_t bytes = count * length;
    if (position < 0 || proxy.Seek(position, 0) != position || proxy.Read(chunk.data(), bytes) != bytes) {
      sink(TableFinding{first, "", "the record does not read: " + proxy.LastErrorText()});
      return;
    }
    for (int32_t i = 0; i < count; ++i) checker.Check(first + i, chunk.data() + static_cast<size_t>(i) * length);
  }
}

}  // namespace qxdbf
