// TQxDBTStream: one memo's content in memory, read from the memo file when
// the stream is made (TQxSmartDBF::CreateBlobStream) and written back through
// the table's SaveLob once changed.
//
// Save() writes a changed content at once and reports failures. A stream
// destroyed while still marked modified saves then too, but a destructor
// cannot report: callers that must know call Save() first.
#pragma once

#include <cstdint>

#include "dbf/stream.h"

namespace qxdbf {

class TField;
class TQxSmartDBF;

enum TBlobStreamMode : uint8_t { bmRead, bmWrite, bmReadWrite };

class TQxDBTStream : public TMemoryStream {
 public:
  TQxDBTStream(TQxSmartDBF& table, TField& field) : table_(table), field_(field) {}
  ~TQxDBTStream() override;
  TQxDBTStream(const TQxDBTStream&) = delete;
  TQxDBTStream& operator=(const TQxDBTStream&) = delete;

  int32_t Write(const void* buffer, int32_t count) override;
  bool SetSize(int32_t size) override;

  bool Modified() const { return modified_; }
  void SetModified(bool value) { modified_ = value; }
  // Saves the content through the table when modified, then clears the mark.
  void Save();

  TField& Field() const { return field_; }

 private:
  TQxSmartDBF& table_;
  TField& field_;
  bool modified_ = false;
};

}  // namespace qxdbf
