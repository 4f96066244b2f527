/*
 * Builds a new, empty table file from a set of field definitions. CreateTableFile creates the
 * storage and hands it to a TableWriter, and closes the stream whether the write succeeds or
 * raises. The writer first puts down a provisional header. It then writes the descriptors
 * (recursing into the nested tables of E fields), the terminator, the 0x1A byte and, for Visual
 * FoxPro, a zeroed backlink, summing the header and record lengths as it goes. Descriptors can
 * change the version byte and the table flags, so the header is written again at the end with the
 * final values; the definitions are updated in place with their layouts and positions.
 */
#include "dbf/table_creator.h"

#include <cstring>
#include <vector>

#include "dbf/code_page.h"
#include "dbf/coding.h"
#include "dbf/errors.h"
#include "dbf/field_layout.h"

namespace qxdbf {

namespace {

// Writes the pieces of a new table and keeps the running header length.
class TableWriter {
 public:
  // flags is held by reference: a memo field in a Visual FoxPro table sets the memo flag on the
  // caller's object, not on a copy.
  TableWriter(TProxyStream& proxy, xBaseVersion version, TTableFlag& flags, bool oem)
      : proxy_(proxy), version_(version), flags_(flags), oem_(oem) {}

  CreatedTable Write(TQxDBFFieldDefs& defs);

 private:
  void Put(const void* bytes, int32_t count);
  void WriteDescriptors(TQxDBFFieldDefs& defs, int32_t& record_offset, bool count_width);
  void WriteDescriptor(TQxDBFFieldDef& def, int32_t& record_offset, bool count_width);
  void FillLengths(TQxDBFFieldDef& def, int32_t width);
  void AddNullFlagsField(TQxDBFFieldDefs& defs);

