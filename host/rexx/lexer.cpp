// The lexical level: characters to tokens, clause ends made explicit.
#include "lexer.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "error.hpp"
#include "text.hpp"

namespace ombrix::rexx {

namespace {

// Turns REXX source text into a flat list of tokens in one forward pass, and records the offset
// where each line starts. tokenize builds a Lexer for one source; run calls step until the text is
// used up, and step chooses a reader by the next character. The readers share position_, line_ and
// blank_; emit copies blank_ into the token it adds and then clears it. A line end outside a
// comment becomes an implied semicolon unless a comma continues the line. A lexical error is
// thrown as a RexxError with its line, so no partial result is returned.
bool is_operator_character(char c) {
  return std::string_view("+-%|&=\\><*/^").find(c) != std::string_view::npos;
}

// Every operator of more than one character, as the lexer joins them, blanks inside removed.
constexpr std::pair<std::string_view, Operator> compound_operators[] = {
    {"||", Operator::concatenate},
    {"//", Operator::remainder},
    {"**", Operator::power},
    {"\\=", Operator::not_equal},
    {"><", Operator::greater_or_less},
    {"<>", Operator::less_or_greater},
    {">=", Operator::greater_or_equal},
    {"\\<", Operator::not_less},
    {"<=", Operator::less_or_equal},
    {"\\>", Operator::not_greater},
    {"==", Operator::strictly_equal},
    {"\\==", Operator::strictly_not_equal},
    {">>", Operator::strictly_greater},
    {"<<", Operator::strictly_less},
    {">>=", Operator::strictly_greater_or_equal},
    {"\\<<", Operator::strictly_not_less},
    {"<<=", Operator::strictly_less_or_equal},
    {"\\>>", Operator::strictly_not_greater},
    {"&&", Operator::exclusive_or},
};

// Needs a row for each character is_operator_character accepts, except '^', which read_operator
// first turns into '\': the lookup there uses the row it finds without testing for a miss.
constexpr std::pair<char, Operator> single_operators[] = {
    {'+', Operator::add},    {'-', Operator::subtract},       {'*', Operator::multiply},
    {'/', Operator::divide}, {'%', Operator::integer_divide}, {'|', Operator::or_},
    {'&', Operator::and_},   {'=', Operator::equal},          {'>', Operator::greater},
    {'<', Operator::less},   {'\\', Operator::not_},
};

// True for a whole compound operator as well as for its beginnings, so read_operator can grow "\"
// to "\>" and then to "\>>" one character at a time.
bool begins_operator(std::string_view text) {
  return std::any_of(std::begin(compound_operators), std::end(compound_operators),
                     [text](const auto &row) { return row.first.starts_with(text); });
}

Keyword keyword_of(std::string_view upper) {
  // The index itself becomes the enum value, so the spellings must stand in the order of Keyword;
  // entry 0 is left to none.
  for (std::size_t i = 1; i < std::size(keyword_spellings); ++i) {
    if (keyword_spellings[i] == upper) return static_cast<Keyword>(i);
  }
  return Keyword::none;
}

std::string hex_byte(unsigned char c) {
  // Two digits and the terminating null: 10 gives "0A".
  char text[3];
  std::snprintf(text, sizeof text, "%02X", c);
  return text;
}

class Lexer {
 public:
  Lexer(std::string_view source, std::uint64_t max_literal)
      : source_(source), max_literal_(max_literal) {}

  // Good for one call per Lexer, since result_ is moved out at the end.
  LexResult run() {
    result_.line_starts.push_back(0);
    // A first line "#!..." names the interpreter for the shell; it is no REXX.
    if (source_.starts_with("#!")) {
      while (position_ < source_.size() && peek() != '\n') ++position_;
    }
    while (position_ < source_.size()) step();
    // Closes a last clause that has no line end of its own. It is added whatever came before, so
    // even an empty source yields a semicolon ahead of the end token.
    end_clause(true);
    Token end;
    end.line = line_;
    end.begin = end.end = static_cast<std::uint32_t>(source_.size());
    result_.tokens.push_back(end);
    return std::move(result_);
  }

