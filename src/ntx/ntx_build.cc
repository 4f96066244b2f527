#include "ntx/ntx_build.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <utility>

#include "dbf/ascii.h"
#include "dbf/coding.h"
#include "dbf/errors.h"
#include "dbf/kill_point.h"
#include "dbf/platform_file.h"
#include "dbf/temp_file.h"
#include "expr/key_text.h"

namespace qxntx {

using qxdbf::EQxDBFBadArgument;
using qxdbf::EQxDBFError;
using qxdbf::EQxDBFIoError;

namespace {
// Copying the output over an open index file goes in pieces this big.
constexpr int32_t kCopyChunk = 1 << 20;
// Records whose direct key copy is compared with the evaluator first.
constexpr int64_t kDirectTrial = 256;

// The text without blanks, in upper case.
std::string Squeezed(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != ' ' && c != '\t') out += qxdbf::AsciiUpper(c);
  return out;
}
}  // namespace

NtxBuild::NtxBuild(TQxNTXIndex& index, const std::string& operation) : index_(index), operation_(operation) {
  CheckTable();
  index_.DefineBag();
  if (index_.ntx_file_name_.empty())
    throw EQxDBFBadArgument(operation_ + ": the index has no file name");
  PrepareKey();
  BuildHeader();
  ConfigureOrder();
  DetectDirectKey();
  RemoveStaleBuildFiles(index_.ntx_file_name_, index_.outer_sorter_.TmpPath);
}

std::vector<std::string> RemoveStaleBuildFiles(const std::string& index_file, const std::string& tmp_path) {
  const size_t slash = index_file.find_last_of('/');
  const std::string beside = slash == std::string::npos ? std::string() : index_file.substr(0, slash + 1);
  std::vector<std::string> removed = qxdbf::RemoveStaleTempFiles(beside, index_file);
  for (const std::string& directory : {std::string(qxdbf::kSystemTempPath), tmp_path}) {
    if (directory.empty()) continue;
    const std::vector<std::string> more = qxdbf::RemoveStaleTempFiles(directory, index_file);
    removed.insert(removed.end(), more.begin(), more.end());
  }
  return removed;
}

NtxBuild::~NtxBuild() = default;

void NtxBuild::CheckTable() {
  qxdbf::TQxDBFNTX& table = index_.table_;
  if (!table.Active()) throw EQxDBFError(operation_ + ": Create index only on active DataSet");
  if (table.BufferSize() < table.RecordSize()) throw EQxDBFError(operation_ + ": Record size too lage");
  if (table.StorageType() != qxdbf::pstFile)
    throw EQxDBFBadArgument(operation_ + ": indexes are built from a table stored in a file");
}

void NtxBuild::PrepareKey() {
  // Checked before anything is compiled or written: the header must give
  // back the expressions whole.
  CheckHeaderExpression(operation_, "key", index_.key_expr_);
  CheckHeaderExpression(operation_, "FOR", index_.for_expr_);
  index_.key_parser_.CompileAsKey(index_.key_expr_);
  index_.for_parser_.CompileAsCondition(index_.for_expr_);
  index_.has_for_ = !index_.for_expr_.empty();
  if (index_.key_parser_.Empty() && !index_.OnEvaluteKey)
    throw EQxDBFBadArgument(operation_ + ": \"" + index_.ntx_file_name_ + "\" has no key expression");
}

