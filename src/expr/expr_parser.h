// TQxDBFExprParser: one compiled expression bound to one table, for the
// three uses of the language: the table's filter, an index's key and FOR
// expressions, and search keys built from given field values.
//
// Compile once, evaluate per record: the tree keeps a result slot per node,
// so evaluating allocates nothing once the texts have reached their sizes.
// REQUIRES for every evaluation: the table is open (the same open as at the
// compile: field objects are bound then), its active record is the one to
// evaluate.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dbf/record_filter.h"
#include "expr/node.h"
#include "expr/parser.h"
#include "expr/value.h"

namespace qxdbf {
class TDataSet;
}

namespace qxexpr {

class TQxDBFExprParser {
 public:
  explicit TQxDBFExprParser(qxdbf::TDataSet& table);
  // Compiles `text` as a filter when it is not empty.
  TQxDBFExprParser(qxdbf::TDataSet& table, qxdbf::TFilterOptions options, const std::string& assign_field,
                   int mode_bits, const std::string& text);
  ~TQxDBFExprParser();
  TQxDBFExprParser(const TQxDBFExprParser&) = delete;
  TQxDBFExprParser& operator=(const TQxDBFExprParser&) = delete;

  // A filter: the type rules apply; the root must be Boolean (unless
  // kModeAggregate or kModeAssign), aggregate exactly when kModeAggregate.
  // The compiled filter is evaluated once against the current record. On
  // failure the previous tree is kept.
  void CompileAsFilter(const std::string& text, qxdbf::TFilterOptions options,
                       const std::string& assign_field = std::string(), int mode_bits = kModeFunctions);
  // A key or FOR expression: functions and arithmetic, no type rules beyond
  // the grammar's; sets key mode. An empty text compiles to no tree.
  void CompileAsKey(const std::string& text, int mode_bits = kModeFunctions);
  // A FOR condition: as a key, and the result must be logical; raises
  // "FOR condition \"TEXT\" is not a logical expression" otherwise (every
  // record would be left out of the index).
  void CompileAsCondition(const std::string& text);

  bool Empty() const { return root_ == nullptr; }
  const std::string& Text() const { return text_; }

  // The value for the active record (null for an empty tree).
  const Value& Evaluate();
  // Whether the active record passes: the value is Boolean true.
  bool Accepts();

  // The key text of the active record's value (see key_text.h); also sets
  // KeyValueType, SortNumber, KeyWidth and KeyDecimals.
  const std::string& KeyText();
  // A key from given values instead of the record: `field_names` lists the
  // fields (";"-separated) the values belong to, in order. A fill other
  // than a blank replaces the blank for this key only.
  std::string KeyFromValues(const std::string& field_names, const std::vector<Value>& values, char fill = ' ');
  // Raises when the key text of the active record is wider than an index
  // page can hold; for the index builder, before it builds on the key.
  void CheckIndexKeySize();

  ValueType KeyValueType() const { return key_type_; }
  int32_t SortNumber() const { return sort_number_; }
  int KeyWidth() const { return key_width_; }
  int KeyDecimals() const { return key_decimals_; }
  // The static size of the root: the length of a null key.
  int KeySize() const { return root_ ? root_->size : 0; }

  // How many field references, from the left, are fields of `names` (an
  // upper-case ";"-separated list); counting stops at the first that is not.
  int AcceptsFields(const std::string& names) const;
  // The upper-case names of the fields referenced, each followed by ";".
  std::string FieldList() const;

  bool KeyMode() const { return ctx_.key_mode; }
  void SetKeyMode(bool on) { ctx_.key_mode = on; }
  bool PartialKey() const { return ctx_.partial_key; }
  void SetPartialKey(bool on) { ctx_.partial_key = on; }
  char FillChar() const { return ctx_.fill; }
  void SetFillChar(char fill) { ctx_.fill = fill; }
  qxdbf::TFilterOptions FilterOptions() const { return ctx_.options; }
  int ModeBits() const { return mode_bits_; }

 private:
  void Install(std::unique_ptr<Node> root, const std::string& text, int mode_bits);

  qxdbf::TDataSet& table_;
  std::unique_ptr<Node> root_;
  std::string text_;
  int mode_bits_ = 0;
  EvalContext ctx_;
  Value null_;
  std::string key_text_;
  ValueType key_type_ = ValueType::kNull;
  int32_t sort_number_ = 0;
  int key_width_ = 0;
  int key_decimals_ = 0;
};

}  // namespace qxexpr
