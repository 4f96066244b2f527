// The lexer of expression texts: one token at a time, xBase words (".AND.",
// ".T.") and SQL-like words (AND, LIKE, IN, IS NULL) alike.
#pragma once

#include <cstdint>
#include <string>

namespace qxexpr {

enum class TokenKind : uint8_t {
  kEnd,
  kSymbol,       // a name: field, function, TRUE, FALSE, NULL, AND, OR, NOT, XOR
  kFieldName,    // [a bracketed name]
  kString,       // literal, quotes removed
  kNumber,       // literal text
  kNot,          // "!" or .NOT.
  kAnd,          // .AND.
  kOr,           // .OR.
  kXor,          // .XOR.
  kTrue,         // .T.
  kFalse,        // .F.
  kLParen, kRParen, kComma,
  kPlus, kMinus, kStar, kSlash, kPercent,
  kEq, kExactEq, kNe, kLt, kGt, kLe, kGe, kDollar,
  kLike, kIn, kIsNull, kIsNotNull,
};

struct Token {
  TokenKind kind = TokenKind::kEnd;
  std::string text;  // as written (string literals: their value)
  int position = 0;  // offset of its first character
};

class Lexer {
 public:
  explicit Lexer(const std::string& text) : text_(text) {}

  // The next token. Raises EQxExprError for a character that starts no
  // token, an unterminated string, comment or bracketed name, and IS not
  // followed by NULL or NOT NULL.
  Token Next();
  // The next non-blank character, 0 at the end, without consuming it.
  char PeekChar();

 private:
  void SkipBlanks();
  Token Word(int start);
  Token DotWord(int start);
  Token StringLiteral(int start);
  Token NumberLiteral(int start);
  Token IsPredicate(int start);
  bool Done() const { return pos_ >= text_.size(); }

  const std::string& text_;
  size_t pos_ = 0;
  // Whether the last token ends an operand, so that "-" is subtraction.
  bool after_operand_ = false;
};

// Whether the words name the same thing (ASCII letters without case).
bool SameWord(const std::string& a, const char* b);

}  // namespace qxexpr
