// Splits REXX program text into tokens as the standard's lexical level does (section 6.2):
// comments nest, a line end or ";" ends a clause, a comma before a line end continues the
// clause, operators may have blanks inside them ("| |" is "||"), and a string directly
// followed by X or B is a hexadecimal or binary string.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "program.hpp"

namespace ombrix::rexx {

enum class TokenKind : std::uint8_t {
  symbol,
  string,
  op,
  comma,
  colon,
  left_paren,
  right_paren,
  semicolon,  // the end of a clause
  end,        // the end of the source
};

struct Token {
  TokenKind kind = TokenKind::end;
  Operator op = Operator::concatenate;  // an op
  Keyword keyword = Keyword::none;      // a variable symbol spelled as a keyword
  bool blank_before = false;            // blanks (or a continuation) before it
  bool constant = false;                // a symbol that starts with a digit or "."
  bool implied = false;                 // a semicolon that a line end supplied
  std::int32_t line = 0;
  std::uint32_t begin = 0;  // its text in the source
  std::uint32_t end = 0;
  std::string text;  // a symbol in capitals; a string's value
};

struct LexResult {
  std::vector<Token> tokens;  // ends with one token of kind end
  std::vector<std::uint32_t> line_starts;
};

// Throws RexxError (with its line) for an unmatched comment or quote, a bad hexadecimal or
// binary string, a character that cannot stand in a program, a symbol longer than 250
// characters or a string longer than max_literal.
LexResult tokenize(std::string_view source, std::uint64_t max_literal);

}  // namespace ombrix::rexx
