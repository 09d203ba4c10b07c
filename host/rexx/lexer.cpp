// REXX tokens: comments nest, a line end or ";" ends a clause, a comma that ends a line
// continues the clause, and a string directly followed by X or B is a hex or binary string.
#include "lexer.hpp"

#include <cctype>
#include <cstdio>

#include "error.hpp"

namespace ombrix::rexx {

namespace {

bool is_symbol_character(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '.' || c == '!' || c == '?' ||
         c == '_';
}

// Longest first, so that the longest operator wins.
constexpr std::string_view operators[] = {"\\==", "\\<<", "\\>>", "<<=", ">>=", "//", "||",
                                          "&&",   "**",   "==",   "\\=", "<=",  ">=", "<>",
                                          "><",   "<<",   ">>",   "\\<", "\\>", "+",  "-",
                                          "*",    "/",    "%",    "|",   "&"};
constexpr std::string_view single_operators = "=<>\\(),:";

bool is_hex_digit(char c) {
  return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

class Lexer {
 public:
  explicit Lexer(std::string_view source) : source_(source) {}

  std::vector<Token> run() {
    // A first line "#!..." names the interpreter for the shell; it is no REXX.
    if (source_.starts_with("#!")) {
      while (position_ < source_.size() && peek() != '\n') ++position_;
    }
    while (position_ < source_.size()) step();
    end_clause();
    tokens_.push_back({TokenKind::end_of_program, "", line_, false});
    return std::move(tokens_);
  }

 private:
  char peek(std::size_t ahead = 0) const {
    return position_ + ahead < source_.size() ? source_[position_ + ahead] : '\0';
  }

  void step() {
    const char c = peek();
    if (c == '\n') {
      new_line();
    } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
      ++position_;
      blank_ = true;
    } else if (c == '/' && peek(1) == '*') {
      skip_comment();
    } else if (c == ';') {
      ++position_;
      end_clause();
    } else if (c == '\'' || c == '"') {
      read_string(c);
    } else if (is_symbol_character(c)) {
      read_symbol();
    } else {
      read_operator();
    }
  }

  void new_line() {
    ++position_;
    // A comma that ends a line continues the clause on the next line, standing for a blank;
    // on the last line there is none, and the comma stays a comma.
    if (position_ < source_.size() && !tokens_.empty() && tokens_.back().kind == TokenKind::op &&
        tokens_.back().text == "," && tokens_.back().line == line_) {
      tokens_.pop_back();
      blank_ = true;
    } else {
      end_clause();
    }
    ++line_;
  }

  void end_clause() {
    if (!tokens_.empty() && tokens_.back().kind != TokenKind::end_of_clause) {
      tokens_.push_back({TokenKind::end_of_clause, "", line_, false});
    }
    blank_ = false;
  }

  void emit(TokenKind kind, std::string text, int line) {
    tokens_.push_back({kind, std::move(text), line, blank_});
    blank_ = false;
  }

  void skip_comment() {
    const int start = line_;
    int depth = 0;
    while (position_ < source_.size()) {
      if (peek() == '/' && peek(1) == '*') {
        ++depth;
        position_ += 2;
      } else if (peek() == '*' && peek(1) == '/') {
        position_ += 2;
        if (--depth == 0) return;
      } else {
        if (peek() == '\n') ++line_;
        ++position_;
      }
    }
    throw RexxError(6, start, "Unmatched comment delimiter (\"/*\")");
  }

  void read_string(char quote) {
    const int start = line_;
    std::string value;
    ++position_;
    for (;;) {
      if (position_ >= source_.size() || peek() == '\n') {
        throw RexxError(
            6, start, quote == '\'' ? "Unmatched single quote (')" : "Unmatched double quote (\")");
      }
      const char c = source_[position_++];
      if (c != quote) {
        value += c;
      } else if (peek() == quote) {
        value += quote;
        ++position_;
      } else {
        break;
      }
    }
    const char radix = static_cast<char>(std::toupper(static_cast<unsigned char>(peek())));
    if ((radix == 'X' || radix == 'B') && !is_symbol_character(peek(1))) {
      ++position_;
      value = radix == 'X' ? hex_value(value, start) : binary_value(value, start);
    }
    emit(TokenKind::string, std::move(value), start);
  }

  // Digits in groups separated by single blanks; every group after the first is whole bytes.
  static std::string packed_digits(const std::string &text, std::size_t group, int line,
                                   bool (*is_digit)(char), const char *kind) {
    std::string digits;
    std::size_t run = 0;
    bool first_group = true;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const char c = text[i];
      if (c == ' ' || c == '\t') {
        if (i == 0 || i + 1 == text.size() || run == 0 || (!first_group && run % group != 0)) {
          throw RexxError(15, line,
                          std::string("Invalid location of blank in ") + kind + " string");
        }
        first_group = false;
        run = 0;
        continue;
      }
      if (!is_digit(c)) {
        throw RexxError(15, line,
                        std::string("Invalid character \"") + c + "\" in " + kind + " string");
      }
      digits += c;
      ++run;
    }
    if (!first_group && run % group != 0) {
      throw RexxError(15, line, std::string("Invalid location of blank in ") + kind + " string");
    }
    return digits;
  }