void NtxBuild::BuildHeader() {
  NtxHeader& h = header_;
  h.signature = SignatureOf(index_.clipper_ver_);
  h.version = 0;
  h.root = kNtxPageSize;
  h.free_list = 0;
  if (index_.OnCreateIndex) {
    TIndexAttributes attributes;
    index_.OnCreateIndex(index_, attributes);
    h.key_size = attributes.KeySize;
    h.key_decimals = attributes.KeyDec;
    h.key_expr = attributes.KeyExpr;
    h.for_expr = attributes.ForExpr;
    CheckHeaderExpression(operation_, "key", h.key_expr);
    CheckHeaderExpression(operation_, "FOR", h.for_expr);
  } else {
    // The key of an all-blank record fixes the key size for every record.
    // A whole record buffer: RECNO() in the key reads the trailer (zero).
    std::vector<uint8_t> blank(static_cast<size_t>(index_.table_.RecBufSize()), 0);
    std::fill_n(blank.begin(), index_.table_.RecordSize(), static_cast<uint8_t>(' '));
    std::string key;
    index_.table_.WithActiveRecord(blank.data(), [&] {
      key = index_.EvaluteKey();
      if (!index_.OnEvaluteKey) index_.key_parser_.CheckIndexKeySize();
    });
    h.key_size = static_cast<uint16_t>(std::min<size_t>(key.size(), 0xFFFF));
    h.key_decimals = static_cast<uint16_t>(index_.key_parser_.KeyDecimals());
    h.key_expr = index_.key_expr_;
    h.for_expr = index_.for_expr_;
  }
  const DerivedSizes sizes = ComputeDerivedSizes(h.key_size);
  if (h.key_size == 0 || sizes.max_items < 2)
    throw EQxDBFBadArgument(operation_ + ": a key of " + std::to_string(h.key_size) +
                            " bytes does not fit an index page");
  h.item_size = sizes.item_size;
  h.max_items = sizes.max_items;
  h.half_page = sizes.half_page;
  h.unique = index_.Unique();
  h.descend = index_.Desc();
  h.order_name = (index_.IsOpen() ? index_.header_.order_name : index_.order_).substr(0, kOrderNameSize);
  key_.assign(h.key_size, ' ');
}

void NtxBuild::ConfigureOrder() {
  const TQxCollation& collation = index_.collation_;
  const WeightTable* weights = nullptr;
  if (collation.CollationType == cltCustom) {
    custom_weights_ = CustomWeights(collation.CustomCollatingSequence);
    weights = &custom_weights_;
  } else if (collation.CollationType != cltNone) {
    weights = &BuiltInWeights(collation.CollationType);
  }
  const bool translate = index_.key_translate_ && index_.table_.OEM();
  // Weights are indexed by stored (OEM) bytes; without them keys compare
  // as the callers see them, as the index's searches do.
  ansi_in_sorter_ = translate && weights == nullptr;
  TQxSortOrder::Custom custom;
  if (index_.OnCompareKeys)
    custom = [this](const uint8_t* a, const uint8_t* b, uint32_t length) {
      int32_t c = 0;
      index_.OnCompareKeys(index_, reinterpret_cast<const char*>(a), reinterpret_cast<const char*>(b), length, c);
      return static_cast<int>(c);
    };
  order_ = TQxSortOrder(header_.key_size, header_.descend, weights, std::move(custom));
}

TQxSorterSettings NtxBuild::SorterSettings(int64_t capacity) const {
  TQxSorterSettings s;
  s.capacity = std::max<int64_t>(capacity, 1);
  s.key_size = header_.key_size;
  s.unique = header_.unique;
  s.order = order_;
  s.hash_type = index_.hash_type_;
  s.max_bits = index_.max_bits_;
  s.outer = index_.outer_sorter_;
  s.temp_owner = index_.ntx_file_name_;
  return s;
}

