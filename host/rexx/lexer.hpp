// Splits REXX program text into tokens, with clause ends made explicit.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ombrix::rexx {

enum class TokenKind { symbol, string, op, end_of_clause, end_of_program };

struct Token {
  TokenKind kind;
  std::string text;  // a symbol as written, a string's value, an operator
  int line;
  bool blank_before;  // blanks (or a continuation) separate it from the token before
};

// Throws RexxError for an unmatched comment or quote, a bad hex or binary string, or a
// character that cannot stand in a program.
std::vector<Token> tokenize(std::string_view source);

}  // namespace ombrix::rexx
