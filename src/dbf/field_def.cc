/*
 * Holds field definitions in ordered collections and hands out the hidden _NULLFLAGS bits. Each
 * definition owns its descriptor record and a child collection for a nested table's fields. A
 * collection owns its definitions through unique pointers, so a reference returned by Add stays
 * valid as later items are added. Copying, searching, comparing and version changes all recurse
 * into the child collections, while the bit assignment runs once per field in field order with one
 * shared counter.
 */
#include "dbf/field_def.h"

#include <utility>

#include <strings.h>

namespace qxdbf {

TQxDBFFieldDef::TQxDBFFieldDef(xBaseVersion version)
    : rec_(version), children_(std::make_unique<TQxDBFFieldDefs>(version)) {}

TQxDBFFieldDef::~TQxDBFFieldDef() = default;

// Only descriptor contents, placement and children are copied; dest keeps its own layout, dataset
// flag and null and length bit positions. The children are rebuilt by clearing dest's collection
// and recursing into a fresh Add for each.
void TQxDBFFieldDef::AssignTo(TQxDBFFieldDef& dest) const {
  dest.SetName(Name());
  dest.Setfield_type(field_type());
  dest.Setextend_type(extend_type());
  dest.SetNextAutoInc(NextAutoInc());
  dest.SetNativeNextAutoInc(NativeNextAutoInc());
  dest.SetNativeStepAutoInc(rec_.NativeStepAutoInc());
  dest.rec_.SetLen(rec_.Len());
  dest.rec_.SetDec(rec_.Dec());
  dest.offset_ = offset_;
  dest.offset_hd_ = offset_hd_;
  dest.children_->Clear();
  for (int i = 0; i < children_->Count(); ++i) children_->Items(i).AssignTo(dest.children_->Add());
}

bool TQxDBFFieldDef::Equals(const TQxDBFFieldDef& other) const {
  return Name() == other.Name() && children_->Equals(*other.children_);
}

void TQxDBFFieldDef::SetVersion(xBaseVersion version) {
  rec_.SetVersion(version);
  children_->SetVersion(version);
}

TQxDBFFieldDef& TQxDBFFieldDefs::Add() {
  items_.push_back(std::make_unique<TQxDBFFieldDef>(version_));
  return *items_.back();
}

TQxDBFFieldDef& TQxDBFFieldDefs::Add(const std::string& name, char type, uint16_t len,
                                     uint16_t dec) {
  TQxDBFFieldDef& def = Add();
  def.SetName(name);
  def.Setfield_type(type);
  def.Setextend_type(dbftUndefined);
  def.Setlen(len);
  def.Setdec(dec);
  return def;
}

// Besides dropping the items, it forgets the auto-increment mark and the _NULLFLAGS placement, so
// a rebuilt collection does not inherit the previous table's flags field.
void TQxDBFFieldDefs::Clear() {
  items_.clear();
  auto_inc_mark_ = false;
  null_flags_offset_ = 0;
  null_flags_width_ = 0;
}

// Each item is tested before its children, and its children before the next item: a nested field
// named X under item 0 is returned ahead of a top-level X at item 2.
TQxDBFFieldDef* TQxDBFFieldDefs::Find(const std::string& name) {
  for (auto& item : items_) {
    if (strcasecmp(item->Name().c_str(), name.c_str()) == 0) return item.get();
    if (TQxDBFFieldDef* child = item->DBFFieldDefs().Find(name)) return child;
  }
  return nullptr;
}

const TQxDBFFieldDef* TQxDBFFieldDefs::Find(const std::string& name) const {
  return const_cast<TQxDBFFieldDefs*>(this)->Find(name);
}

int TQxDBFFieldDefs::IndexOf(const std::string& name) const {
  for (size_t i = 0; i < items_.size(); ++i)
    if (strcasecmp(items_[i]->Name().c_str(), name.c_str()) == 0) return static_cast<int>(i);
  return -1;
}

bool TQxDBFFieldDefs::Equals(const TQxDBFFieldDefs& other) const {
  if (items_.size() != other.items_.size()) return false;
  for (size_t i = 0; i < items_.size(); ++i)
    if (!items_[i]->Equals(*other.items_[i])) return false;
  return true;
}

void TQxDBFFieldDefs::SetVersion(xBaseVersion version) {
  version_ = version;
  for (auto& item : items_) item->SetVersion(version);
}

bool IsVarcharFamilyLetter(char letter) { return letter == 'V' || letter == 'Q' || letter == 'W'; }

namespace {
// W is left out: its layout is a 4-byte blob pointer, not a value kept in the record.
bool HasLengthBit(const TQxDBFFieldDef& def) {
  return def.field_type() == 'V' || def.field_type() == 'Q';
}
}  // namespace

int NullFlagBitCount(const TQxDBFFieldDef& def) {
  if (def.field_type() == '0' && def.Name() == "_NULLFLAGS") return 0;
  return (HasLengthBit(def) ? 1 : 0) + (def.FieldFlag().CanStoreNull() ? 1 : 0);
}

// Bits are numbered from 0 across the bytes, low bit first: with next_bit 7, a nullable V field
// gets its length bit at byte 0 mask 0x80, its null bit at byte 1 mask 0x01, and next_bit ends at
// 9. The conditions match NullFlagBitCount.
void AssignNullFlagBits(TQxDBFFieldDef& def, int& next_bit) {
  if (def.field_type() == '0' && def.Name() == "_NULLFLAGS") return;
  auto take = [&next_bit]() {
    const int bit = next_bit++;
    return std::pair<int, uint8_t>(bit / 8, static_cast<uint8_t>(1u << (bit % 8)));
  };
  if (HasLengthBit(def)) {
    const auto [byte, mask] = take();
    def.SetVarLengthBit(byte, mask);
  }
  if (def.FieldFlag().CanStoreNull()) {
    const auto [byte, mask] = take();
    def.SetNullBit(byte, mask);
  }
}

}  // namespace qxdbf