 private:
  // Past the end it gives '\0', so looking ahead needs no bounds test. A null in the source looks
  // the same, which is why the loops over comments and strings test position_ instead.
  char peek(std::size_t ahead = 0) const {
    return position_ + ahead < source_.size() ? source_[position_ + ahead] : '\0';
  }

  // The line is a parameter because an unclosed comment is reported at the line where it opened,
  // not at line_.
  [[noreturn]] void fail(int code, int subcode, std::vector<std::string> inserts, int line) const {
    RexxError error(code, subcode, std::move(inserts));
    error.line = line;
    throw error;
  }

  void step() {
    // Each branch moves position_ forward or throws, which is what ends run's loop. The comment
    // test must come before the operator test, as '/' is an operator character too.
    const char c = peek();
    if (c == '\n') {
      new_line();
    } else if (is_blank(c)) {
      ++position_;
      blank_ = true;
    } else if (c == '/' && peek(1) == '*') {
      skip_comment();
      // A comment separates tokens as a blank does, for abuttal.
      blank_ = true;
    } else if (c == ';') {
      Token token = make(TokenKind::semicolon, position_, position_ + 1);
      ++position_;
      push_clause_end(std::move(token));
    } else if (c == '\'' || c == '"') {
      read_string(c);
    } else if (is_symbol_character(c)) {
      read_symbol();
    } else if (c == ',') {
      emit(make(TokenKind::comma, position_, position_ + 1));
      ++position_;
    } else if (c == ':' || c == '(' || c == ')') {
      const TokenKind kind = c == ':'   ? TokenKind::colon
                             : c == '(' ? TokenKind::left_paren
                                        : TokenKind::right_paren;
      emit(make(kind, position_, position_ + 1));
      ++position_;
    } else if (is_operator_character(c)) {
      read_operator();
    } else {
      fail(13, 1, {std::string(1, c), hex_byte(static_cast<unsigned char>(c))}, line_);
    }
  }

  Token make(TokenKind kind, std::size_t begin, std::size_t end) const {
    Token token;
    token.kind = kind;
    token.line = line_;
    token.begin = static_cast<std::uint32_t>(begin);
    token.end = static_cast<std::uint32_t>(end);
    return token;
  }

  void emit(Token token) {
    // Blanks make no token, so this flag alone tells a b from an abuttal such as a'b'.
    token.blank_before = blank_;
    blank_ = false;
    result_.tokens.push_back(std::move(token));
  }

  std::vector<Token> &tokens() { return result_.tokens; }

  // Blanks before a clause end must not count for the next clause's first token, so the flag is
  // dropped here rather than stored; that clause's own indentation sets it again.
  void push_clause_end(Token token) {
    blank_ = false;
    result_.tokens.push_back(std::move(token));
  }

  // A line end ends the clause, unless a comma ends the line (comments and blanks may follow
  // it) and another line follows: then the comma stands for a blank.
  void new_line() {
    ++position_;
    // Tested after the newline is passed: a comma that ends the very last line stays a token.
    const bool last_line = position_ >= source_.size();
    if (!last_line && !tokens().empty() && tokens().back().kind == TokenKind::comma) {
      // Blanks and comments add no tokens, so the comma is still the last one here. With it gone,
      // an empty line that follows ends the clause.
      tokens().pop_back();
      blank_ = true;
    } else {
      // An empty range at the newline, made before line_ grows so that it carries the number of
      // the line it ends.
      Token end = make(TokenKind::semicolon, position_ - 1, position_ - 1);
      end.implied = true;
      push_clause_end(std::move(end));
    }
    ++line_;
    result_.line_starts.push_back(static_cast<std::uint32_t>(position_));
  }

