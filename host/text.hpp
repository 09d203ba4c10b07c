// Small text helpers that libombrix and the interpreter share.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ombrix {

// REXX names are matched in upper case, byte by byte in the C locale.
inline char upper_case(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

inline std::string upper_cased(std::string_view text) {
  std::string upper(text);
  for (char &c : upper) c = upper_case(c);
  return upper;
}

// A blank and the characters taken as one, in programs and in data alike: horizontal and
// vertical tab, form feed and carriage return (so that a line that ends in CR LF reads as
// it does with LF alone).
inline bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r';
}

// Without its leading and trailing blanks, as REXX converts strings to numbers.
inline std::string_view without_blanks(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

// The blank-delimited words of text, as they stand: no quoting.
inline std::vector<std::string> blank_delimited_words(std::string_view text) {
  std::vector<std::string> words;
  for (;;) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    if (text.empty()) return words;
    std::size_t end = 0;
    while (end < text.size() && !is_blank(text[end])) ++end;
    words.emplace_back(text.substr(0, end));
    text.remove_prefix(end);
  }
}

// The whole of text as a whole number from smallest to largest, or none: no sign, no blanks,
// nothing after the digits.
inline std::optional<std::uint64_t> whole_number(std::string_view text, std::uint64_t smallest,
                                                 std::uint64_t largest) {
  std::uint64_t value = 0;
  const char *end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end || value < smallest || value > largest) {
    return std::nullopt;
  }
  return value;
}

// The text of a whole number, written backwards into the end of buffer: no string is made.
inline std::string_view integer_digits(long long value, char (&buffer)[24]) {
  // Negated in unsigned arithmetic, so that the most negative value is no overflow.
  unsigned long long rest = value < 0 ? 0 - static_cast<unsigned long long>(value)
                                      : static_cast<unsigned long long>(value);
  char *const end = buffer + sizeof buffer;
  char *at = end;
  do {
    *--at = static_cast<char>('0' + rest % 10);
    rest /= 10;
  } while (rest != 0);
  if (value < 0) *--at = '-';
  return {at, static_cast<std::size_t>(end - at)};
}

constexpr bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

