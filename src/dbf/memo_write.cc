// MemoFile: writing a memo. The content goes to its blocks first; the next
// free block in the header moves only afterwards, so a memo cut short by a
// kill or a full disk lies in blocks the file does not count as taken and
// no record points at yet.
#include "dbf/memo_file.h"

#include <algorithm>

#include "dbf/coding.h"
#include "dbf/errors.h"

namespace qxdbf {

namespace {

constexpr uint8_t kDBase4Marker[4] = {0xFF, 0xFF, 0x08, 0x00};

uint32_t BlocksFor(uint64_t bytes, int32_t block_size) {
  return static_cast<uint32_t>((bytes + static_cast<uint64_t>(block_size) - 1) / static_cast<uint64_t>(block_size));
}

}  // namespace

void MemoFile::WriteAt(int64_t offset, const void* buffer, int32_t count) {
  if (offset < 0 || offset + count > INT32_MAX)
    throw EQxDBFIoError("TQxSmartDBF: memo file \"" + name_ + "\" cannot grow past 2 GiB");
  if (proxy_.Seek(static_cast<int32_t>(offset), 0) < 0 || proxy_.Write(buffer, count) != count)
    throw EQxDBFIoError("TQxSmartDBF: memo file \"" + name_ + "\" cannot be written: " + proxy_.LastErrorText());
}

std::vector<uint8_t> MemoFile::Framed(const std::vector<uint8_t>& content, const MemoKind& kind) const {
  std::vector<uint8_t> out;
  out.reserve(content.size() + kMemoBlockHeaderSize + 1);
  const auto size = static_cast<uint32_t>(content.size());
  uint8_t head[kMemoBlockHeaderSize];
  switch (format_) {
    case MemoFormat::kDBase3:
      if (kind.extended) {
        EncodeLE32(head, size);
        out.assign(head, head + 4);
      }
      out.insert(out.end(), content.begin(), content.end());
      // Two end marks, as dBase III itself writes them: some readers look
      // for the pair and would run on into the next memo after one.
      if (!kind.extended) out.insert(out.end(), 2, kDBase3EndMark);
      return out;
    case MemoFormat::kDBase4:
      std::copy(kDBase4Marker, kDBase4Marker + 4, head);
      EncodeLE32(head + 4, size + kMemoBlockHeaderSize);
      break;
    default:
      EncodeBE32(head, kind.text ? kFoxTextBlock : kFoxBinaryBlock);
      EncodeBE32(head + 4, size);
      break;
  }
  out.assign(head, head + kMemoBlockHeaderSize);
  out.insert(out.end(), content.begin(), content.end());
  // Some readers take the length for the content's alone and cut what they
  // read at 0x1F: the mark goes into the slack of the last block, never
  // into a block of its own, so the run stays the length's.
  if (format_ == MemoFormat::kDBase4 && out.size() % static_cast<size_t>(block_size_) != 0)
    out.push_back(kDBase4EndMark);
  return out;
}

void MemoFile::RewriteContent(uint32_t where, const MemoKind& kind, std::vector<uint8_t> content) {
  if (content.empty()) return;
  const int64_t offset = MemoOffset(where, kind);
  if (Enciphers()) crypt_->Encrypt(static_cast<uint32_t>(offset), content.data(), static_cast<int32_t>(content.size()));
  if (format_ == MemoFormat::kDBase3 && !kind.extended &&
      std::find(content.begin(), content.end(), kDBase3EndMark) != content.end())
    throw EQxDBFBadArgument("TQxSmartDBF: memo file \"" + name_ + "\": the enciphered memo at " +
                            std::to_string(where) + " holds the end mark 0x1A, which a dBase III memo file cannot store");
  WriteAt(offset + static_cast<int64_t>(ContentStart(kind)), content.data(), static_cast<int32_t>(content.size()));
}

size_t MemoFile::ContentStart(const MemoKind& kind) const {
  if (format_ != MemoFormat::kDBase3) return kMemoBlockHeaderSize;
  return kind.extended ? 4 : 0;
}

uint32_t MemoFile::Place(uint32_t bytes, const MemoKind& kind) {
  switch (format_) {
    case MemoFormat::kDBase3: {
      // Always past the end of the file: other programs' memos are never
      // touched, whatever the header says.
      const uint32_t block = EndBlock();
      return kind.byte_offset ? block * kDBase3BlockSize : block;
    }
    case MemoFormat::kDBase4:
      // The end mark (Framed) never needs a block of its own.
      return AllocateRun(BlocksFor(bytes - 1, block_size_));
    default:
      return NextFreeBlock();
  }
}

uint32_t MemoFile::Write(const std::vector<uint8_t>& content, const MemoKind& kind, const uint32_t* in_place) {
  if (content.size() > kMaxMemoSize)
    throw EQxDBFBadArgument("TQxSmartDBF: a memo of " + std::to_string(content.size()) +
                            " bytes is larger than the memo file takes");
  std::vector<uint8_t> framed = Framed(content, kind);
  const auto bytes = static_cast<uint32_t>(framed.size());
  // In place only where the old memo leaves room: a longer one would run
  // into the next memo's blocks.
  const bool fits = in_place != nullptr && *in_place != 0 &&
                    StoredSize(*in_place, kind) >= static_cast<int64_t>(content.size());
  if (Enciphers() && format_ == MemoFormat::kDBase3 && !kind.extended) {
    // Where the memo lands decides its cipher, but not whether it can be
    // stored: try the offset a new memo would take, before taking it.
    const uint32_t where = fits ? *in_place : EndBlock() * (kind.byte_offset ? kDBase3BlockSize : 1);
    std::vector<uint8_t> trial = content;
    crypt_->Encrypt(static_cast<uint32_t>(MemoOffset(where, kind)), trial.data(), static_cast<int32_t>(trial.size()));
    if (std::find(trial.begin(), trial.end(), kDBase3EndMark) != trial.end())
      throw EQxDBFBadArgument("TQxSmartDBF: memo file \"" + name_ +
                              "\": the enciphered memo holds the end mark 0x1A, which a dBase III memo file "
                              "cannot store; use a dBase IV or FoxPro memo file for enciphered tables");
  }
  const uint32_t where = fits ? *in_place : Place(bytes, kind);
  const int64_t offset = MemoOffset(where, kind);
  if (Enciphers())
    crypt_->Encrypt(static_cast<uint32_t>(offset), framed.data() + ContentStart(kind), static_cast<int32_t>(content.size()));
  WriteAt(offset, framed.data(), static_cast<int32_t>(framed.size()));
  if (fits || format_ == MemoFormat::kDBase4) return where;

  // dBase III and FoxPro: the header's next free block follows the file.
  // dBase III readers of other programs append where it points, so it is
  // kept right although this engine always appends at the end.
  uint8_t next[4];
  const uint32_t first = format_ == MemoFormat::kDBase3 && kind.byte_offset ? where / kDBase3BlockSize : where;
  const uint32_t after = std::max(first + BlocksFor(bytes, block_size_), EndBlock());
  EncodeNextFree(format_, after, next);
  WriteAt(0, next, 4);
  return where;
}

}  // namespace qxdbf