  void end_clause(bool implied) {
    Token end = make(TokenKind::semicolon, position_, position_);
    end.implied = implied;
    push_clause_end(std::move(end));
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
        // Lines inside a comment are counted here and not by new_line, so they end no clause: a
        // clause may go on after a comment of several lines.
        if (peek() == '\n') {
          ++line_;
          result_.line_starts.push_back(static_cast<std::uint32_t>(position_ + 1));
        }
        ++position_;
      }
    }
    fail(6, 1, {}, start);
  }

  void read_string(char quote) {
    const std::size_t begin = position_;
    std::string value;
    ++position_;
    for (;;) {
      // A string cannot cross a line end. The subcode tells which quote was left open.
      if (position_ >= source_.size() || peek() == '\n') fail(6, quote == '\'' ? 2 : 3, {}, line_);
      const char c = source_[position_++];
      if (c != quote) {
        // position_ is already past the quote, so a second one right here stands for a single
        // quote in the value: 'it''s' gives it's.
        value += c;
      } else if (peek() == quote) {
        value += quote;
        ++position_;
      } else {
        break;
      }
    }
    // A radix letter counts only when no symbol character follows it.
    const char radix = upper_case(peek());
    if ((radix == 'X' || radix == 'B') && !is_symbol_character(peek(1))) {
      ++position_;
      value = radix == 'X' ? hex_value(value) : binary_value(value);
    }
    // Measured after decoding: '41 42'x counts as 2 bytes.
    if (value.size() > max_literal_) fail(30, 2, {std::to_string(max_literal_)}, line_);
    Token token = make(TokenKind::string, begin, position_);
    token.text = std::move(value);
    emit(std::move(token));
  }

