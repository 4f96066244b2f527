// Data sources and data links: how one dataset follows another.
//
// A TDataSource stands for one dataset; TDataLink objects attach to the
// source and hear what happens to its dataset:
//
//   dataset opened or closed            ActiveChanged
//   moved to another record in a way    DataSetChanged (First, Last, a
//   that is not a step, or its records  bookmark, a record number, Locate,
//   changed                             Refresh, Post, Cancel, Delete, open)
//   stepped by n records                DataSetScrolled(n) (Next, Prior)
//   a field's value was written         RecordChanged(field)
//
// Nothing is owned across: a source going away detaches its links, a
// dataset going away detaches its sources, a link going away leaves its
// source.
#pragma once

#include <cstdint>
#include <vector>

namespace qxdbf {

class TDataSet;
class TDataSource;
class TField;

enum TDataEvent : uint8_t { deUpdateState, deDataSetChange, deDataSetScroll };

class TDataLink {
 public:
  TDataLink() = default;
  virtual ~TDataLink();
  TDataLink(const TDataLink&) = delete;
  TDataLink& operator=(const TDataLink&) = delete;

  TDataSource* DataSource() const { return source_; }
  // Attaches to `source` (null: none), leaving the previous one.
  void SetDataSource(TDataSource* source);
  // The source's dataset, or null.
  TDataSet* DataSet() const;
  // Whether the source's dataset is open.
  bool Active() const;

 protected:
  virtual void ActiveChanged() {}
  virtual void DataSetChanged() {}
  virtual void DataSetScrolled(int distance) { (void)distance; }
  virtual void RecordChanged(TField* field) { (void)field; }

 private:
  friend class TDataSource;
  void DataEvent(TDataEvent event, int info);

  TDataSource* source_ = nullptr;
};

class TDataSource {
 public:
  explicit TDataSource(TDataSet* dataset = nullptr);
  ~TDataSource();
  TDataSource(const TDataSource&) = delete;
  TDataSource& operator=(const TDataSource&) = delete;

  TDataSet* DataSet() const { return dataset_; }
  // Stands for `dataset` from now on; the links hear ActiveChanged.
  void SetDataSet(TDataSet* dataset);

  // Called by the dataset.
  void DataEvent(TDataEvent event, int info);
  void FieldChanged(TField& field);

 private:
  friend class TDataLink;
  friend class TDataSet;
  std::vector<TDataLink*> links_;
  TDataSet* dataset_ = nullptr;
};

}  // namespace qxdbf
