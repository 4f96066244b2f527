#include "expr/lexer.h"

#include <cstring>

#include "dbf/ascii.h"
#include "expr/expr_error.h"
#include "expr/value.h"

namespace qxexpr {

namespace {

bool IsLetter(unsigned char c) {
  // Bytes 0x81 to 0xFE count as letters, so names written in national or multibyte characters lex
  // as one word.
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || (c >= 0x81 && c <= 0xFE);
}
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
// Dots and brackets belong to names, so Word ends a name at a dot only where DotWordAt finds an
// operator.
bool IsIdentChar(unsigned char c) { return IsLetter(c) || IsDigit(c) || c == '.' || c == '[' || c == ']'; }

// The dotted operators; a word or number ends where one of them begins, so
// that "X.AND.Y" and "0.OR.Z" read as the xBase programs write them.
constexpr const char* kDotWords[] = {".AND.", ".OR.", ".NOT.", ".XOR.", ".T.", ".F."};

bool DotWordAt(const std::string& text, size_t pos) {
  for (const char* word : kDotWords) {
    const size_t n = std::strlen(word);
    // The match ignores case, so ".and." ends a word just as ".AND." does.
    if (pos + n <= text.size() && SameWord(text.substr(pos, n), word)) return true;
  }
  return false;
}

}  // namespace

bool SameWord(const std::string& a, const char* b) {
  return qxdbf::SameAsciiText(a, b);
}

void Lexer::SkipBlanks() {
  for (;;) {
    while (!Done() && static_cast<unsigned char>(text_[pos_]) < 33) ++pos_;
    // Every byte below 33, space and control characters alike, is a blank; the loop runs again
    // after each comment so that blanks and further comments after it are skipped too. An unclosed
    // comment raises an error at its "/".
    if (pos_ + 1 < text_.size() && text_[pos_] == '/' && text_[pos_ + 1] == '*') {
      const size_t end = text_.find("*/", pos_ + 2);
      if (end == std::string::npos)
        throw EQxExprError("Invalid filter expression character: '/'", static_cast<int>(pos_));
      pos_ = end + 2;
      continue;
    }
    return;
  }
}

char Lexer::PeekChar() {
  SkipBlanks();
  // Lets the parser see whether "(" follows a name without taking a token, which would replace the
  // name it still holds.
  return Done() ? '\0' : text_[pos_];
}

Token Lexer::Next() {
  SkipBlanks();
  const int start = static_cast<int>(pos_);
  Token token;
  token.position = start;
  // At the end the token stays kEnd, positioned at the end of the text, and no operand is pending.
  if (Done()) {
    after_operand_ = false;
    return token;
  }
  const auto c = static_cast<unsigned char>(text_[pos_]);
  // Saved and then cleared, so each branch that does not end an operand leaves the flag off;
  // strings, ")", bracketed names, numbers and the word branches set it again.
  const bool was_operand = after_operand_;
  after_operand_ = false;
  auto single = [&](TokenKind kind, size_t length) {
    token.kind = kind;
    token.text = text_.substr(pos_, length);
    pos_ += length;
    return token;
  };
  const char next = pos_ + 1 < text_.size() ? text_[pos_ + 1] : '\0';
  switch (c) {
    case '!': return next == '=' ? single(TokenKind::kNe, 2) : single(TokenKind::kNot, 1);
    case '#': return single(TokenKind::kNe, 1);
    case '$': return single(TokenKind::kDollar, 1);
    case '%': return single(TokenKind::kPercent, 1);
    case '"':
    case '\'': after_operand_ = true; return StringLiteral(start);
    case '(': return single(TokenKind::kLParen, 1);
    case ')': after_operand_ = true; return single(TokenKind::kRParen, 1);
    case '*': return single(TokenKind::kStar, 1);
    case '+': return single(TokenKind::kPlus, 1);
    case ',': return single(TokenKind::kComma, 1);
    case '/': return single(TokenKind::kSlash, 1);
    // A single "=" is kEq and "==" is the exact comparison; "<>", "#" and "!=" all give kNe.
    case '=': return next == '=' ? single(TokenKind::kExactEq, 2) : single(TokenKind::kEq, 1);
    case '<':
      if (next == '=') return single(TokenKind::kLe, 2);
      if (next == '>') return single(TokenKind::kNe, 2);
      return single(TokenKind::kLt, 1);
    case '>': return next == '=' ? single(TokenKind::kGe, 2) : single(TokenKind::kGt, 1);
    case '[': {
      // The name is everything up to the first "]", blanks included, with no way to write a "]"
      // inside it.
      const size_t end = text_.find(']', pos_ + 1);
      if (end == std::string::npos) throw EQxExprError("Unterminated field name", start);
      token.kind = TokenKind::kFieldName;
      token.text = text_.substr(pos_ + 1, end - pos_ - 1);
      pos_ = end + 1;
      after_operand_ = true;
      return token;
    }
    default: break;
  }
  // A "-" after an operand subtracts; before a digit it begins a number;
  // before anything else ("-QUANT", "-(A+B)") it negates what follows.
  const bool number_follows =
      IsDigit(next) || (next == '.' && pos_ + 2 < text_.size() && IsDigit(text_[pos_ + 2]));
  // In "2-1" the "2" set after_operand_, so the "-" is kMinus; in "A*-1" only "*" precedes and a
  // digit follows, so "-1" is one number literal, as is "-.5"; "-QUANT" gives kMinus.
  if (c == '-' && (was_operand || !number_follows)) return single(TokenKind::kMinus, 1);
  // A "-" that reaches this line always has a number after it.
  if (c == '-' || IsDigit(c) || (c == '.' && IsDigit(next))) {
    after_operand_ = true;
    return NumberLiteral(start);
  }
  if (c == '.') return DotWord(start);
  if (IsLetter(c)) return Word(start);
  throw EQxExprError(std::string("Invalid filter expression character: '") + static_cast<char>(c) + "'",
                     start);
}

Token Lexer::StringLiteral(int start) {
  // Either quote character opens a literal, and only the same character closes it, so an
  // apostrophe inside double quotes needs no doubling.
  const char quote = text_[pos_++];
  Token token;
  token.kind = TokenKind::kString;
  token.position = start;
  for (;;) {
    if (Done()) throw EQxExprError("Unterminated string constant", start);
    const char c = text_[pos_++];
    if (c == quote) {
      if (Done() || text_[pos_] != quote) break;
      // For 'it''s' the token text becomes it's.
      ++pos_;  // a doubled quote stands for one
    }
    // Kept whole: a literal cut short would make a filter match what it
    // does not name.
    if (token.text.size() >= static_cast<size_t>(kMaxTextLength))
      throw EQxExprError("String constant longer than " + std::to_string(kMaxTextLength) + " characters", start);
    token.text += c;
  }
  return token;
}

// Collects digits, points, E or e and signs without checking their order; ParseDecimalText in the
// parser decides whether the text is a number.
Token Lexer::NumberLiteral(int start) {
  // Signs only lead the number or its exponent, so that "2-1" is a
  // subtraction and not one malformed literal.
  Token token;
  token.kind = TokenKind::kNumber;
  token.position = start;
  size_t p = pos_;
  while (p < text_.size()) {
    const auto c = static_cast<unsigned char>(text_[p]);
    const bool sign = c == '+' || c == '-';
    // A sign is kept only at the start or right after an exponent mark: "1E-5" is one literal,
    // while "2-1" stops at the "-".
    if (sign && p != pos_ && text_[p - 1] != 'E' && text_[p - 1] != 'e') break;
    // In "0.OR.Z" the literal ends after "0".
    if (c == '.' && DotWordAt(text_, p)) break;
    if (!(sign || IsDigit(c) || c == '.' || c == 'E' || c == 'e')) break;
    ++p;
  }
  token.text = text_.substr(pos_, p - pos_);
  pos_ = p;
  return token;
}

Token Lexer::DotWord(int start) {
  // Reads from the leading dot up to the next dot and takes that closing dot too; a text such as
  // ".X." that names no operator becomes a kSymbol with its dots.
  size_t p = pos_ + 1;
  while (p < text_.size() && IsIdentChar(text_[p]) && text_[p] != '.') ++p;
  if (p < text_.size() && text_[p] == '.') ++p;
  Token token;
  token.position = start;
  token.text = text_.substr(pos_, p - pos_);
  pos_ = p;
  const std::string& w = token.text;
  if (SameWord(w, ".T.")) token.kind = TokenKind::kTrue;
  else if (SameWord(w, ".F.")) token.kind = TokenKind::kFalse;
  else if (SameWord(w, ".AND.")) token.kind = TokenKind::kAnd;
  else if (SameWord(w, ".OR.")) token.kind = TokenKind::kOr;
  else if (SameWord(w, ".XOR.")) token.kind = TokenKind::kXor;
  else if (SameWord(w, ".NOT.")) token.kind = TokenKind::kNot;
  else token.kind = TokenKind::kSymbol;
  // Only constants and names end an operand; after .AND., .OR., .XOR. or .NOT. a "-" can begin a
  // number.
  after_operand_ = token.kind == TokenKind::kTrue || token.kind == TokenKind::kFalse ||
                   token.kind == TokenKind::kSymbol;
  return token;
}

Token Lexer::Word(int start) {
  // In "X.AND.Y" the word is "X", while "A.B" stays one word because ".B" is no dotted operator.
  size_t p = pos_;
  while (p < text_.size() && IsIdentChar(text_[p]) && !(text_[p] == '.' && DotWordAt(text_, p))) ++p;
  Token token;
  token.position = start;
  token.text = text_.substr(pos_, p - pos_);
  pos_ = p;
  const std::string& w = token.text;
  // Keywords match without case; TRUE, FALSE and NULL stay kSymbol for the parser to read, and IS
  // returns its predicate token at once, skipping the flag update below.
  if (SameWord(w, "LIKE")) token.kind = TokenKind::kLike;
  else if (SameWord(w, "IN")) token.kind = TokenKind::kIn;
  else if (SameWord(w, "AND")) token.kind = TokenKind::kAnd;
  else if (SameWord(w, "OR")) token.kind = TokenKind::kOr;
  else if (SameWord(w, "NOT")) token.kind = TokenKind::kNot;
  else if (SameWord(w, "XOR")) token.kind = TokenKind::kXor;
  else if (SameWord(w, "IS")) return IsPredicate(start);
  else token.kind = TokenKind::kSymbol;
  after_operand_ = token.kind == TokenKind::kSymbol;
  return token;
}

Token Lexer::IsPredicate(int start) {
  // The following words come through Next, so blanks and comments may stand between them, and "!"
  // or ".NOT." serve as NOT just as the word does.
  Token next = Next();
  Token token;
  token.position = start;
  if (next.kind == TokenKind::kSymbol && SameWord(next.text, "NULL")) {
    token.kind = TokenKind::kIsNull;
    token.text = "IS NULL";
  } else if (next.kind == TokenKind::kNot) {
    Token null_word = Next();
    if (null_word.kind != TokenKind::kSymbol || !SameWord(null_word.text, "NULL"))
      throw EQxExprError("Invalid use of keyword", start);
    token.kind = TokenKind::kIsNotNull;
    token.text = "IS NOT NULL";
  } else {
    throw EQxExprError("Invalid use of keyword", start);
  }
  // Cleared here because reading NULL through Next set it.
  after_operand_ = false;
  return token;
}

}  // namespace qxexpr