std::string NtxBuild::IndexDirectory() const {
  const std::string& path = index_.ntx_file_name_;
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

void NtxBuild::DetectDirectKey() {
  qxdbf::TQxDBFNTX& table = index_.table_;
  if (index_.OnEvaluteKey || index_.OnCreateIndex || ansi_in_sorter_ || table.OEM()) return;
  std::string name = Squeezed(index_.key_expr_);
  bool upper = false;
  if (name.rfind("UPPER(", 0) == 0 && name.back() == ')') {
    name = name.substr(6, name.size() - 7);
    upper = true;
  }
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return;
  const int i = table.DBFFieldDefs().IndexOf(name);
  if (i < 0) return;
  const qxdbf::TQxDBFFieldDef& field = table.DBFFieldDefs().Items(i);
  if (field.field_type() != 'C' || field.len() != header_.key_size) return;
  // A field that can be flagged null reads as blanks whatever its bytes.
  if (field.FieldFlag().CanStoreNull()) return;
  direct_ = true;
  direct_offset_ = field.Offset();
  direct_upper_ = upper;
  direct_trial_ = kDirectTrial;
  direct_key_.assign(header_.key_size, ' ');
}

bool NtxBuild::DirectInto(const uint8_t* record, uint8_t* key, uint32_t& sort_number) const {
  constexpr uint64_t kOnes = 0x0101010101010101ULL, kHighs = 0x8080808080808080ULL;
  const size_t size = header_.key_size;
  const uint8_t* field = record + direct_offset_;
  uint64_t zeros = 0;
  size_t i = 0;
  // Eight bytes at a time: a byte 'a'..'z' (high bit clear, at least 'a',
  // not above 'z') loses its 0x20 bit; any zero byte is noted.
  for (; i + 8 <= size; i += 8) {
    uint64_t word;
    std::memcpy(&word, field + i, 8);
    zeros |= (word - kOnes) & ~word & kHighs;
    if (direct_upper_) {
      const uint64_t low7 = word & ~kHighs;
      const uint64_t lower = (low7 + (0x80 - 'a') * kOnes) & ~(low7 + (0x80 - 'z' - 1) * kOnes) & ~word & kHighs;
      word ^= lower >> 2;
    }
    std::memcpy(key + i, &word, 8);
  }
  bool zero = zeros != 0;
  for (; i < size; ++i) {
    const uint8_t c = field[i];
    zero = zero || c == 0;
    key[i] = direct_upper_ ? qxdbf::AsciiUpper(c) : c;
  }
  sort_number = qxexpr::TextSortNumber(key, size);
  return !zero;
}

bool NtxBuild::KeyOfRecord(const uint8_t* record, uint32_t recno, uint32_t& sort_number) {
  bool accepted = true;
  index_.table_.WithActiveRecord(record, static_cast<int32_t>(recno), [&] {
    if (index_.has_for_ && !index_.EvaluteFor()) {
      accepted = false;
      return;
    }
    EvaluateInto(sort_number);
  });
  if (direct_ && direct_trial_ > 0) {
    --direct_trial_;
    uint32_t direct_number = 0;
    DirectInto(record, direct_key_.data(), direct_number);
    if (direct_key_ != key_ || direct_number != sort_number) direct_ = false;
  }
  return accepted;
}

void NtxBuild::EvaluateInto(uint32_t& sort_number) {
  qxexpr::TQxDBFExprParser& parser = index_.key_parser_;
  const size_t size = key_.size();
  if (!index_.OnEvaluteKey && !ansi_in_sorter_) {
    // The common case: the parser's bytes are the stored key.
    const std::string& text = parser.KeyText();
    sort_number = static_cast<uint32_t>(parser.SortNumber());
    const size_t n = std::min(size, text.size());
    std::memcpy(key_.data(), text.data(), n);
    std::memset(key_.data() + n, ' ', size - n);
    return;
  }
  const std::string text = index_.EvaluteKey();  // the callers' code page
  const std::string key = ansi_in_sorter_ ? text : index_.table_.Translate(text, true);
  const size_t n = std::min(size, key.size());
  std::memcpy(key_.data(), key.data(), n);
  std::memset(key_.data() + n, ' ', size - n);
  if (!index_.OnEvaluteKey) {
    sort_number = static_cast<uint32_t>(parser.SortNumber());
    return;
  }
  // A caller's key has no value behind it: its first bytes order it.
  sort_number = 0;
  for (size_t i = 0; i < 4; ++i) sort_number = (sort_number << 8) | (i < size ? key_[i] : 0);
}

void NtxBuild::ReadKeys(const Sink& sink) {
  // Through the table's own read path, so that the keys come from the
  // records as the fields read them (deciphered under the table's Crypt).
  qxdbf::TQxDBFNTX& table = index_.table_;
  const std::string& name = table.DBFFileName();
  const int64_t record_length = table.RecordSize();
  record_count_ = table.RecordCount();

  const int64_t per_read = std::max<int64_t>(1, table.BufferSize() / record_length);
  std::vector<uint8_t> block(static_cast<size_t>(per_read * record_length), ' ');
  uint32_t recno = 1;
  for (int64_t done = 0; done < record_count_;) {
    const int64_t n = std::min(per_read, record_count_ - done);
    const int32_t got = table.ReadRecords(static_cast<int32_t>(done + 1), static_cast<int32_t>(n), block.data());
    if (got != n)
      throw EQxDBFIoError(operation_ + ": can not read \"" + name + "\": " +
                          (got < 0 ? "the read failed" : "the file became shorter"));
    for (int64_t i = 0; i < n; ++i, ++recno) {
      const uint8_t* record = block.data() + i * record_length;
      uint32_t sort_number = 0;
      // The evaluator reads a text field up to a zero byte and pads the
      // rest with blanks: such a record takes its way.
      if (direct_ && direct_trial_ == 0 && !index_.has_for_ && DirectInto(record, key_.data(), sort_number)) {
        sink(sort_number, recno, key_.data());
      } else if (KeyOfRecord(record, recno, sort_number)) {
        sink(sort_number, recno, key_.data());
      }
    }
    done += n;
    Progress(TQxCreatePhase::ReadingRecords, done, record_count_);
  }
  Progress(TQxCreatePhase::ReadingRecords, record_count_, record_count_);
}

const uint8_t* NtxBuild::Stored(const uint8_t* key) {
  if (!ansi_in_sorter_) return key;
  const std::string oem =
      index_.table_.Translate(std::string(reinterpret_cast<const char*>(key), header_.key_size), true);
  stored_.assign(header_.key_size, ' ');
  std::memcpy(stored_.data(), oem.data(), std::min(oem.size(), stored_.size()));
  return stored_.data();
}

TQxNTXCompactIndex& NtxBuild::Writer(int64_t entries) {
  if (!output_) output_ = std::make_unique<TQxTempFile>(IndexDirectory(), index_.ntx_file_name_);
  writer_ = std::make_unique<TQxNTXCompactIndex>(output_->File(), output_->Name(), header_,
                                                 index_.limit_pages_.PagesPerBuffer,
                                                 NtxPageCipher(&index_.table_.Crypt()));
  writer_->CreateEmptyIndex();
  expected_ = entries;
  written_ = 0;
  return *writer_;
}

void NtxBuild::Add(uint32_t recno, const uint8_t* key) {
  writer_->Add(recno, Stored(key));
  // A report every 64 Ki entries keeps the callback off the hot path.
  if ((++written_ & 0xFFFF) == 0) Progress(TQxCreatePhase::WritingTree, written_, expected_);
}

void NtxBuild::CallerKey(const uint8_t* key, std::string& text) const {
  text.assign(reinterpret_cast<const char*>(key), header_.key_size);
  // Only keys sorted by weights are held in the stored code page.
  const bool stored_form = index_.key_translate_ && index_.table_.OEM() && !ansi_in_sorter_;
  if (stored_form) text = index_.table_.Translate(std::move(text), false);
}

void NtxBuild::CountEntry(int64_t total) {
  if ((++written_ & 0xFFFF) == 0) Progress(TQxCreatePhase::WritingTree, written_, total);
}

const std::string& NtxBuild::EmptyOutputForInserts() {
  Writer(0);
  writer_->Finish();
  finished_ = true;
  output_->CloseHandle();
  return output_->Name();
}

void NtxBuild::Progress(TQxCreatePhase phase, int64_t done, int64_t total) {
  if (index_.OnCreateProgress) index_.OnCreateProgress(index_, phase, done, total);
}

void NtxBuild::Install(bool activate) {
  if (!writer_) Writer(0);
  if (!finished_) writer_->Finish();
  finished_ = true;
  Progress(TQxCreatePhase::WritingTree, written_, written_);
  qxdbf::KillPoint("ntx.build.finished");
  const std::string& target = index_.ntx_file_name_;
  if (index_.IsOpen()) {
    CopyIntoOpenFile();
  } else {
    qxdbf::CopyFileMode(target, output_->Name());
    if (!qxdbf::ReplaceFile(output_->Name(), target))
      throw EQxDBFIoError(operation_ + ": Create error \"" + index_.Name() + "\"");
    output_->Keep();
  }
  output_.reset();
  // Reopening a temporary index must not delete the file just built.
  const bool temp = index_.temp_;
  index_.temp_ = false;
  try {
    index_.Open();
  } catch (...) {
    index_.temp_ = temp;
    throw;
  }
  index_.temp_ = temp;
  if (activate) index_.SetActive(true);
}

void NtxBuild::CopyIntoOpenFile() {
  // Other programs have this file open: it keeps its name and inode, and
  // its contents change under the index lock, in this order:
  //
  //   space taken --> new header, signature kSignatureRebuilding --> pages
  //     --> end cut --> new header with its signature and a new version
  //
  // Stopped before the marked header, the file is the old index; after it,
  // no program takes it for an index, and its header still names the new
  // index's expressions, from which a reindex builds it again. A full disk
  // stops the copy before anything is written.
  NtxLockGuard guard(index_.lock_, NtxLockGuard::Reread::kNo);
  guard.Require(operation_ + ": Can not lock index file (FLock is false).");
  qxdbf::TProxyStream& out = index_.stream_;
  qxdbf::PlatformFile in;
  if (!in.OpenBeside(output_->Name()))
    throw EQxDBFIoError(operation_ + ": can not read back \"" + output_->Name() + "\": " + in.LastErrorText());
  const auto fail = [&] {
    throw EQxDBFIoError(operation_ + ": can not write \"" + index_.ntx_file_name_ + "\": " + out.LastErrorText());
  };
  const auto read = [&](int32_t at, uint8_t* bytes, int32_t n) {
    if (in.Seek(at, qxdbf::kSeekFromBeginning) != at || in.Read(bytes, n) != n)
      throw EQxDBFIoError(operation_ + ": can not read back \"" + output_->Name() + "\"");
  };
  const auto write = [&](int32_t at, const uint8_t* bytes, int32_t n) {
    if (out.Seek(at, 0) != at || out.Write(bytes, n) != n) fail();
  };
  const int32_t size = in.GetSize();
  if (size < kNtxPageSize || !out.Reserve(size)) fail();
  std::vector<uint8_t> header(kNtxPageSize, 0);
  read(0, header.data(), kNtxPageSize);
  const uint16_t signature = qxdbf::DecodeLE16(header.data() + kHeaderSignature);
  qxdbf::EncodeLE16(header.data() + kHeaderSignature, kSignatureRebuilding);
  write(0, header.data(), kNtxPageSize);
  qxdbf::KillPoint("ntx.copy.marked");
  std::vector<uint8_t> chunk(static_cast<size_t>(kCopyChunk));
  for (int32_t at = kNtxPageSize; at < size;) {
    const int32_t n = std::min(kCopyChunk, size - at);
    read(at, chunk.data(), n);
    write(at, chunk.data(), n);
    at += n;
  }
  if (out.Seek(size, 0) != size || !out.Truncate()) fail();
  qxdbf::KillPoint("ntx.copy.pages");
  // Readers drop their cached pages when the version changes.
  qxdbf::EncodeLE16(header.data() + kHeaderSignature, signature);
  qxdbf::EncodeLE16(header.data() + kHeaderVersion, NextVersion(index_.header_.version));
  write(0, header.data(), kNtxPageSize);
}

}  // namespace qxntx
