/*
 * Writes a copy of a checked table to new files from the stored record bytes. Records that a Keep
 * callback refuses can be dropped, and each record's memos can be copied into a new memo file.
 * TableRewrite reads through its TableCheck: the layout gives the whole records and their length,
 * the DbfFile gives the descriptors and raw stream, and the codec gives how fields read. The old
 * header is copied unchanged, the kept records follow with a 0x1A, and the header's record count
 * and date are patched last, once the count is known.
 */
#include "dbf/table_rewrite.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "dbf/errors.h"
#include "dbf/memo_check.h"
#include "dbf/memo_format.h"
#include "dbf/memo_pointer.h"
#include "dbf/platform_file.h"

namespace qxdbf {

namespace {

// Records read and written at a time.
constexpr int64_t kChunkBytes = 1 << 20;

// A file being written from its start, every failure raised with its name.
class Output {
 public:
  // Create raises at once on failure, so an Output that exists always has an open file.
  explicit Output(const std::string& name) : name_(name) {
    if (!file_.Create(name)) Fail();
  }
  // A failure to reserve raises before any record is copied.
  void Reserve(int64_t size) {
    if (!file_.Reserve(size)) Fail();
  }
  void Append(const uint8_t* bytes, int64_t count) {
    if (file_.Write(bytes, static_cast<int32_t>(count)) != count) Fail();
  }
  void Close() { file_.Close(); }

 private:
  [[noreturn]] void Fail() {
    throw EQxDBFIoError("can not write \"" + name_ + "\": " + file_.LastErrorText());
  }
  std::string name_;
  PlatformFile file_;
};

// The new memo file: its header, then the memos one after the other.
class NewMemo {
 public:
  // The memo header is written before the MemoFile attaches, so memos are added to a file that
  // already has its header.
  NewMemo(const std::string& name, MemoFormat format, int32_t block_size) {
    proxy_.SetFileName(name);
    proxy_.AccessMode().SetAccessMode(kReadWriteExclusive);
    proxy_.CreateStorage();
    if (!proxy_.IsOpen()) throw EQxDBFIoError(OpenErrorMessage(name, proxy_.LastErrorText()));
    uint8_t header[kMemoHeaderSize];
    EncodeNewMemoHeader(format, block_size, header);
    if (proxy_.Write(header, kMemoHeaderSize) != kMemoHeaderSize)
      throw EQxDBFIoError("can not write \"" + name + "\": " + proxy_.LastErrorText());
    memo_.Attach(format, name);
  }
  // Answers the block where the memo landed; the caller treats 0 as no memo.
  uint32_t Write(const std::vector<uint8_t>& content, const MemoKind& kind) {
    return memo_.Write(content, kind, nullptr);
  }

