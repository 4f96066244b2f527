/*
 * Builds a temporary DBF table with one character field K and an NTX index on it, then walks them.
 * The constructor writes both files, so Open comes after it; Forward and Backward step the table
 * in index order, while Walk steps the index cursor itself.
 */
#include "ntx_test_table.h"

#include <algorithm>

namespace ntx_test {

Entries Walk(qxntx::TQxNTXIndex& index) {
  Entries seen;
  // A code of 0 means the cursor stands on an entry; any other code ends the loop, so an empty
  // index gives an empty list.
  for (int code = index.GoFirst(); code == 0; code = index.GoNext())
    seen.emplace_back(index.GetCurrentKey(), index.GetCurrentRecNo());
  return seen;
}

std::string Pad(const std::string& text, size_t width) {
  std::string padded = text;
  padded.resize(width, ' ');
  return padded;
}

KeyTable::KeyTable(const std::vector<std::string>& keys, uint16_t key_size, int per_page) {
  dbf_path_ = dir_.File("keys.dbf");
  ntx_path_ = dir_.File("keys.ntx");
  std::vector<std::string> records;
  std::vector<NtxEntry> entries;
  for (size_t i = 0; i < keys.size(); ++i) {
    // The leading blank is the record's deletion-flag byte.
    records.push_back(" " + Pad(keys[i], key_size));
    entries.push_back({Pad(keys[i], key_size), static_cast<uint32_t>(i + 1)});
  }
  qxdbf_test::WriteAll(dbf_path_, qxdbf_test::BuildTable({{"K", 'C', static_cast<uint8_t>(key_size)}}, records));
  // Entries were pushed in record order, so the stable sort keeps equal keys in record-number
  // order: keys B, A, B give order 2, 1, 3.
  std::stable_sort(entries.begin(), entries.end(), [](const NtxEntry& a, const NtxEntry& b) { return a.key < b.key; });
  for (const NtxEntry& e : entries) order_.push_back(static_cast<int>(e.recno));
  NtxBuildOptions options;
  options.key_expr = "K";
  options.key_size = key_size;
  options.per_page = per_page;
  depth_ = WriteNtx(ntx_path_, entries, options);
  table_ = std::make_unique<qxdbf::TQxDBFNTX>();
  table_->SetDBFFileName(dbf_path_);
  index_ = &qxntx::Indexes(*table_).Add(ntx_path_);
}

KeyTable::~KeyTable() = default;

void KeyTable::Open(uint32_t mode) {
  table_->AccessMode().SetAccessMode(mode);
  table_->SetIndexName("keys");
  table_->Open();
}

std::vector<int> KeyTable::Forward() {
  std::vector<int> seen;
  for (table_->First(); !table_->Eof(); table_->Next()) seen.push_back(table_->RecNo());
  return seen;
}

std::vector<int> KeyTable::Backward() {
  std::vector<int> seen;
  for (table_->Last(); !table_->Bof(); table_->Prior()) seen.push_back(table_->RecNo());
  // Reversed so it compares directly with order().
  std::reverse(seen.begin(), seen.end());
  return seen;
}

}  // namespace ntx_test
