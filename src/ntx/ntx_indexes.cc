/*
 * Keeps the NTX indexes of one table as owned objects, finds them by name without regard to case,
 * and tracks the one active index. Activate flags the chosen index, stores its name as the table's
 * IndexName and, when the table is browsing, moves the cursor back to the record it was on.
 * OpenIndexes opens the listed indexes, then adds and opens one for each configured bag none of
 * them covers, and hands the active index to the table. Indexes() installs one collection on a
 * table the first time it is asked for.
 */
#include "ntx/ntx_indexes.h"

#include <algorithm>

#include "dbf/errors.h"
#include "dbf/text_functions.h"

namespace qxntx {

TIndexes::~TIndexes() {
  // The table's active order is cleared before the indexes are destroyed; nothing is cleared when
  // no index was active.
  if (active_ != nullptr) table_.SetActiveOrder(nullptr);
  active_ = nullptr;
}

TQxNTXIndex& TIndexes::Add() {
  // Each index lives in its own unique_ptr, so the returned reference stays valid as the vector
  // grows, until Remove erases that index.
  items_.push_back(std::make_unique<TQxNTXIndex>(table_, *this));
  return *items_.back();
}

TQxNTXIndex& TIndexes::Add(const std::string& ntx_file_name) {
  TQxNTXIndex& index = Add();
  index.SetNTXFileName(ntx_file_name);
  return index;
}

TQxNTXIndex* TIndexes::Find(const std::string& name) {
  // The first match in insertion order wins, so of two indexes whose names differ only by case,
  // the earlier one is found.
  const std::string wanted = qxdbf::UpperAscii(name);
  for (auto& item : items_)
    if (qxdbf::UpperAscii(item->Name()) == wanted) return item.get();
  return nullptr;
}

void TIndexes::Remove(TQxNTXIndex& index) {
  // The index is deactivated first, so Activate repositions the cursor in record order while the
  // index is still open.
  if (&index == active_) Activate(nullptr);
  index.Close();
  // Matches by pointer identity; an index that is not in this collection is closed, but nothing is
  // erased.
  items_.erase(std::remove_if(items_.begin(), items_.end(), [&](auto& item) { return item.get() == &index; }),
               items_.end());
}

bool TIndexes::IsEqual(const TIndexes& other) const {
  // Compares position by position, so the same indexes held in another order are not equal.
  if (items_.size() != other.items_.size()) return false;
  for (size_t i = 0; i < items_.size(); ++i)
    if (!items_[i]->IsEqual(*other.items_[i])) return false;
  return true;
}

void TIndexes::Activate(TQxNTXIndex* index) {
  if (index == active_) return;
  const bool browsing = TableBrowsing();
  // Taken before the switch so the cursor can return to the same record; 0 when the table is not
  // browsing or is empty, which later sends the cursor to First.
  const int32_t recno = browsing && !table_.IsEmpty() ? table_.RecNo() : 0;
  if (active_ != nullptr) active_->SetActiveFlag(false);
  active_ = index;
  if (index != nullptr) index->SetActiveFlag(true);
  // Kept as the table's IndexName, so that the next open activates it again.
  table_.qxdbf::TQxSmartDBF::SetIndexName(index != nullptr ? index->Name() : std::string());
  // On an inactive table only the flag and the name change; OpenIndexes hands the active index to
  // the table when it opens.
  if (table_.State() == qxdbf::dsInactive) return;
  table_.SetActiveOrder(index);
  if (!browsing) return;
  if (index == nullptr) {
    // Back to record order at the same record.
    if (recno > 0) table_.SetRecNo(recno);
    else table_.First();
    return;
  }
  int32_t found = 0;
  // Seeks the remembered record under the new index's key for the current record; a closed index
  // or no hit (0) sends the cursor to First.
  if (recno > 0 && index->IsOpen()) found = index->SeekKey(index->EvaluteKey(), false, recno, true);
  if (found > 0) table_.SetRecNo(found);
  else table_.First();
}

bool TIndexes::TableBrowsing() const {
  return table_.State() != qxdbf::dsInactive && table_.State() != qxdbf::dsOpening;
}

void TIndexes::OpenIndexes() {
  // The first index that fails to open throws, and the indexes after it stay closed.
  for (size_t i = 0; i < items_.size(); ++i)
    if (!items_[i]->Open())
      throw qxdbf::EQxDBFIoError("TQxNTXIndex.Open: Open error \"" + items_[i]->NTXFileName() + "\"");
  for (int b = 0; b < index_defs_.Count(); ++b) {
    TQxNTXBag& bag = index_defs_.Items(b);
    // A bag in a memory stream may have no file name: its index is known
    // by the binding.
    const bool covered = std::any_of(items_.begin(), items_.end(), [&](auto& item) {
      // A bag is covered by an open index bound to it, or by one that opened its file name; a bag
      // without a file name can be covered only by binding.
      return item->IsOpen() && (item->GetBag() == &bag ||
                                (!bag.IndexFileName().empty() && item->NTXFileName() == bag.IndexFileName()));
    });
    if (covered) continue;
    TQxNTXIndex& index = Add();
    index.SetBagName(bag.MatchName());
    index.SetName(bag.IndexFileName().empty() ? bag.MatchName() : FileTitle(bag.IndexFileName(), true));
    if (!index.Open()) throw qxdbf::EQxDBFIoError("TQxNTXIndex.Open: Open error \"" + bag.IndexFileName() + "\"");
  }
  table_.SetActiveOrder(active_);
}

void TIndexes::CloseIndexes() noexcept {
  for (auto& item : items_) item->Close();
}

void TIndexes::ApplyIndexName(const std::string& name) {
  if (name.empty()) {
    Activate(nullptr);
    return;
  }
  if (TQxNTXIndex* index = Find(name)) Activate(index);
}

std::string TIndexes::ActiveIndexName() const { return active_ != nullptr ? active_->Name() : std::string(); }

bool TIndexes::AnyOpen() const {
  return std::any_of(items_.begin(), items_.end(), [](const auto& item) { return item->IsOpen(); });
}

TIndexes& Indexes(qxdbf::TQxDBFNTX& table) {
  // An installed collection of another kind is replaced; the table takes ownership, and the
  // returned reference points into it.
  if (auto* set = dynamic_cast<TIndexes*>(table.TableIndexes())) return *set;
  auto set = std::make_unique<TIndexes>(table);
  TIndexes& ref = *set;
  table.SetTableIndexes(std::move(set));
  return ref;
}

}  // namespace qxntx
