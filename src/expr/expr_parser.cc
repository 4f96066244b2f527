/*
 * Compiles expression text into a node tree for one table and evaluates it per record, as a filter
 * test, an index key or a FOR condition. Each Compile method runs a Parser over the text and
 * checks the root's type against its use. It then hands the tree to Install, which replaces root_,
 * text_ and mode_bits_ together. Because every check comes before Install, a compile that throws
 * keeps the earlier tree. Evaluation runs through ctx_, whose key mode, fill and partial-key
 * settings steer how calls render nulls. KeyText turns the result into key text and records the
 * type, width and decimals of the last key.
 */
#include "expr/expr_parser.h"

#include <functional>

#include "dbf/ascii.h"
#include "dbf/dataset.h"
#include "dbf/errors.h"
#include "expr/expr_error.h"
#include "expr/key_text.h"

namespace qxexpr {

namespace {

// Takes its argument by value, so the caller's text is left as it was and the upper-cased copy is
// returned.
std::string Upper(std::string s) {
  qxdbf::AsciiUpperInPlace(s);
  return s;
}

// Calls `visit` for every field reference, left to right; stops when it
// answers false.
bool WalkFields(const Node* node, const std::function<bool(const Node&)>& visit) {
  // A missing child or argument adds nothing and lets the walk go on.
  if (node == nullptr) return true;
  // Field references are leaves, so their children are not searched.
  if (node->kind == NodeKind::kField) return visit(*node);
  // Visits the left subtree, then the right, then the call arguments; a false answer anywhere ends
  // the whole walk at once.
  if (!WalkFields(node->left.get(), visit) || !WalkFields(node->right.get(), visit)) return false;
  for (const auto& arg : node->args)
    if (!WalkFields(arg.get(), visit)) return false;
  return true;
}

// Compares `name` exactly, case-sensitively, with each ";"-separated entry; e.g. "B" in "A;B;"
// fails on "A", then matches at offset 2. A trailing ";" yields one more, empty, entry, since the
// loop also runs when `at` equals the size.
bool NameInList(const std::string& name, const std::string& list) {
  size_t at = 0;
  while (at <= list.size()) {
    const size_t end = list.find(';', at);
    const size_t stop = end == std::string::npos ? list.size() : end;
    if (list.compare(at, stop - at, name) == 0) return true;
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return false;
}

}  // namespace

TQxDBFExprParser::TQxDBFExprParser(qxdbf::TDataSet& table) : table_(table) {}

TQxDBFExprParser::TQxDBFExprParser(qxdbf::TDataSet& table, qxdbf::TFilterOptions options,
                                   const std::string& assign_field, int mode_bits, const std::string& text)
    : table_(table) {
  ctx_.options = options;
  // An empty text leaves no tree, so Empty() is true and Evaluate returns null.
  if (!text.empty()) CompileAsFilter(text, options, assign_field, mode_bits);
}

TQxDBFExprParser::~TQxDBFExprParser() = default;

void TQxDBFExprParser::Install(std::unique_ptr<Node> root, const std::string& text, int mode_bits) {
  root_ = std::move(root);
  text_ = text;
  mode_bits_ = mode_bits;
}

void TQxDBFExprParser::CompileAsFilter(const std::string& text, qxdbf::TFilterOptions options,
                                       const std::string& assign_field, int mode_bits) {
  Parser parser(table_, text, mode_bits, options, true);
  std::unique_ptr<Node> root = parser.ParseAll();
  // A null root installs an empty filter: Evaluate then yields null and Accepts false.
  if (root == nullptr) {
    Install(nullptr, text, mode_bits);
    ctx_.options = options;
    return;
  }
  // Aggregate mode demands an aggregate root, and outside it an aggregate root is refused; both
  // checks raise before anything is installed.
  if (mode_bits & kModeAggregate) {
    if (root->scope != Scope::kAggregate) throw EQxExprError("Expression is not an aggregate expression", 0);
  } else if (root->scope == Scope::kAggregate) {
    throw EQxExprError("Aggregate expressions not allowed in filters", 0);
  }
  // The target is parsed from "[name]" as a field reference and becomes the left side of an
  // assignment node whose right side is the compiled expression. The new root takes the field's
  // type and sits one level deeper than the expression.
  if ((mode_bits & kModeAssign) && !assign_field.empty()) {
    Parser target(table_, "[" + assign_field + "]", mode_bits, options, false);
    std::unique_ptr<Node> field = target.ParseAll();
    auto assign = std::make_unique<Node>();
    assign->kind = NodeKind::kOperator;
    assign->op = opAssign;
    assign->data_type = field->data_type;
    assign->scope = root->scope;
    assign->depth = root->depth + 1;
    assign->left = std::move(field);
    assign->right = std::move(root);
    root = std::move(assign);
  }
  // Only a plain filter must be Boolean; aggregate and assignment roots may have any type.
  if (!(mode_bits & (kModeAggregate | kModeAssign)) && root->data_type != qxdbf::ftBoolean)
    throw EQxExprError("Incorrectly formed filter expression", 0);
  // Evaluated once, so that an expression that cannot be evaluated fails
  // here rather than in the middle of a walk.
  EvalContext ctx = ctx_;
  // Works on a copy with key mode off, so a throw from the trial evaluation leaves ctx_ as it was;
  // the copy replaces ctx_ only after Install.
  ctx.options = options;
  ctx.key_mode = false;
  // Assignment trees are not trial-evaluated.
  if (!(mode_bits & kModeAssign)) qxexpr::Evaluate(*root, ctx);
  Install(std::move(root), text, mode_bits);
  ctx_ = ctx;
}

void TQxDBFExprParser::CompileAsKey(const std::string& text, int mode_bits) {
  // Key and FOR texts always get kModeFunctions added and are stored with it, so ModeBits reports
  // it.
  Parser parser(table_, text, mode_bits | kModeFunctions, ctx_.options, false);
  Install(parser.ParseAll(), text, mode_bits | kModeFunctions);
  ctx_.key_mode = true;
}

void TQxDBFExprParser::CompileAsCondition(const std::string& text) {
  Parser parser(table_, text, kModeFunctions, ctx_.options, false);
  std::unique_ptr<Node> root = parser.ParseAll();
  // A null tree and a root of unknown type both pass; only a known non-Boolean type raises, at the
  // root's position.
  if (root != nullptr && root->data_type != qxdbf::ftBoolean && root->data_type != qxdbf::ftUnknown)
    throw EQxExprError("FOR condition \"" + text + "\" is not a logical expression", root->position);
  Install(std::move(root), text, kModeFunctions);
  ctx_.key_mode = true;
}

const Value& TQxDBFExprParser::Evaluate() {
  if (root_ == nullptr) return null_;
  return qxexpr::Evaluate(*root_, ctx_);
}

bool TQxDBFExprParser::Accepts() {
  const Value& v = Evaluate();
  // A null, a number or any other non-Boolean result rejects the record.
  return v.type == ValueType::kBoolean && v.boolean;
}

const std::string& TQxDBFExprParser::KeyText() {
  const Value& v = Evaluate();
  // A null or empty-text value keeps the key type of an earlier record, so KeyValueType reports
  // the last informative type.
  if (!v.IsNull() && !(v.IsText() && v.text.empty())) key_type_ = v.type;
  // A null key is KeySize() long, the root's static size; BuildKeyText fills key_text_ in place
  // and returns the sort number.
  sort_number_ = BuildKeyText(v, KeySize(), ctx_.fill, key_text_);
  // Null values report the root's static width and decimals; other values report their own.
  key_width_ = v.IsNull() ? (root_ ? root_->width : 0) : v.width;
  key_decimals_ = v.IsNull() ? (root_ ? root_->decimals : 0) : v.decimals;
  return key_text_;
}

std::string TQxDBFExprParser::KeyFromValues(const std::string& field_names, const std::vector<Value>& values,
                                            char fill) {
  std::vector<std::string> names;
  const std::string upper = Upper(field_names);
  size_t at = 0;
  // Each ";" ends a name. A trailing ";" adds no empty name because `at` then reaches the size,
  // while ";;" inside the list does add one. Example: "a;b" gives "A" and "B".
  while (at < upper.size()) {
    const size_t end = upper.find(';', at);
    const size_t stop = end == std::string::npos ? upper.size() : end;
    names.push_back(upper.substr(at, stop - at));
    at = stop + 1;
  }
  // Runs on return and on a throw from KeyText. It detaches the values and names and sets the fill
  // to a blank, whatever the fill was before the call.
  struct Restore {
    EvalContext& ctx;
    char fill;
    ~Restore() {
      ctx.values = nullptr;
      ctx.value_fields = nullptr;
      ctx.fill = fill;
    }
  } restore{ctx_, ' '};
  if (fill != ' ') ctx_.fill = fill;
  ctx_.values = &values;
  ctx_.value_fields = &names;
  // The i-th upper-cased name pairs with the i-th value while these pointers are set.
  return KeyText();
}

void TQxDBFExprParser::CheckIndexKeySize() {
  // The measure is the key text built for the active record.
  const size_t size = KeyText().size();
  if (size > static_cast<size_t>(kMaxKeySize))
    throw qxdbf::EQxDBFBadArgument("Key expression \"" + text_ + "\" gives keys of " + std::to_string(size) +
                                   " bytes; an index key holds at most " + std::to_string(kMaxKeySize));
}

int TQxDBFExprParser::AcceptsFields(const std::string& names) const {
  int count = 0;
  // Example: with names "A;B" and references A, B, C in that order, the count is 2; a first
  // reference outside the list gives 0.
  WalkFields(root_.get(), [&](const Node& field) {
    if (!NameInList(field.name, names)) return false;
    ++count;
    return true;
  });
  return count;
}

std::string TQxDBFExprParser::FieldList() const {
  std::string list;
  // A field referenced twice appears twice.
  WalkFields(root_.get(), [&](const Node& field) {
    list += field.name + ";";
    return true;
  });
  return list;
}

}  // namespace qxexpr
