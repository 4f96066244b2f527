/*
 * Keeps the lists between datasets, sources and links consistent. A link enters its source's
 * links_, and a source enters its dataset's list. Events flow from the dataset to the source and
 * on to each link, which turns them into its virtual hooks.
 */
#include "dbf/data_link.h"

#include <algorithm>

#include "dbf/dataset.h"

namespace qxdbf {

// Leaving the source here keeps its links_ free of a pointer to a destroyed link.
TDataLink::~TDataLink() { SetDataSource(nullptr); }

void TDataLink::SetDataSource(TDataSource* source) {
  // Re-attaching to the same source does nothing, so links_ never holds one link twice and no
  // ActiveChanged is sent.
  if (source == source_) return;
  if (source_ != nullptr) {
    auto& links = source_->links_;
    links.erase(std::remove(links.begin(), links.end(), this), links.end());
  }
  source_ = source;
  if (source_ != nullptr) source_->links_.push_back(this);
  ActiveChanged();
}

TDataSet* TDataLink::DataSet() const { return source_ != nullptr ? source_->DataSet() : nullptr; }

bool TDataLink::Active() const {
  const TDataSet* dataset = DataSet();
  return dataset != nullptr && dataset->Active();
}

void TDataLink::DataEvent(TDataEvent event, int info) {
  switch (event) {
    case deUpdateState: ActiveChanged(); break;
    case deDataSetChange: DataSetChanged(); break;
    case deDataSetScroll: DataSetScrolled(info); break;
  }
}

TDataSource::TDataSource(TDataSet* dataset) { SetDataSet(dataset); }

TDataSource::~TDataSource() {
  SetDataSet(nullptr);
  // Runs over a copy and clears source_ directly, without SetDataSource, so no link edits links_
  // during the loop. The links already heard deUpdateState from the SetDataSet(nullptr) call
  // above.
  for (TDataLink* link : std::vector<TDataLink*>(links_)) link->source_ = nullptr;
}

void TDataSource::SetDataSet(TDataSet* dataset) {
  if (dataset == dataset_) return;
  if (dataset_ != nullptr) dataset_->DetachDataSource(this);
  dataset_ = dataset;
  if (dataset_ != nullptr) dataset_->AttachDataSource(this);
  DataEvent(deUpdateState, 0);
}

void TDataSource::DataEvent(TDataEvent event, int info) {
  // A link may leave (or a new one come) while it hears the event.
  for (TDataLink* link : std::vector<TDataLink*>(links_))
    if (std::find(links_.begin(), links_.end(), link) != links_.end()) link->DataEvent(event, info);
}

void TDataSource::FieldChanged(TField& field) {
  for (TDataLink* link : std::vector<TDataLink*>(links_))
    if (std::find(links_.begin(), links_.end(), link) != links_.end()) link->RecordChanged(&field);
}

}  // namespace qxdbf