  TProxyStream& proxy_;
  xBaseVersion version_;
  TTableFlag& flags_;
  bool oem_;
  TableHeader header_;
  int32_t header_length_ = 1;  // the terminator byte, counted up front
  int32_t record_length_ = 1;  // the deletion flag
  CreatedTable result_;
};

// A short write raises EQxDBFIoError with the stream's error text, so a table that is only partly
// written never comes back as a success.
void TableWriter::Put(const void* bytes, int32_t count) {
  if (proxy_.Write(bytes, count) != count)
    throw EQxDBFIoError("TQxSmartDBF: " + proxy_.LastErrorText());
}

CreatedTable TableWriter::Write(TQxDBFFieldDefs& defs) {
  defs.SetVersion(version_);
  // The version byte starts as that of a table without memo. WriteDescriptor switches it when a
  // memo or varchar field turns up, and the final header write carries the change.
  header_.SetVersionByte(VersionByteAtCreation(version_, false));
  header_.SetDateToday();
  header_.SetRecordCount(0);
  // These lengths of 1 are placeholders for the first write; the real ones are known only after
  // every descriptor is written.
  header_.SetHeaderLength(1);
  header_.SetRecordLength(1);
  header_.SetFlags(flags_.TableFlag());
  if (proxy_.Seek(0, 0) != 0) throw EQxDBFIoError("TQxSmartDBF: " + proxy_.LastErrorText());
  Put(header_.data(), kHeaderSize);
  header_length_ += kHeaderSize;
  if (HasLongDescriptors(version_)) {
    const uint8_t extension[kHeaderExtensionSize] = {};
    Put(extension, kHeaderExtensionSize);
    header_length_ += kHeaderExtensionSize;
  }
  // The hidden null-flags field is added before the empty check and before the descriptors are
  // written, so it gets its own descriptor and its width counts in the record length.
  if (version_ == xVisualFoxPro) AddNullFlagsField(defs);
  if (defs.Empty())
    throw EQxDBFBadArgument(
        "TQxSmartDBF.CreateTable: You should define one field at least to create table!");

  // Field offsets in the record start at 1, after the deletion flag.
  int32_t record_offset = 1;
  WriteDescriptors(defs, record_offset, true);
  Put(&kDescriptorTerminator, 1);
  Put(&kEndOfFileMarker, 1);
  header_length_ += 1;  // the 0x1A byte belongs to the header
  if (version_ == xVisualFoxPro) {
    const std::vector<uint8_t> backlink(kVisualFoxProBacklinkSize, 0);
    Put(backlink.data(), kVisualFoxProBacklinkSize);
    header_length_ += kVisualFoxProBacklinkSize;
  }
  // Both lengths are stored in 16 bits; for example, 2048 fields with 32-byte descriptors already
  // make 65536 bytes of descriptors alone.
  if (header_length_ > 0xFFFF || record_length_ > 0xFFFF)
    throw EQxDBFBadArgument("TQxSmartDBF.CreateTable: the header or the record is longer than 65535 bytes");

  // Truncate is called while the stream still stands after the last byte written, before the seek
  // back to the start.
  proxy_.Truncate();
  header_.SetHeaderLength(static_cast<uint16_t>(header_length_));
  header_.SetRecordLength(static_cast<uint16_t>(record_length_));
  // The flags are set again because a memo field may have turned on the memo flag since the first
  // header write.
  header_.SetFlags(flags_.TableFlag());
  if (proxy_.Seek(0, 0) != 0) throw EQxDBFIoError("TQxSmartDBF: " + proxy_.LastErrorText());
  Put(header_.data(), kHeaderSize);

  result_.version_byte = header_.VersionByte();
  result_.header_length = header_length_;
  result_.record_length = record_length_;
  return result_;
}

// Visual FoxPro keeps the NULL state of nullable fields, and whether a
// varchar or varbinary value is shorter than its field, in a hidden last
// field with one bit each.
void TableWriter::AddNullFlagsField(TQxDBFFieldDefs& defs) {
  int bits = 0;
  for (int i = 0; i < defs.Count(); ++i) bits += NullFlagBitCount(defs[i]);
  // Nothing is added when no field needs a bit or the definitions already hold _NULLFLAGS, so
  // definitions that carry the field are not given a second one.
  if (bits == 0 || defs.IndexOf("_NULLFLAGS") >= 0) return;
  // The width is the bit count rounded up to whole bytes: 9 bits take 2 bytes.
  TQxDBFFieldDef& def = defs.Add("_NULLFLAGS", '0', static_cast<uint16_t>((bits + 7) / 8));
  // The flag byte is cleared first, so no other flag the definition came with survives beside the
  // system and binary bits.
  def.FieldFlag().SetFieldFlag(0);
  def.FieldFlag().SetSystem(true);
  def.FieldFlag().SetBinaryColumn(true);
}

void TableWriter::WriteDescriptors(TQxDBFFieldDefs& defs, int32_t& record_offset,
                                   bool count_width) {
  // Each level of descriptors counts its null-flag bits from 0, so a nested table's fields get
  // their own count.
  int null_bits = 0;
  for (int i = 0; i < defs.Count(); ++i) {
    TQxDBFFieldDef& def = defs[i];
    WriteDescriptor(def, record_offset, count_width);
    if (version_ == xVisualFoxPro) AssignNullFlagBits(def, null_bits);
    // The definitions record where the null-flags bytes lie in the record, which needs the offset
    // that WriteDescriptor has just set.
    if (def.field_type() == '0' && def.Name() == "_NULLFLAGS")
      defs.SetNullFlags(def.Offset(), def.Width());
    if (def.Layout().data_type == ftAutoInc) defs.SetAutoIncMark(true);
  }
}

void TableWriter::WriteDescriptor(TQxDBFFieldDef& def, int32_t& record_offset, bool count_width) {
  const char letter = def.field_type();
  // The top bit of extend_type is masked off before the type is compared.
  const auto ext = static_cast<TQxDBFType>(def.extend_type() & 0x7F);
  if (letter == 'E' && (ext == dbftUndefined || ext >= dbftBytes))
    throw EQxDBFBadArgument("Extend_type incarect!");
  // Any letter other than E drops a leftover extended type.
  if (letter != 'E') def.Setextend_type(dbftUndefined);
  // Memo pointers of a Visual FoxPro table are 4-byte block numbers; the
  // memo file takes the table's version.
  const xBaseVersion lob = version_;
  // This first layout only supplies the width for the record length, because the lengths and flags
  // are still changed below.
  FieldLayout layout = LayoutOf(def.Rec(), def.FieldFlag(), version_, lob);
  if (!layout.known) throw EQxDBFBadArgument("Field_type incarect!");
  // Descriptors of a nested table pass false, so their widths do not add to this table's record
  // length.
  if (count_width) record_length_ += layout.width;

  FillLengths(def, layout.width);
  std::string version_error = CreateVersionError(letter, version_);
  if (!version_error.empty()) throw EQxDBFBadArgument(version_error);
  if (letter == '+' || letter == '@' || letter == 'I' || letter == 'O')
    def.FieldFlag().SetBinaryColumn(true);
  def.Rec().SetFlags(def.FieldFlag().FieldFlag());
  // The layout is worked out again from the descriptor as it will be written, after FillLengths
  // and the flag changes.
  layout = LayoutOf(def.Rec(), def.FieldFlag(), version_, lob);
  def.SetLayout(layout, true);
  // header_length_ counts the terminator ahead of time; the file position
  // is one less.
  def.SetPlacement(record_offset, header_length_ - 1);
  if (version_ == xVisualFoxPro && IsVarcharFamilyLetter(letter))
    header_.SetVersionByte(kVisualFoxProVarcharVersionByte);

  // A memo field marks the table in one of two ways: Visual FoxPro sets the memo bit in the table
  // flags, and other versions take the memo version byte.
  if (IsMemoField(letter, ext, version_)) {
    result_.has_memo = true;
    result_.lob_version = version_;
    if (version_ == xVisualFoxPro) {
      flags_.SetHasGotMemo(true);
      header_.SetFlags(flags_.TableFlag());
    } else {
      header_.SetVersionByte(VersionByteAtCreation(version_, true));
    }
  }

  uint8_t block[kMaxDescriptorSize];
  def.Rec().Encode(block);
  // Visual FoxPro readers take a field's position in the record from bytes
  // 12-15 (byte 12 of an E field stays its extended type).
  if (version_ == xVisualFoxPro && letter != 'E' && def.Rec().Size() == 32)
    EncodeLE32(block + 12, static_cast<uint32_t>(record_offset));
  // Only the name area is converted to OEM; the type, lengths and flags stay as encoded.
  if (oem_) AnsiToOemBuffer(block, static_cast<size_t>(def.Rec().NameAreaSize()));
  Put(block, def.Rec().Size());
  header_length_ += def.Rec().Size();
  record_offset += layout.width;

  // A nested table's descriptors follow its E field in the header, with offsets counted from 1 in
  // its own record. They end with a descriptor-sized block whose first byte is the terminator and
  // whose remaining bytes are zero.
  if (letter == 'E' && IsNestedTableType(ext)) {
    int32_t child_offset = 1;
    WriteDescriptors(def.DBFFieldDefs(), child_offset, false);
    uint8_t terminator[kMaxDescriptorSize] = {};
    terminator[0] = kDescriptorTerminator;
    Put(terminator, def.Rec().Size());
    header_length_ += def.Rec().Size();
  }
}

// The length and decimal bytes a descriptor gets. Fixed-width types store
// their width, as every other reader computes field positions from it.
void TableWriter::FillLengths(TQxDBFFieldDef& def, int32_t width) {
  const char letter = def.field_type();
  const auto fixed = static_cast<uint16_t>(width);
  switch (letter) {
    // These types carry a width and decimal count that the caller chose, so both are kept.
    case 'C': case '0': case 'N': case 'F':
      break;  // as the caller set them
    // Y gets the fixed width but keeps its decimal byte.
    case 'Y':
      def.Setlen(fixed);
      break;
    case 'E': {
      const auto ext = static_cast<TQxDBFType>(def.extend_type() & 0x7F);
      // Extended types with a wide length, and the currency and BCD types, keep the caller's
      // lengths; every other extended type stores 0 and 0.
      if (IsWideLengthExtendedType(ext)) break;
      if (ext == dbftCurrency_N || ext == dbftBCD || ext == dbftCurrency_NB) break;
      def.Setlen(0);
      def.Setdec(0);
      break;
    }
    default:
      def.Setlen(fixed);
      def.Setdec(0);
      break;
  }
}

}  // namespace

CreatedTable CreateTableFile(TProxyStream& proxy, TQxDBFFieldDefs& defs, xBaseVersion version,
                             TTableFlag& flags, bool oem) {
  proxy.CreateStorage();
  // A failure of CreateStorage shows only as a stream that is not open, so IsOpen is checked here.
  if (!proxy.IsOpen())
    throw EQxDBFIoError(WithSystemReason("TQxSmartDBF.CreateTable: Create error \"" + proxy.FileName() + "\"",
                                         proxy.LastErrorText()));
  // The stream is closed on success and on any exception, and the exception is rethrown unchanged.
  try {
    TableWriter writer(proxy, version, flags, oem);
    CreatedTable result = writer.Write(defs);
    proxy.Close();
    return result;
  } catch (...) {
    proxy.Close();
    throw;
  }
}

}  // namespace qxdbf
