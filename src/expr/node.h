// The compiled form of an expression: a tree of nodes, one per operand or
// operator, each with its static type, its key-text shape and a slot for
// its last result.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dbf/dbf_types.h"
#include "dbf/record_filter.h"
#include "expr/value.h"

namespace qxdbf {
class TDataSet;
class TField;
class TQxDBFFieldDef;
}  // namespace qxdbf

namespace qxexpr {

enum class NodeKind : uint8_t { kField, kConstant, kOperator, kFunction };

// Operator codes as other programs' expression trees number them.
enum OperatorCode : uint8_t {
  opNone = 0,
  opIsNull = 1,
  opIsNotNull = 2,
  opEqual = 3,
  opNotEqual = 4,
  opGreater = 5,
  opLess = 6,
  opGreaterEqual = 7,
  opLessEqual = 8,
  opNot = 9,
  opAnd = 10,
  opOr = 11,
  opAdd = 16,
  opSubtract = 17,
  opMultiply = 18,
  opDivide = 19,
  opLike = 30,
  opIn = 31,
  opAssign = 37,
  // The Clipper operators, beyond the codes other programs' trees know.
  opExactEqual = 40,  // ==: texts equal byte for byte, blanks included
  opContains = 41,    // $: the left text occurs in the right one
  opModulo = 42,      // %
  opNegate = 43,      // unary -
};

// What a node's value depends on.
enum class Scope : uint8_t { kRecord = 0, kAggregate = 1, kConstant = 2 };

enum class FunctionId : uint8_t;

struct Node {
  NodeKind kind = NodeKind::kConstant;
  OperatorCode op = opNone;
  FunctionId function{};                     // function calls
  std::string name;                          // field or function name, upper case
  std::unique_ptr<Node> left, right;         // operands
  std::vector<std::unique_ptr<Node>> args;   // function arguments, IN list
  qxdbf::TFieldType data_type = qxdbf::ftUnknown;  // static type
  int size = 0;      // static text size: the key text of a null value
  int width = 0;     // static key width of numbers
  int decimals = 0;
  Scope scope = Scope::kConstant;
  int depth = 1;     // levels of the subtree, to bound recursion
  int position = 0;  // offset of its token in the text
  qxdbf::TField* field = nullptr;                 // field references
  qxdbf::TDataSet* table = nullptr;               // RECNO() and DELETED()
  const qxdbf::TQxDBFFieldDef* def = nullptr;
  bool star_pattern = false;  // a text constant that ended with "*" before sizing
  bool oem_text = false;      // a text field of a table stored in OEM: filters read it as ANSI

  Value value;                        // constants: the value; others: the last result
  std::vector<uint8_t> field_buffer;  // field references: the value buffer
  std::string scratch_a, scratch_b;   // comparison scratch (case folding)
};

// Evaluation settings of one parser.
struct EvalContext {
  bool key_mode = false;      // keys: field nulls and short texts are filled
  bool partial_key = false;   // a prefix key: nulls add nothing, no padding
  char fill = ' ';
  qxdbf::TFilterOptions options = 0;
  // Values mode: values given for the named fields (upper-case names).
  const std::vector<Value>* values = nullptr;
  const std::vector<std::string>* value_fields = nullptr;
};

// Evaluates the subtree against the table's active record. The answer is
// the node's own result slot or that of a child (IIF hands on the branch
// taken), valid until the next evaluation.
const Value& Evaluate(Node& node, const EvalContext& ctx);

}  // namespace qxexpr