inline bool is_hex_digit(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

inline bool is_binary_digit(char c) {
  return c == '0' || c == '1';
}

// A hexadecimal (group 2) or binary (group 4) string's digits in data: blanks only between
// groups, each group after the first a whole number of units of `group` digits.
inline bool is_grouped(std::string_view text, std::size_t group, bool (*is_member)(char)) {
  if (text.empty()) return true;
  if (is_blank(text.front()) || is_blank(text.back())) return false;
  std::size_t run = 0;
  for (std::size_t i = text.size(); i-- > 0;) {
    if (is_blank(text[i])) {
      if (run % group != 0) return false;
    } else if (is_member(text[i])) {
      ++run;
    } else {
      return false;
    }
  }
  return true;
}

// The characters of a symbol: letters, digits, and . ! ? _
constexpr bool is_symbol_character(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || is_digit(c) || c == '.' || c == '!' ||
         c == '?' || c == '_';
}

// Whether text is a constant symbol's number with an exponent sign inside, as 1E+3: the
// characters before the sign are a plain number and E, those after it digits.
inline bool is_exponent_form(std::string_view before_sign, std::string_view after_sign) {
  if (before_sign.size() < 2 || upper_case(before_sign.back()) != 'E' || after_sign.empty())
    return false;
  before_sign.remove_suffix(1);
  bool digit = false;
  bool point = false;
  for (char c : before_sign) {
    if (c == '.' && !point) {
      point = true;
    } else if (is_digit(c)) {
      digit = true;
    } else {
      return false;
    }
  }
  for (char c : after_sign) {
    if (!is_digit(c)) return false;
  }
  return digit;
}

// Whether text is one symbol, as the language reads one: symbol characters, and within a
// number such as 1E+3 the sign of its exponent.
inline bool is_symbol(std::string_view text) {
  if (text.empty()) return false;
  const auto sign = text.find_first_of("+-");
  if (sign != std::string_view::npos) {
    if (!is_exponent_form(text.substr(0, sign), text.substr(sign + 1))) return false;
    text = text.substr(0, sign);
  }
  for (char c : text) {
    if (!is_symbol_character(c)) return false;
  }
  return true;
}

// Knuth, Morris and Pratt's search, prepared once for a needle (not empty) and fed the text one
// element at a time: linear in both lengths whatever they hold. string_view::find tries the
// needle at every place, and the standard library's Boyer-Moore searcher takes quadratic time
// to prepare some needles ("aaa...ab"), so that a long needle in a long text would take hours.
// Being fed, it also searches a text that is never held whole, as the words of a string with
// single blanks between them.
template <typename T>
class SequenceMatcher {
 public:
  explicit SequenceMatcher(std::span<const T> needle) : needle_(needle), border_(needle.size()) {
    // border_[i]: the length of the longest proper prefix of needle[0..i] that ends it too.
    for (std::size_t i = 1, k = 0; i < needle.size(); ++i) {
      while (k > 0 && !(needle[i] == needle[k])) k = border_[k - 1];
      if (needle[i] == needle[k]) ++k;
      border_[i] = k;
    }
  }

  // Takes the text's next element; true when the needle ends with it. The search then starts
  // afresh, so that the matches it finds do not overlap.
  bool feed(const T &element) {
    while (matched_ > 0 && !(element == needle_[matched_])) matched_ = border_[matched_ - 1];
    if (element == needle_[matched_]) ++matched_;
    if (matched_ < needle_.size()) return false;
    matched_ = 0;
    return true;
  }

  void restart() { matched_ = 0; }

 private:
  std::span<const T> needle_;
  std::vector<std::size_t> border_;
  std::size_t matched_ = 0;
};

// Where needle first stands in text at or after from, or npos.
template <typename T>
std::size_t find_sequence(std::span<const T> text, std::span<const T> needle, std::size_t from) {
  constexpr std::size_t none = static_cast<std::size_t>(-1);
  if (needle.empty()) return from <= text.size() ? from : none;
  SequenceMatcher<T> matcher(needle);
  for (std::size_t i = from; i < text.size(); ++i) {
    if (matcher.feed(text[i])) return i + 1 - needle.size();
  }
  return none;
}

// One needle searched for in text, perhaps many times, prepared once: a short needle costs
// string_view::find little, and it is faster; a long one is searched by its matcher.
class TextSearch {
 public:
  explicit TextSearch(std::string_view needle) : needle_(needle) {
    if (needle.size() > short_needle) {
      matcher_ = std::make_unique<SequenceMatcher<char>>(std::span<const char>(needle));
    }
  }

  // Where the needle first stands in text at or after from, or npos.
  std::size_t find(std::string_view text, std::size_t from) {
    if (!matcher_ || from > text.size()) return text.find(needle_, from);
    matcher_->restart();
    for (std::size_t i = from; i < text.size(); ++i) {
      if (matcher_->feed(text[i])) return i + 1 - needle_.size();
    }
    return std::string_view::npos;
  }

  static constexpr std::size_t short_needle = 16;

 private:
  std::string_view needle_;
  std::unique_ptr<SequenceMatcher<char>> matcher_;  // for a long needle only
};

inline std::size_t find_text(std::string_view text, std::string_view needle, std::size_t from) {
  return TextSearch(needle).find(text, from);
}

// Where needle last stands wholly within text, or npos: the text fed to the reversed
// needle's matcher backwards from its end, so that it is scanned no further than the match.
inline std::size_t rfind_text(std::string_view text, std::string_view needle) {
  if (needle.size() <= TextSearch::short_needle) return text.rfind(needle);
  const std::string reversed(needle.rbegin(), needle.rend());
  SequenceMatcher<char> matcher{std::span<const char>(reversed)};
  for (std::size_t i = text.size(); i-- > 0;) {
    if (matcher.feed(text[i])) return i;
  }
  return std::string_view::npos;
}

}  // namespace ombrix
