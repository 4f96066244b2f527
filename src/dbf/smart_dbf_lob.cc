// TQxSmartDBF: the memo file beside the table and the memo fields' content.
//
// A memo is written (and its blocks taken under the memo lock) before the
// record that points at it is posted, so a kill in between leaves at worst
// blocks no record points at. A dBase IV run a post replaces goes back to
// the free list only once the record no longer points at it.
#include <cstring>

#include "dbf/dbt_stream.h"
#include "dbf/errors.h"
#include "dbf/field_codec.h"
#include "dbf/memo_pointer.h"
#include "dbf/smart_dbf.h"

namespace qxdbf {

namespace {

// The memo lock held for one write, released on every way out.
class LobLockScope {
 public:
  LobLockScope(TQxSmartDBF& table, TProxyStream& proxy, const std::string& name) : table_(table), proxy_(proxy) {
    if (!table_.LockLob(proxy_)) throw EQxDBFError("TQxSmartDBF.SaveLob: Can not lock memo file \"" + name + "\".");
  }
  ~LobLockScope() { table_.UnlockLob(proxy_); }
  LobLockScope(const LobLockScope&) = delete;
  LobLockScope& operator=(const LobLockScope&) = delete;

 private:
  TQxSmartDBF& table_;
  TProxyStream& proxy_;
};

}  // namespace

void TQxSmartDBF::SetLobBlockSize(int32_t size) { lob_block_size_ = size / 128 * 128; }

void TQxSmartDBF::WriteLobHeader(uint8_t version_byte, TProxyStream& proxy, uint8_t* header) {
  const auto versions = VersionFromByte(version_byte, true);
  if (!versions || versions->lob == xUnknown) return;
  const MemoFormat format = MemoFormatOf(versions->lob);
  // A block size the setter rounded to nothing would leave no room.
  const int32_t block_size = lob_block_size_ > 0 ? lob_block_size_ : kDBase3BlockSize;
  EncodeNewMemoHeader(format, block_size, header);
  if (proxy.Seek(0, 0) != 0 || proxy.Write(header, kMemoHeaderSize) != kMemoHeaderSize)
    throw EQxDBFIoError("TQxSmartDBF: memo file \"" + proxy.FileName() + "\" cannot be written: " +
                        proxy.LastErrorText());
}

void TQxSmartDBF::CreateLobHandler(uint8_t version_byte, bool has_memo) {
  lob_proxy_.AccessMode().SetAccessMode(access_mode_.AccessMode());
  lob_proxy_.SetProxyStreamType(storage_type_);
  lob_proxy_.SetOuterStream(outer_lob_stream_);
  if (!has_memo) return;
  const auto versions = VersionFromByte(version_byte, true);
  const std::string name = MemoFileName(file_name_, version_byte, versions ? versions->lob : xUnknown);
  if (name.empty()) return;
  lob_proxy_.SetFileName(name);
  lob_proxy_.CreateStorage();
  if (!lob_proxy_.IsOpen())
    throw EQxDBFIoError(OpenErrorMessage(name, lob_proxy_.LastErrorText()));
  uint8_t header[kMemoHeaderSize];
  try {
    WriteLobHeader(version_byte, lob_proxy_, header);
  } catch (...) {
    lob_proxy_.Close();
    throw;
  }
  lob_proxy_.Close();
}

void TQxSmartDBF::OpenLobHandler(uint8_t version_byte) {
  lob_error_.clear();
  // Some writers leave the memo flag of a Visual FoxPro table clear while
  // its memo fields point into the .fpt beside it: the file is used when
  // it is there.
  const bool vfp_without_flag = file_.LobVersion() == xUnknown && file_.DbfVersion() == xVisualFoxPro;
  const xBaseVersion lob = vfp_without_flag ? xVisualFoxPro : file_.LobVersion();
  lob_file_name_ = MemoFileName(file_name_, version_byte, lob);
  if (lob_file_name_.empty()) return;
  lob_proxy_.AccessMode().SetAccessMode(access_mode_.AccessMode());
  lob_proxy_.SetProxyStreamType(storage_type_);
  lob_proxy_.SetOuterStream(outer_lob_stream_);
  lob_proxy_.SetFileName(lob_file_name_);
  lob_proxy_.Open();
  if (!lob_proxy_.IsOpen() && storage_type_ == pstFile) {
    // Copied from a system whose names ignore case.
    const std::string other = MemoFileNameOtherCase(lob_file_name_);
    lob_proxy_.SetFileName(other);
    lob_proxy_.Open();
    if (lob_proxy_.IsOpen()) lob_file_name_ = other;
  }
  // A memo file that cannot be opened leaves the table readable: its memos
  // read as missing, and saving one says why.
  if (!lob_proxy_.IsOpen()) {
    lob_error_ = lob_proxy_.LastErrorText();
    if (vfp_without_flag) lob_file_name_.clear();
    return;
  }
  if (vfp_without_flag) file_.SetLobVersion(xVisualFoxPro);
  try {
    memo_.Attach(MemoFormatOf(lob), lob_file_name_);
    lob_block_size_ = memo_.BlockSize();
  } catch (const EQxDBFError& e) {
    lob_error_ = e.what();
    lob_proxy_.Close();
  }
}

void TQxSmartDBF::CloseLobHandler() {
  memo_.Detach();
  pack_memo_.Detach();
  if (pack_proxy_.IsOpen()) pack_proxy_.Close();
  replaced_lobs_.clear();
  if (lob_proxy_.IsOpen()) lob_proxy_.Close();
}

bool TQxSmartDBF::IsLobField(const TField& field) const {
  const auto* def = static_cast<const TQxDBFFieldDef*>(field.Tag());
  return def != nullptr && IsMemoKindField(*def, file_.DbfVersion());
}

bool TQxSmartDBF::LobLocation(const TField& field, uint32_t& where, MemoKind& kind) const {
  const auto* def = static_cast<const TQxDBFFieldDef*>(field.Tag());
  if (def == nullptr || !IsMemoKindField(*def, file_.DbfVersion())) return false;
  const std::optional<uint32_t> pointer = LobPointer(field);
  if (!pointer || *pointer == 0) return false;
  where = *pointer;
  kind = MemoKindOf(*def, file_.DbfVersion());
  return true;
}

std::optional<uint32_t> TQxSmartDBF::LobPointer(const TField& field) const {
  std::vector<uint8_t> bytes(static_cast<size_t>(field.DataSize()));
  if (bytes.empty() || !field.GetData(bytes.data())) return std::nullopt;
  return ParseMemoPointer(bytes);
}

bool TQxSmartDBF::LobContent(TField& field, std::vector<uint8_t>& content) {
  content.clear();
  const auto* def = static_cast<const TQxDBFFieldDef*>(field.Tag());
  if (def == nullptr || !IsMemoKindField(*def, file_.DbfVersion()))
    throw EQxDBFError("TQxSmartDBF: Lob stream create error!");
  const std::optional<uint32_t> where = LobPointer(field);
  MemoFile& memo = MemoHost().memo_;
  if (!where || *where == 0 || !memo.Attached()) return false;
  const MemoKind kind = MemoKindOf(*def, file_.DbfVersion());
  content = memo.Read(*where, kind);
  if (kind.text && file_.OEM()) {
    const std::string text = Translate(std::string(content.begin(), content.end()), false);
    content.assign(text.begin(), text.end());
  }
  return true;
}

std::unique_ptr<TQxDBTStream> TQxSmartDBF::CreateBlobStream(TField& field, TBlobStreamMode mode) {
  auto stream = std::make_unique<TQxDBTStream>(*this, field);
  if (mode == bmWrite) {
    stream->SetModified(true);
    return stream;
  }
  std::vector<uint8_t> content;
  if (LobContent(field, content) && !content.empty())
    stream->TMemoryStream::Write(content.data(), static_cast<int32_t>(content.size()));
  stream->Seek(0, 0);
  stream->SetModified(false);
  return stream;
}

void TQxSmartDBF::SaveLob(TMemoryStream& stream, TField& field) {
  SaveLobContent(field, stream.Data(), false);
}

void TQxSmartDBF::SaveLobInPlace(TMemoryStream& stream, TField& field) {
  SaveLobContent(field, stream.Data(), true);
}

void TQxSmartDBF::SaveLobContent(TField& field, const std::vector<uint8_t>& content, bool in_place) {
  const auto* def = static_cast<const TQxDBFFieldDef*>(field.Tag());
  if (def == nullptr || !IsMemoKindField(*def, file_.DbfVersion()))
    throw EQxDBFError("TQxSmartDBF: Lob stream save error!");
  TQxSmartDBF& host = MemoHost();
  // Writing the record without its memo would lose the content silently.
  if (!host.memo_.Attached()) {
    const std::string name = host.lob_file_name_.empty() ? "(none)" : host.lob_file_name_;
    throw EQxDBFIoError("TQxSmartDBF.SaveLob: the memo file \"" + name + "\" is not open" +
                        (host.lob_error_.empty() ? std::string() : ": " + host.lob_error_));
  }
  const std::optional<uint32_t> old = LobPointer(field);
  const MemoKind kind = MemoKindOf(*def, file_.DbfVersion());
  uint32_t where = 0;
  if (!content.empty()) {
    std::vector<uint8_t> stored = content;
    if (kind.text && file_.OEM()) {
      const std::string text = Translate(std::string(content.begin(), content.end()), true);
      stored.assign(text.begin(), text.end());
    }
    const uint32_t old_block = old.value_or(0);
    LobLockScope lock(host, host.lob_proxy_, host.lob_file_name_);
    if (host.pack_memo_.Attached())
      where = host.pack_memo_.Write(stored, kind, nullptr);
    else
      where = host.memo_.Write(stored, kind, in_place ? &old_block : nullptr);
  }
  if (where == 0)
    field.Clear();
  else if (!old || *old != where)
    field.SetData(MemoPointerBytes(where, field.DataSize()).data());
  if (host.memo_.Format() == MemoFormat::kDBase4 && !host.pack_memo_.Attached() && old && *old != 0 &&
      *old != where)
    replaced_lobs_.push_back({def, *old});
}

void TQxSmartDBF::KeepReplacedLobsOf(const uint8_t* stored) {
  // Another program may have changed the pointer since the edit began: its
  // run is then no longer ours to free.
  std::erase_if(replaced_lobs_, [&](const ReplacedLob& lob) {
    std::vector<uint8_t> bytes(static_cast<size_t>(FieldBufferSize(*lob.def)));
    if (!ReadFieldData(*lob.def, stored, Codec(), bytes.data())) return true;
    const std::optional<uint32_t> now = ParseMemoPointer(bytes);
    return !now || *now != lob.block;
  });
}

void TQxSmartDBF::ReleaseReplacedLobs() noexcept {
  if (replaced_lobs_.empty()) return;
  TQxSmartDBF& host = MemoHost();
  try {
    if (host.memo_.Attached() && host.LockLob(host.lob_proxy_)) {
      for (const ReplacedLob& lob : replaced_lobs_) host.memo_.FreeRun(lob.block);
      host.UnlockLob(host.lob_proxy_);
    }
  } catch (...) {
    // The record is posted; a run that could not be freed stays taken.
    host.UnlockLob(host.lob_proxy_);
  }
  replaced_lobs_.clear();
}

}  // namespace qxdbf