  static std::string hex_value(const std::string &text, int line) {
    std::string digits = packed_digits(text, 2, line, is_hex_digit, "hexadecimal");
    if (digits.size() % 2 != 0) digits.insert(digits.begin(), '0');
    std::string value;
    for (std::size_t i = 0; i < digits.size(); i += 2) {
      value += static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16));
    }
    return value;
  }

  static std::string binary_value(const std::string &text, int line) {
    std::string digits = packed_digits(
        text, 4, line, [](char c) { return c == '0' || c == '1'; }, "binary");
    while (digits.size() % 8 != 0) digits.insert(digits.begin(), '0');
    std::string value;
    for (std::size_t i = 0; i < digits.size(); i += 8) {
      value += static_cast<char>(std::stoi(digits.substr(i, 8), nullptr, 2));
    }
    return value;
  }

  void read_symbol() {
    const std::size_t start = position_;
    while (is_symbol_character(peek())) ++position_;
    // A number's exponent sign belongs to the symbol: 1E+3 is one constant symbol.
    if ((peek() == '+' || peek() == '-') &&
        std::isdigit(static_cast<unsigned char>(peek(1))) != 0 &&
        is_exponent_prefix(source_.substr(start, position_ - start))) {
      ++position_;
      while (is_symbol_character(peek())) ++position_;
    }
    emit(TokenKind::symbol, std::string(source_.substr(start, position_ - start)), line_);
  }

  static bool is_exponent_prefix(std::string_view text) {
    if (text.size() < 2 || std::toupper(static_cast<unsigned char>(text.back())) != 'E') {
      return false;
    }
    text.remove_suffix(1);
    bool digit = false;
    bool dot = false;
    for (char c : text) {
      if (c == '.' && !dot) {
        dot = true;
      } else if (std::isdigit(static_cast<unsigned char>(c)) != 0) {
        digit = true;
      } else {
        return false;
      }
    }
    return digit;
  }

  void read_operator() {
    if (peek() == '-' && peek(1) == '-') {
      throw RexxError(49, line_, outside_subset("\"--\" (a line comment to some interpreters)"));
    }
    for (std::string_view op : operators) {
      if (source_.substr(position_, op.size()) == op) {
        position_ += op.size();
        emit(TokenKind::op, std::string(op), line_);
        return;
      }
    }
    const char c = peek();
    if (single_operators.find(c) != std::string_view::npos) {
      ++position_;
      emit(TokenKind::op, std::string(1, c), line_);
      return;
    }
    char shown[8];
    std::snprintf(shown, sizeof shown, "%02X", static_cast<unsigned char>(c));
    throw RexxError(13, line_, std::string("Invalid character in program \"('") + shown + "'X)\"");
  }

  std::string_view source_;
  std::size_t position_ = 0;
  int line_ = 1;
  bool blank_ = false;
  std::vector<Token> tokens_;
};

}  // namespace

std::vector<Token> tokenize(std::string_view source) {
  return Lexer(source).run();
}

}  // namespace ombrix::rexx
