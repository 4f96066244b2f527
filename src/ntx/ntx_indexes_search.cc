// TIndexes: the table's searches and key ranges by field values, served by
// one of its indexes (the engine chooses which, see dbf/index_choice.h).
#include "ntx/ntx_indexes.h"

namespace qxntx {

namespace {

// The engine's values as the key builder takes them; they already have
// their fields' kinds (TQxSmartDBF::SearchValue).
std::vector<qxexpr::Value> KeyValues(const std::vector<qxdbf::TVariant>& values) {
  std::vector<qxexpr::Value> out(values.size());
  for (size_t i = 0; i < values.size(); ++i) {
    const qxdbf::TVariant& v = values[i];
    qxexpr::Value& k = out[i];
    switch (v.Kind()) {
      case qxdbf::TVariantKind::kBoolean: k.SetBoolean(v.AsBoolean()); break;
      case qxdbf::TVariantKind::kInteger: k.SetInteger(v.AsInteger()); break;
      case qxdbf::TVariantKind::kFloat: k.SetFloat(v.AsNumber()); break;
      case qxdbf::TVariantKind::kDateTime: k.SetDateKind(qxexpr::ValueType::kDateTime, v.AsNumber()); break;
      case qxdbf::TVariantKind::kString: k.SetString(v.AsText()); break;
      default: k.SetNull(); break;
    }
  }
  return out;
}

}  // namespace

int TIndexes::AcceptsFields(int i, const std::string& fields) const {
  const TQxNTXIndex& index = *items_.at(static_cast<size_t>(i));
  return index.IsOpen() ? index.AcceptsFields(fields) : 0;
}

int32_t TIndexes::SeekFields(int i, const std::string& fields, const std::vector<qxdbf::TVariant>& values,
                             bool partial) {
  return Items(i).SeekFields(fields, KeyValues(values), false, partial);
}

void TIndexes::SetRange(int i, const std::string& fields, const std::vector<qxdbf::TVariant>& low,
                        const std::vector<qxdbf::TVariant>& high) {
  Items(i).SetRangeByVariantLoHi(fields, KeyValues(low), KeyValues(high));
}

void TIndexes::CancelRange() {
  if (active_ != nullptr) active_->NTXRange().SetActive(false);
}

}  // namespace qxntx
