// How an NTX index compares a searched key with the keys of its pages.
//
// The searched key is a text in the callers' (ANSI) code page. Stored keys
// are in the OEM code page when the index translates keys and the table
// converts code pages; a byte comparison then reads each stored byte through
// a 256-byte table of its ANSI form (built once from the translator, which
// converts byte by byte), in place, and a collated comparison takes the
// searched key in OEM, translated once (weights are indexed by OEM bytes). Byte comparison stops at the first
// zero byte, as a C string comparison does: the zero-padded search keys of
// the bound searches rely on it. A descending index reverses every answer
// except those of Ascending.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "ntx/ntx_collation.h"

namespace qxntx {

class NtxKeyCompare {
 public:
  // Converts a whole text between code pages (to OEM when the flag is set),
  // byte by byte: each byte's result depends on that byte alone.
  using Translator = std::function<std::string(const std::string& text, bool to_oem)>;
  // A caller's comparison: searched key, stored key, length; answers <0, 0, >0.
  using Custom = std::function<int(const char* searched, const char* stored, uint32_t length)>;

  void Configure(int key_size, bool descend, const WeightTable* weights, Translator translator, Custom custom);

  // The searched key in the form Compare takes it. It refers to the key
  // given, which must outlive it: a temporary text is refused.
  struct Prepared {
    std::string_view ansi;  // as given
    std::string oem;        // translated for the weights, when they apply
  };
  Prepared Prepare(std::string_view key) const;
  Prepared Prepare(std::string&& key) const = delete;

  // Searched key against a stored key over `length` bytes (the key size
  // when 0), in index order.
  int Compare(const Prepared& searched, const uint8_t* stored, int length) const;
  // The same in ascending order, whatever the index's direction.
  int Ascending(const Prepared& searched, const uint8_t* stored, int length) const;
  // The stored key as the callers see it (ANSI when translated).
  std::string ToCaller(const uint8_t* stored) const;
  // A key converted in place between the callers' and the stored code
  // page; false when this comparison holds no translator (the text is left
  // as it is).
  bool ToCallerInPlace(std::string& text) const;
  bool ToStoredInPlace(std::string& text) const;
  // The same over `length` bytes that keep their length (only the byte
  // tables may change them; without them the answer is false too).
  bool ToStoredInPlace(uint8_t* bytes, size_t length) const;

  int KeySize() const { return key_size_; }

 private:
  int key_size_ = 0;
  bool descend_ = false;
  const WeightTable* weights_ = nullptr;
  // The translator as byte tables, read once (byte_maps_ stays false when
  // it does not keep the length; its every call then goes through it).
  void BuildByteMaps();
  std::string Translated(std::string text, bool to_oem) const;
  bool TranslateInPlace(std::string& text, bool to_oem) const;

  Translator translator_;
  Custom custom_;
  bool plain_ = true;  // bytes compared as they are stored: no hook, weights or code page
  bool byte_maps_ = false;
  uint8_t to_caller_[256] = {};  // stored (OEM) byte -> callers' byte
  uint8_t to_stored_[256] = {};  // callers' byte -> stored byte
};

}  // namespace qxntx
