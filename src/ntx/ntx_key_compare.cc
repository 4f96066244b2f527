/*
 * Compares a searched key with fixed-size stored index keys by one of five paths: raw bytes, a
 * caller's hook, a collation weight table, 256-byte code page tables, or the translator called on
 * each stored key. Configure chooses the path and builds the byte tables once. Prepare makes an
 * OEM copy only for the weight path. Compare negates the ascending answer for a descending index.
 */
#include "ntx/ntx_key_compare.h"

#include <algorithm>
#include <cstring>

namespace qxntx {

namespace {

// Whether any of the eight bytes of `word` is zero.
bool HasZeroByte(uint64_t word) { return ((word - 0x0101010101010101ULL) & ~word & 0x8080808080808080ULL) != 0; }

// strncmp over unsigned bytes; `a` may be shorter than `length` (it then
// ends as if by a zero byte). Keys are long texts that rarely hold a zero
// byte: eight equal bytes without a zero are passed at a time, and the
// byte loop decides from the first word that differs or holds a zero.
int CStringCompare(std::string_view a, const uint8_t* b, int length) {
  // Bounded by the shorter of `length` and the searched key; the case where the stored key goes on
  // past the searched key is settled after the loops.
  const size_t n = static_cast<size_t>(std::min<int>(length, static_cast<int>(a.size())));
  const uint8_t* x = reinterpret_cast<const uint8_t*>(a.data());
  size_t i = 0;
  // The word loop skips eight equal bytes at a time and stops at the first word that differs or
  // holds a zero, leaving the byte loop to find the exact byte; memcpy avoids unaligned loads.
  for (; i + 8 <= n; i += 8) {
    uint64_t u, v;
    std::memcpy(&u, x + i, 8);
    std::memcpy(&v, b + i, 8);
    if (u != v || HasZeroByte(u)) break;
  }
  for (; i < n; ++i) {
    if (x[i] != b[i]) return x[i] < b[i] ? -1 : 1;
    // Both bytes are equal and zero, so both strings end here and are equal.
    if (x[i] == 0) return 0;
  }
  // A searched key that ends early sorts lower when the stored key still has a nonzero byte: "AB"
  // against "ABC" with length 3 gives n=2, b[2]='C', so -1.
  if (n < static_cast<size_t>(length) && b[n] != 0) return -1;
  return 0;
}

// CStringCompare with every byte of `b` read through `map`.
int MappedCStringCompare(std::string_view a, const uint8_t* b, int length, const uint8_t* map) {
  const int n = std::min<int>(length, static_cast<int>(a.size()));
  for (int i = 0; i < n; ++i) {
    const uint8_t x = static_cast<uint8_t>(a[static_cast<size_t>(i)]);
    // Only the stored byte is mapped to the callers' code page; the searched byte is compared as
    // given.
    const uint8_t y = map[b[i]];
    if (x != y) return x < y ? -1 : 1;
    if (x == 0) return 0;
  }
  if (n < length && map[b[n]] != 0) return -1;
  return 0;
}

int WeightCompare(const std::string& a, const uint8_t* b, int length, const WeightTable& w) {
  for (int i = 0; i < length; ++i) {
    // Unlike the byte paths, this runs over every one of the `length` bytes without stopping at a
    // zero; a shorter searched key is padded with zero, which has its own weight.
    const uint8_t x = i < static_cast<int>(a.size()) ? static_cast<uint8_t>(a[static_cast<size_t>(i)]) : 0;
    if (w[x] != w[b[i]]) return w[x] < w[b[i]] ? -1 : 1;
  }
  return 0;
}

}  // namespace

void NtxKeyCompare::Configure(int key_size, bool descend, const WeightTable* weights, Translator translator,
                              Custom custom) {
  key_size_ = key_size;
  descend_ = descend;
  weights_ = weights;
  translator_ = std::move(translator);
  custom_ = std::move(custom);
  // True only when there is no hook, weight table or translator, which sends Ascending straight to
  // the raw byte path.
  plain_ = !custom_ && weights_ == nullptr && !translator_;
  BuildByteMaps();
}

void NtxKeyCompare::BuildByteMaps() {
  // Reset first, so reconfiguring without a translator, or with one that changes length, does not
  // keep tables from the previous configuration.
  byte_maps_ = false;
  if (!translator_) return;
  // All 256 byte values are translated once in each direction to form the tables.
  std::string every(256, '\0');
  for (int i = 0; i < 256; ++i) every[static_cast<size_t>(i)] = static_cast<char>(i);
  const std::string caller = translator_(every, false), stored = translator_(every, true);
  if (caller.size() != every.size() || stored.size() != every.size()) return;
  for (int i = 0; i < 256; ++i) {
    to_caller_[i] = static_cast<uint8_t>(caller[static_cast<size_t>(i)]);
    to_stored_[i] = static_cast<uint8_t>(stored[static_cast<size_t>(i)]);
  }
  byte_maps_ = true;
}

std::string NtxKeyCompare::Translated(std::string text, bool to_oem) const {
  TranslateInPlace(text, to_oem);
  return text;
}

bool NtxKeyCompare::TranslateInPlace(std::string& text, bool to_oem) const {
  if (!translator_) return false;
  if (!byte_maps_) {
    text = translator_(text, to_oem);
    return true;
  }
  // to_oem selects the callers'-to-stored table.
  const uint8_t* map = to_oem ? to_stored_ : to_caller_;
  for (char& c : text) c = static_cast<char>(map[static_cast<uint8_t>(c)]);
  return true;
}

bool NtxKeyCompare::ToCallerInPlace(std::string& text) const { return TranslateInPlace(text, false); }

bool NtxKeyCompare::ToStoredInPlace(std::string& text) const { return TranslateInPlace(text, true); }

bool NtxKeyCompare::ToStoredInPlace(uint8_t* bytes, size_t length) const {
  if (!byte_maps_) return false;
  // Without byte tables this answers false and leaves the bytes as they are, even when a
  // translator exists.
  for (size_t i = 0; i < length; ++i) bytes[i] = to_stored_[bytes[i]];
  return true;
}

NtxKeyCompare::Prepared NtxKeyCompare::Prepare(std::string_view key) const {
  Prepared p{key, {}};
  // Only weights need the OEM form, because weight tables are indexed by OEM bytes; every other
  // path reads `ansi`.
  if (weights_ != nullptr) p.oem = Translated(std::string(key), true);
  return p;
}

std::string NtxKeyCompare::ToCaller(const uint8_t* stored) const {
  return Translated(std::string(reinterpret_cast<const char*>(stored), static_cast<size_t>(key_size_)), false);
}

int NtxKeyCompare::Ascending(const Prepared& searched, const uint8_t* stored, int length) const {
  // A length of 0, below 0 or beyond the key size means the whole key.
  if (length <= 0 || length > key_size_) length = key_size_;
  if (plain_) return CStringCompare(searched.ansi, stored, length);
  if (custom_) {
    const std::string item = ToCaller(stored);
    std::string key(searched.ansi);
    // Zero-padding lets the hook read `length` bytes from both keys; the hook is checked first, so
    // it wins over weights and tables.
    key.resize(std::max<size_t>(key.size(), static_cast<size_t>(length)), '\0');
    return custom_(key.c_str(), item.c_str(), static_cast<uint32_t>(length));
  }
  if (weights_ != nullptr) return WeightCompare(searched.oem, stored, length, *weights_);
  if (byte_maps_) return MappedCStringCompare(searched.ansi, stored, length, to_caller_);
  // A translator that changes length has no tables, so each stored key is converted whole on every
  // call.
  if (translator_) {
    const std::string item = ToCaller(stored);
    return CStringCompare(searched.ansi, reinterpret_cast<const uint8_t*>(item.data()), length);
  }
  return CStringCompare(searched.ansi, stored, length);
}

int NtxKeyCompare::Compare(const Prepared& searched, const uint8_t* stored, int length) const {
  const int c = Ascending(searched, stored, length);
  // Only Compare reverses for a descending index; Ascending never does.
  return descend_ ? -c : c;
}

}  // namespace qxntx
