#include "ntx/ntx_bags.h"

#include <cctype>

#include "dbf/errors.h"

namespace qxntx {

namespace {

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

std::string FileTitle(const std::string& path, bool cut_at_first_dot) {
  const size_t slash = path.find_last_of("/\\");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = cut_at_first_dot ? name.find('.') : name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

TQxNTXBag::TQxNTXBag(int position)
    : name_("TQxDBFIndexBag" + std::to_string(position)), default_name_(name_) {}

void TQxNTXBag::SetIndexFileName(const std::string& path) {
  index_file_name_ = path;
  if (name_ == default_name_) name_ = FileTitle(path);
}

TQxNTXOrder& TQxNTXBag::AddOrder() {
  if (order_) throw qxdbf::EQxDBFBadArgument("TQxNTXOrder.Create: NTX bag can not content more then one order!");
  order_ = std::make_unique<TQxNTXOrder>();
  order_->Name = "TQxDBFOrder0";
  return *order_;
}

std::string TQxNTXBag::MatchName() const { return name_.empty() ? FileTitle(index_file_name_) : name_; }

TQxNTXBag& TQxDBFIndexDefs::Add() {
  bags_.push_back(std::make_unique<TQxNTXBag>(static_cast<int>(bags_.size())));
  return *bags_.back();
}

TQxNTXBag* TQxDBFIndexDefs::Find(const std::string& name) {
  const std::string wanted = Upper(name);
  for (auto& bag : bags_)
    if (Upper(bag->MatchName()) == wanted) return bag.get();
  return nullptr;
}

}  // namespace qxntx