 private:
  // proxy_ is declared before memo_, so it is constructed first and memo_ takes a reference to a
  // live stream.
  TProxyStream proxy_;
  MemoFile memo_{proxy_};
};

}  // namespace

// True only when a memo-kind field exists and a memo file opens beside the table; a table without
// memo fields never looks for one.
bool TableRewrite::HasMemoFile() {
  DbfFile& file = check_.File();
  for (int i = 0; i < file.FieldDefs().Count(); ++i)
    if (IsMemoKindField(file.FieldDefs()[i], file.DbfVersion())) return !MemoFileName().empty();
  return false;
}

// The open's problem text is dropped: any failure to attach answers an empty name.
std::string TableRewrite::MemoFileName() {
  MemoCheck memo;
  std::string problem;
  memo.Open(path_, check_.File(), problem);
  return memo.Attached() ? memo.Name() : std::string();
}

int32_t TableRewrite::Write(const std::string& new_table, const std::string& new_memo, const Keep& keep) {
  DbfFile& file = check_.File();
  const TableLayout& layout = check_.Layout();
  TProxyStream& in = file.Proxy();
  const CodecContext ctx = check_.Codec();
  const int32_t length = layout.record_length;

  // Both memo objects exist only when a new memo name is given; without one, memo pointers are
  // copied exactly as stored.
  std::unique_ptr<MemoCheck> old_memo;
  std::unique_ptr<NewMemo> memo;
  if (!new_memo.empty()) {
    old_memo = std::make_unique<MemoCheck>();
    std::string problem;
    // A memo that does not open, or a table without a memo file, raises before the new table is
    // created.
    if (!old_memo->Open(path_, file, problem) || !old_memo->Attached())
      throw EQxDBFIoError(problem.empty() ? "the table has no memo file" : problem);
    memo = std::make_unique<NewMemo>(new_memo, old_memo->Memo().Format(), old_memo->Memo().BlockSize());
  }

  Output out(new_table);
  // tail_offset is where the last whole record ends, so one more byte holds the 0x1A.
  out.Reserve(layout.tail_offset + 1);
  std::vector<uint8_t> header(static_cast<size_t>(layout.header_length));
  if (in.Seek(0, 0) != 0 || in.Read(header.data(), layout.header_length) != layout.header_length)
    throw EQxDBFIoError("can not read the header of \"" + path_ + "\": " + in.LastErrorText());

  // For example, 100-byte records are read 10485 at a time, and a record longer than a megabyte is
  // read alone.
  const int32_t per_chunk = static_cast<int32_t>(std::max<int64_t>(1, kChunkBytes / length));
  std::vector<uint8_t> chunk(static_cast<size_t>(per_chunk) * static_cast<size_t>(length));
  std::vector<uint8_t> value;
  int32_t written = 0;
  out.Append(header.data(), layout.header_length);  // count and date follow at the end
  for (int32_t first = 1; first <= layout.records; first += per_chunk) {
    const int32_t count = std::min(per_chunk, layout.records - first + 1);
    const int32_t position = file.RecordPosition(first);
    if (in.Seek(position, 0) != position || in.Read(chunk.data(), count * length) != count * length)
      throw EQxDBFIoError("can not read record " + std::to_string(first) + " of \"" + path_ + "\"");
    for (int32_t i = 0; i < count; ++i) {
      uint8_t* record = chunk.data() + static_cast<size_t>(i) * length;
      // A refused record is skipped before its memos are copied, so its memos are not carried over
      // and written counts only kept records.
      if (keep && !keep(first + i, record)) continue;
      for (int f = 0; memo && f < file.FieldDefs().Count(); ++f) {
        const TQxDBFFieldDef& def = file.FieldDefs()[f];
        if (!def.Layout().known || !IsMemoKindField(def, file.DbfVersion())) continue;
        value.assign(static_cast<size_t>(FieldBufferSize(def)), 0);
        // Null or unreadable values, and pointers that are missing or 0, stay as they stand in the
        // record.
        if (IsFieldNull(def, record, ctx) || !ReadFieldData(def, record, ctx, value.data())) continue;
        const std::optional<uint32_t> where = ParseMemoPointer(value);
        if (!where || *where == 0) continue;
        const MemoKind kind = MemoKindOf(def, file.DbfVersion());
        // A bad memo pointer stops the whole rewrite with EQxDBFCorruptFile naming the record and
        // the field; it is not mended.
        const std::string problem = old_memo->Problem(*where, kind);
        if (!problem.empty())
          throw EQxDBFCorruptFile("record " + std::to_string(first + i) + ", field " + def.Name() + ": " + problem);
        const std::vector<uint8_t> content = old_memo->Memo().Read(*where, kind);
        // An empty memo is not copied: the field is cleared, as it is when the new memo file
        // answers 0.
        const uint32_t moved = content.empty() ? 0 : memo->Write(content, kind);
        // The pointer is changed in the chunk buffer itself, which is read again for the next
        // chunk, so the record appended carries the new block.
        if (moved == 0) WriteFieldData(def, record, ctx, nullptr);
        else WriteFieldData(def, record, ctx, MemoPointerBytes(moved, FieldBufferSize(def)).data());
      }
      out.Append(record, length);
      ++written;
    }
  }
  const uint8_t marker = kEndOfFileMarker;
  out.Append(&marker, 1);
  out.Close();

  // The header's count and date, now that the count is known.
  TableHeader image;
  // Only the first kHeaderSize bytes are patched; the version byte, flags and lengths stay as
  // copied.
  std::copy(header.begin(), header.begin() + kHeaderSize, image.data());
  // The count is the number written, not what the old header held, so a stored count that
  // disagrees with the records is replaced here.
  image.SetRecordCount(static_cast<uint32_t>(written));
  image.SetDateToday();
  PlatformFile patch;
  if (!patch.Open(new_table, kFileAccessReadWrite, true) || patch.Write(image.data(), kHeaderSize) != kHeaderSize)
    throw EQxDBFIoError("can not write \"" + new_table + "\": " + patch.LastErrorText());
  return written;
}

}  // namespace qxdbf
