// TableCheck: the checks of the file as a whole (table_check_records.cc
// reads the records).
#include "dbf/table_check.h"

#include <algorithm>
#include <ctime>
#include <string>

#include "dbf/access_mode.h"
#include "dbf/errors.h"
#include "dbf/file_swap.h"
#include "dbf/platform_file.h"

namespace qxdbf {

namespace {

// The reason in a damaged-file message, without the operation and name.
std::string Reason(const std::string& message) {
  // Answers the text after "is damaged: ", or the whole message when that marker is absent.
  const std::string marker = "is damaged: ";
  const size_t at = message.find(marker);
  return at == std::string::npos ? message : message.substr(at + marker.size());
}

// Two upper-case hex digits with a prefix: 10 gives "0x0A", 255 gives "0xFF".
std::string Hex(uint8_t byte) {
  static const char kDigits[] = "0123456789ABCDEF";
  return std::string("0x") + kDigits[byte >> 4] + kDigits[byte & 15];
}

// False for an offset outside the file or a short seek or read; byte is valid only when this
// answers true.
bool ReadByteAt(TProxyStream& proxy, int64_t offset, uint8_t& byte) {
  return offset >= 0 && offset < proxy.GetSize() && proxy.Seek(static_cast<int32_t>(offset), 0) == offset &&
         proxy.Read(&byte, 1) == 1;
}

}  // namespace

TableCheck::TableCheck(const std::string& path, uint32_t access_mode) : path_(path) {
  TProxyStream& proxy = file_.Proxy();
  proxy.SetFileName(path);
  proxy.AccessMode().SetAccessMode(access_mode);
  proxy.Open();
  // A refused exclusive open of an existing file gets its own message; any other failure gets the
  // general open error.
  if (!proxy.IsOpen() && IsExclusiveShare(access_mode) && FileExists(path))
    throw EQxDBFIoError("can not open \"" + path + "\" exclusively (" + proxy.LastErrorText() +
                        "): another program has it open; nothing changed");
  if (!proxy.IsOpen()) throw EQxDBFIoError(OpenErrorMessage(path, proxy.LastErrorText()));
  file_.ReadHeader();
  try {
    // A corrupt descriptor area is kept as a finding rather than thrown, so the layout checks
    // still run; errors from the header read propagate.
    file_.ReadFieldDescriptors();
  } catch (const EQxDBFCorruptFile& e) {
    descriptor_fault_ = Reason(e.what());
  }
  // Runs after the descriptors are read, since TerminatorOffset needs them.
  MeasureLayout();
}

void TableCheck::MeasureLayout() {
  TProxyStream& proxy = file_.Proxy();
  TableLayout& l = layout_;
  l.file_size = proxy.GetSize();
  l.header_length = file_.HeaderLength();
  l.record_length = file_.RecordLength();
  l.stored_count = file_.Header().RecordCount();
  // With header 97, record length 20 and file size 160: body 63, 3 records, tail_offset 157, tail
  // 3. A last byte of 0x1A sets end_marker and leaves 2 partial bytes.
  const int64_t body = l.file_size > l.header_length ? l.file_size - l.header_length : 0;
  l.records = static_cast<int32_t>(body / l.record_length);
  l.tail_offset = l.header_length + static_cast<int64_t>(l.records) * l.record_length;
  const int64_t tail = body % l.record_length;
  uint8_t last = 0;
  l.end_marker = tail > 0 && ReadByteAt(proxy, l.file_size - 1, last) && last == kEndOfFileMarker;
  l.partial_bytes = tail - (l.end_marker ? 1 : 0);
  // An empty table may end with its header, which counts in a 0x1A after
  // the terminator (table_creator.h).
  const int32_t terminator = TerminatorOffset();
  // Here the marker is looked for right after the terminator, inside the header.
  if (l.records == 0 && tail == 0 && l.header_length == l.file_size && terminator > 0)
    l.end_marker = ReadByteAt(proxy, terminator + 1, last) && last == kEndOfFileMarker;
}

CodecContext TableCheck::Codec() {
  CodecContext ctx;
  ctx.dbf_version = file_.DbfVersion();
  ctx.lob_version = file_.LobVersion();
  ctx.null_flags_offset = file_.FieldDefs().NullFlagsOffset();
  ctx.null_flags_width = file_.FieldDefs().NullFlagsWidth();
  return ctx;
}

// The wrapping sink counts every finding passed on. The record checks run only when
// RecordsReadable allows them.
int64_t TableCheck::Run(const Sink& sink) {
  count_ = 0;
  const Sink counting = [&](const TableFinding& f) {
    ++count_;
    sink(f);
  };
  CheckFile(counting);
  if (RecordsReadable()) CheckRecords(counting);
  return count_;
}

void TableCheck::CheckFile(const Sink& sink) {
  const TableLayout& l = layout_;
  auto report = [&](const std::string& text) { sink(TableFinding{0, "", text}); };
  // Findings sent with the flag set are the ones marked as mendable.
  auto mendable = [&](const std::string& text) { sink(TableFinding{0, "", text, true}); };
  if (l.header_length > l.file_size)
    report("the header length " + std::to_string(l.header_length) + " lies past the end of the file (" +
           std::to_string(l.file_size) + " bytes)");
  if (l.stored_count != static_cast<uint32_t>(l.records))
    mendable("the header counts " + std::to_string(l.stored_count) + " records, the file holds " +
           std::to_string(l.records));
  if (l.partial_bytes > 0) {
    uint8_t first = 0;
    // If the first byte after the last whole record is 0x1A, it is reported as a marker with extra
    // bytes after it. A tail of 3 bytes that does not end in 0x1A but starts with one gives
    // partial_bytes 3 and "followed by 2 more bytes".
    if (ReadByteAt(file_.Proxy(), l.tail_offset, first) && first == kEndOfFileMarker)
      mendable("the 0x1A after record " + std::to_string(l.records) + " is followed by " +
             std::to_string(l.partial_bytes - 1) + " more bytes");
    else
      mendable("a partial record of " + std::to_string(l.partial_bytes) + " bytes follows record " +
             std::to_string(l.records));
  }
  // Skipped when the header reaches past the file, which is reported above.
  if (!l.end_marker && l.header_length <= l.file_size)
    mendable("the 0x1A end-of-file marker is missing after record " + std::to_string(l.records));
  const std::string journal = FileSwap::JournalName(path_);
  if (FileExists(journal))
    mendable("an interrupted repair, pack or zap left \"" + journal + "\": its memo or index files may be new already; "
           "the next qxdbf repair finishes it");
  // With faulty descriptors, neither the descriptor end nor the date is checked.
  if (!descriptor_fault_.empty()) {
    report(descriptor_fault_);
    return;
  }
  CheckDescriptorEnd(sink);
  CheckDate(sink);
}

// Answers -1 when the descriptors are faulty or absent, or when any field is of type 'E'.
// Otherwise it answers the offset just past the last descriptor, where the terminator belongs.
int32_t TableCheck::TerminatorOffset() {
  const TQxDBFFieldDefs& defs = file_.FieldDefs();
  if (!descriptor_fault_.empty() || defs.Count() == 0) return -1;
  // A nested table's descriptors follow its field; their end is the
  // engine's business alone.
  for (int i = 0; i < defs.Count(); ++i)
    if (defs[i].field_type() == 'E') return -1;
  return defs[defs.Count() - 1].OffsetHD() + DescriptorSize(file_.DbfVersion());
}

void TableCheck::CheckDescriptorEnd(const Sink& sink) {
  const TQxDBFFieldDefs& defs = file_.FieldDefs();
  const int32_t terminator = TerminatorOffset();
  if (terminator < 0) return;
  int32_t record_end = 1;
  // Starts at 1 for the deletion flag byte, then takes the furthest end of any field.
  for (int i = 0; i < defs.Count(); ++i) record_end = std::max(record_end, defs[i].Offset() + defs[i].Width());
  auto report = [&](const std::string& text) { sink(TableFinding{0, "", text}); };
  if (record_end != layout_.record_length)
    report("the record length is " + std::to_string(layout_.record_length) +
           ", the deletion flag and the fields take " +
           std::to_string(record_end));
  uint8_t byte = 0;
  if (ReadByteAt(file_.Proxy(), terminator, byte) && byte != kDescriptorTerminator)
    report("the field descriptors end with " + Hex(byte) + " at offset " + std::to_string(terminator) +
           ", not with 0x0D");
  // If the terminator is at 128, a table that is not Visual FoxPro expects a header length of 129.
  // A length of 130 is also accepted when byte 129 is zero or 0x1A.
  const int32_t expected =
      terminator + 1 + (file_.DbfVersion() == xVisualFoxPro ? kVisualFoxProBacklinkSize : 0);
  // dBase III and the Clipper-compatible writers put a zero byte after the
  // terminator and count it in the header length; this engine, like some
  // others, a 0x1A (the end marker of the empty table).
  uint8_t after = 0xFF;
  const bool byte_after = layout_.header_length == expected + 1 &&
                          ReadByteAt(file_.Proxy(), terminator + 1, after) &&
                          (after == 0 || after == kEndOfFileMarker);
  if (layout_.header_length != expected && !byte_after)
    report("the header length is " + std::to_string(layout_.header_length) + ", the descriptors end at " +
           std::to_string(expected));
}

std::string TableCheck::DateProblem() const {
  const TableHeader& h = file_.Header();
  const std::string shown = std::to_string(h.Year()) + "-" + std::to_string(h.Month()) + "-" + std::to_string(h.Day());
  // The day is checked against 31 alone, whatever the month.
  if (h.Month() < 1 || h.Month() > 12 || h.Day() < 1 || h.Day() > 31)
    return "the date of last update " + shown + " is no date";
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // Packs a date as year*10000 + month*100 + day, so comparing the integers orders the dates.
  const int today = (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday;
  if (h.Year() * 10000 + h.Month() * 100 + h.Day() > today)
    return "the date of last update " + shown + " lies in the future";
  return "";
}

void TableCheck::CheckDate(const Sink& sink) {
  const std::string problem = DateProblem();
  // A date problem is reported as mendable.
  if (!problem.empty()) sink(TableFinding{0, "", problem, true});
}

}  // namespace qxdbf