  // The digits of a hexadecimal (group 2) or binary (group 4) string, checked: blanks only
  // between digits, and after each run of blanks a whole number of groups up to the next.
  // A position counts the characters before the one at fault, the opening quote included.
  std::string grouped_digits(const std::string &text, std::size_t group, bool hex) const {
    const int blank_message = hex ? 1 : 2;
    const auto is_digit_of_string = [hex](char c) {
      return hex ? is_hex_digit(c) : is_binary_digit(c);
    };
    // Checked for the whole text first, so a wrong character is reported ahead of a misplaced
    // blank and the loop below meets only digits and blanks.
    for (char c : text) {
      if (!is_digit_of_string(c) && !is_blank(c)) fail(15, hex ? 3 : 4, {std::string(1, c)}, line_);
    }
    std::string digits;
    std::size_t run = 0;  // digits since the last run of blanks
    std::size_t blank_at = 0;
    bool blank_seen = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (!is_blank(text[i])) {
        digits += text[i];
        ++run;
        continue;
      }
      if (i == 0) fail(15, blank_message, {"1"}, line_);
      if (is_blank(text[i - 1])) continue;
      // The first group may have any length, so nothing is checked until a blank has been seen. In
      // '12 345 67'x the second blank finds run at 3; the blank before that group, at index 2, is
      // reported as position 3.
      if (blank_seen && run % group != 0)
        fail(15, blank_message, {std::to_string(blank_at + 1)}, line_);
      blank_seen = true;
      blank_at = i;
      run = 0;
    }
    // The last group has no blank after it to trigger the check. A run of 0 means the text ends in
    // a blank.
    if (blank_seen && (run == 0 || run % group != 0))
      fail(15, blank_message, {std::to_string(blank_at + 1)}, line_);
    return digits;
  }

  std::string hex_value(const std::string &text) const {
    std::string digits = grouped_digits(text, 2, true);
    // Only the first group can be odd, so a zero in front leaves the others whole: '1 23'x becomes
    // 0123, the bytes 01 and 23.
    if (digits.size() % 2 != 0) digits.insert(digits.begin(), '0');
    std::string value;
    value.reserve(digits.size() / 2);
    for (std::size_t i = 0; i < digits.size(); i += 2) {
      value += static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16));
    }
    return value;
  }

  std::string binary_value(const std::string &text) const {
    // Zeros in front fill the first byte: '1 0001'b becomes 00010001, the byte 17.
    std::string digits = grouped_digits(text, 4, false);
    while (digits.size() % 8 != 0) digits.insert(digits.begin(), '0');
    std::string value;
    value.reserve(digits.size() / 8);
    for (std::size_t i = 0; i < digits.size(); i += 8) {
      value += static_cast<char>(std::stoi(digits.substr(i, 8), nullptr, 2));
    }
    return value;
  }

  void read_symbol() {
    const std::size_t begin = position_;
    while (is_symbol_character(peek())) ++position_;
    // A number's exponent sign belongs to the symbol: 1E+3 is one constant symbol, when
    // digits follow the sign and no letter or "." follows them.
    if (peek() == '+' || peek() == '-') {
      std::size_t digits_end = position_ + 1;
      while (digits_end < source_.size() && is_digit(source_[digits_end])) ++digits_end;
      // In 1E+3x the x keeps the sign out of the symbol, which leaves 1E, + and 3X as separate
      // tokens.
      const bool then_symbol =
          digits_end < source_.size() && is_symbol_character(source_[digits_end]);
      if (digits_end > position_ + 1 && !then_symbol &&
          is_exponent_form(source_.substr(begin, position_ - begin),
                           source_.substr(position_ + 1, digits_end - position_ - 1))) {
        position_ = digits_end;
      }
    }
    const std::string_view text = source_.substr(begin, position_ - begin);
    if (text.size() > static_cast<std::size_t>(max_name_length)) fail(30, 1, {}, line_);
    Token token = make(TokenKind::symbol, begin, position_);
    // The text is upper-cased for lookups, while begin and end still give the spelling in the
    // source.
    token.text = upper_cased(text);
    token.constant = is_digit(text.front()) || text.front() == '.';
    if (!token.constant) token.keyword = keyword_of(token.text);
    emit(std::move(token));
  }

  void read_operator() {
    const std::size_t begin = position_;
    // With '^' read as '\', the tables need only one spelling of each negated operator.
    const auto negator = [](char c) { return c == '^' ? '\\' : c; };
    if (peek() == '-' && peek(1) == '-') {
      fail(49, 1, {"\"--\" has two meanings; write \"- -\" or \"/* */\""}, line_);
    }
    std::string joined(1, negator(peek()));
    ++position_;
    // Blanks may stand inside an operator: "| |" is "||".
    for (;;) {
      // position_ moves only once the longer operator is accepted. After "| -" the token ends at
      // "|", and the blank is left for step to record.
      std::size_t next = position_;
      while (next < source_.size() && is_blank(source_[next])) ++next;
      if (next >= source_.size() || !is_operator_character(source_[next])) break;
      const std::string longer = joined + negator(source_[next]);
      if (!begins_operator(longer)) break;
      joined = longer;
      position_ = next + 1;
    }
    // A prefix of a longer operator that is no operator itself ("\<<" needs its second "<")
    // cannot happen: every prefix of a compound operator is an operator.
    Token token = make(TokenKind::op, begin, position_);
    const auto *compound =
        std::find_if(std::begin(compound_operators), std::end(compound_operators),
                     [&](const auto &row) { return row.first == joined; });
    if (compound != std::end(compound_operators)) {
      token.op = compound->second;
    } else {
      // Here joined is a single character, since anything longer was found among the compound
      // operators.
      const auto *single =
          std::find_if(std::begin(single_operators), std::end(single_operators),
                       [&](const auto &row) { return row.first == joined.front(); });
      token.op = single->second;
    }
    token.text = joined;
    emit(std::move(token));
  }

  // A view, so the source text must stay in place until run returns.
  std::string_view source_;
  std::uint64_t max_literal_;
  std::size_t position_ = 0;
  // Grows together with line_starts, so line n begins at line_starts[n - 1]; code that passes a
  // newline must update both.
  int line_ = 1;
  bool blank_ = false;
  LexResult result_;
};

}  // namespace

LexResult tokenize(std::string_view source, std::uint64_t max_literal) {
  return Lexer(source, max_literal).run();
}

}  // namespace ombrix::rexx
