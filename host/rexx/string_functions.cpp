// The string built-in functions of standard REXX: substrings, searches, words, and the
// functions that build a new string from pieces. Each handler checks its own arguments and
// stops with Error 40 and the standard's detail when one is wrong.
#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <vector>

#include "error.hpp"
#include "functions.hpp"
#include "numbers.hpp"
#include "text.hpp"

namespace ombrix::rexx {

namespace {

// Word functions split on the space character alone, as the standard defines a blank; a tab
// or another control character is part of a word, so a program gets the same words from
// every conforming interpreter.
constexpr char blank = ' ';

// The interpreter's string limit, which it checks on every result. A handler refuses a longer
// result before allocating it, so that COPIES('x', 999999999) stops with Error 5 at once
// instead of first asking for a gigabyte that the interpreter would then refuse.
constexpr std::size_t longest_result = std::size_t{16} * 1024 * 1024;

// Every result length below is a sum or product of string sizes and whole arguments of at
// most nine digits; for strings under a gigabyte it cannot wrap in 64 bits.
static_assert(std::numeric_limits<std::uint64_t>::max() / largest_whole > std::uint64_t{1} << 30);

// Upper case is a to z alone, whatever the locale.
char upper_case(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string quoted(std::string_view text) {
  std::string result = "\"";
  result += text;
  result += '"';
  return result;
}

// The length of a result about to be built, refused if it is over the limit.
std::size_t result_length(std::uint64_t length, int line) {
  if (length > longest_result) {
    throw RexxError(5, line,
                    "A string of " + std::to_string(length) +
                        " characters is longer than the limit of " +
                        std::to_string(longest_result));
  }
  return static_cast<std::size_t>(length);
}

// One call's arguments, numbered from 1 as the messages number them, with the function's
// name for those messages.
class Arguments {
 public:
  Arguments(std::string_view function, FunctionArguments arguments, int line)
      : function_(function), arguments_(arguments), line_(line) {}

  bool given(std::size_t number) const {
    return number <= arguments_.size() && arguments_[number - 1].has_value();
  }

  // An argument the interpreter has checked is present.
  const std::string &string(std::size_t number) const { return *arguments_[number - 1]; }

  std::string_view string_or(std::size_t number, std::string_view absent) const {
    return given(number) ? std::string_view(string(number)) : absent;
  }

  std::size_t positive(std::size_t number) const {
    const long long value = whole(number);
    if (value <= 0) fail(number, "must be positive");
    return static_cast<std::size_t>(value);
  }

  std::size_t positive_or(std::size_t number, std::size_t absent) const {
    return given(number) ? positive(number) : absent;
  }

  std::size_t zero_or_positive(std::size_t number) const {
    const long long value = whole(number);
    if (value < 0) fail(number, "must be zero or positive");
    return static_cast<std::size_t>(value);
  }

  std::size_t zero_or_positive_or(std::size_t number, std::size_t absent) const {
    return given(number) ? zero_or_positive(number) : absent;
  }

  char pad_or(std::size_t number, char absent) const {
    if (!given(number)) return absent;
    if (string(number).size() != 1) fail(number, "must be a single character");
    return string(number).front();
  }

  // An option is its first character in either case; options lists the accepted ones in
  // upper case.
  char option_or(std::size_t number, std::string_view options, char absent) const {
    if (!given(number)) return absent;
    const std::string &text = string(number);
    if (text.empty() || options.find(upper_case(text.front())) == std::string_view::npos) {
      throw RexxError(40, line_,
                      std::string(function_) + " argument " + std::to_string(number) +
                          ", option must start with one of " + quoted(options) + "; found " +
                          quoted(text));
    }
    return upper_case(text.front());
  }

 private:
  long long whole(std::size_t number) const {
    const auto value = whole_number(string(number));
    if (!value) fail(number, "must be a whole number");
    return *value;
  }

  [[noreturn]] void fail(std::size_t number, const char *must) const {
    throw RexxError(40, line_,
                    std::string(function_) + " argument " + std::to_string(number) + " " + must +
                        "; found " + quoted(string(number)));
  }

  std::string_view function_;
  FunctionArguments arguments_;
  int line_;
};

// Characters first..first+length-1 of text (counting from 1), padded past its end.
std::string substring(std::string_view text, std::size_t first, std::size_t length, char pad,
                      int line) {
  std::string result(result_length(length, line), pad);
  if (first <= text.size()) {
    const std::string_view part = text.substr(first - 1, length);
    std::copy(part.begin(), part.end(), result.begin());
  }
  return result;
}

struct Word {
  std::size_t start;  // from 0
  std::size_t length;
};

std::vector<Word> words_of(std::string_view text) {
  std::vector<Word> words;
  std::size_t at = text.find_first_not_of(blank);
  while (at != std::string_view::npos) {
    const std::size_t end = std::min(text.find(blank, at), text.size());
    words.push_back({at, end - at});
    at = text.find_first_not_of(blank, end);
  }
  return words;
}

std::string_view word_text(std::string_view text, const Word &word) {
  return text.substr(word.start, word.length);
}

std::string substr_function(FunctionArguments arguments, int line) {
  const Arguments a("SUBSTR", arguments, line);
  const std::string &text = a.string(1);
  const std::size_t first = a.positive(2);
  const std::size_t rest = first <= text.size() ? text.size() - first + 1 : 0;
  return substring(text, first, a.zero_or_positive_or(3, rest), a.pad_or(4, blank), line);
}

std::string left_function(FunctionArguments arguments, int line) {
  const Arguments a("LEFT", arguments, line);
  return substring(a.string(1), 1, a.zero_or_positive(2), a.pad_or(3, blank), line);
}

std::string right_function(FunctionArguments arguments, int line) {
  const Arguments a("RIGHT", arguments, line);
  const std::string &text = a.string(1);
  const std::size_t length = a.zero_or_positive(2);
  const char pad = a.pad_or(3, blank);
  if (length <= text.size()) return text.substr(text.size() - length);
  std::string result(result_length(length, line) - text.size(), pad);
  return result + text;
}

// Cut or padded at both ends; when the difference is odd, the right end gets the extra one.
std::string centered(std::string_view function, FunctionArguments arguments, int line) {
  const Arguments a(function, arguments, line);
  const std::string &text = a.string(1);
  const std::size_t length = a.zero_or_positive(2);
  const char pad = a.pad_or(3, blank);
  if (length <= text.size()) return text.substr((text.size() - length) / 2, length);
  const std::size_t added = result_length(length, line) - text.size();
  std::string result(added / 2, pad);
  result += text;
  result.append(added - added / 2, pad);
  return result;
}

std::string center_function(FunctionArguments arguments, int line) {
  return centered("CENTER", arguments, line);
}

std::string centre_function(FunctionArguments arguments, int line) {
  return centered("CENTRE", arguments, line);
}

std::string pos_function(FunctionArguments arguments, int line) {
  const Arguments a("POS", arguments, line);
  const std::string &needle = a.string(1);
  const std::string &haystack = a.string(2);
  const std::size_t start = a.positive_or(3, 1);
  if (needle.empty() || start > haystack.size()) return "0";
  const std::size_t at = find_text(haystack, needle, start - 1);
  return at == std::string::npos ? "0" : std::to_string(at + 1);
}

// The scan runs backwards from start: a match must lie wholly within the first start
// characters. A start past the end is the end.
std::string lastpos_function(FunctionArguments arguments, int line) {
  const Arguments a("LASTPOS", arguments, line);
  const std::string &needle = a.string(1);
  const std::string &haystack = a.string(2);
  const std::size_t start = std::min(a.positive_or(3, haystack.size()), haystack.size());
  if (needle.empty() || needle.size() > start) return "0";
  const std::size_t at = rfind_text(std::string_view(haystack).substr(0, start), needle);
  return at == std::string::npos ? "0" : std::to_string(at + 1);
}

std::string strip_function(FunctionArguments arguments, int line) {
  const Arguments a("STRIP", arguments, line);
  std::string_view text = a.string(1);
  const char option = a.option_or(2, "BLT", 'B');
  const char stripped = a.pad_or(3, blank);
  if (option != 'T') {
    while (!text.empty() && text.front() == stripped) text.remove_prefix(1);
  }
  if (option != 'L') {
    while (!text.empty() && text.back() == stripped) text.remove_suffix(1);
  }
  return std::string(text);
}

std::string space_function(FunctionArguments arguments, int line) {
  const Arguments a("SPACE", arguments, line);
  const std::string &text = a.string(1);
  const std::size_t between = a.zero_or_positive_or(2, 1);
  const char pad = a.pad_or(3, blank);
  const std::vector<Word> words = words_of(text);
  if (words.empty()) return "";
  std::uint64_t length = std::uint64_t{between} * (words.size() - 1);
  for (const Word &word : words) length += word.length;
  std::string result;
  result.reserve(result_length(length, line));
  for (std::size_t w = 0; w < words.size(); ++w) {
    if (w > 0) result.append(between, pad);
    result += word_text(text, words[w]);
  }
  return result;
}

std::string word_function(FunctionArguments arguments, int line) {
  const Arguments a("WORD", arguments, line);
  const std::string &text = a.string(1);
  const std::size_t n = a.positive(2);
  const std::vector<Word> words = words_of(text);
  return n <= words.size() ? std::string(word_text(text, words[n - 1])) : "";
}

std::string words_function(FunctionArguments arguments, int line) {
  const Arguments a("WORDS", arguments, line);
  return std::to_string(words_of(a.string(1)).size());
}

// The words keep the blanks between them; none before the first or after the last.
std::string subword_function(FunctionArguments arguments, int line) {
  const Arguments a("SUBWORD", arguments, line);
  const std::string &text = a.string(1);
  const std::size_t n = a.positive(2);
  const std::vector<Word> words = words_of(text);
  const std::size_t available = n <= words.size() ? words.size() - n + 1 : 0;
  const std::size_t count = std::min(a.zero_or_positive_or(3, available), available);
  if (count == 0) return "";
  const Word &first = words[n - 1];
  const Word &last = words[n - 1 + count - 1];
  return text.substr(first.start, last.start + last.length - first.start);
}

// The phrase's words must match consecutive words of the string; the blanks between them do
// not matter.
std::string wordpos_function(FunctionArguments arguments, int line) {
  const Arguments a("WORDPOS", arguments, line);
  const std::string &phrase = a.string(1);
  const std::string &text = a.string(2);
  const std::size_t start = a.positive_or(3, 1);
  const auto texts = [](const std::string &of) {
    std::vector<std::string_view> made;
    for (const Word &word : words_of(of)) made.push_back(word_text(of, word));
    return made;
  };
  const std::vector<std::string_view> wanted = texts(phrase);
  const std::vector<std::string_view> words = texts(text);
  if (wanted.empty() || start - 1 >= words.size()) return "0";
  // Searched as POS searches characters, so that a long phrase costs linear time.
  const std::size_t found = find_sequence(std::span<const std::string_view>(words),
                                          std::span<const std::string_view>(wanted), start - 1);
  return found == static_cast<std::size_t>(-1) ? "0" : std::to_string(found + 1);
}

std::string wordindex_function(FunctionArguments arguments, int line) {
  const Arguments a("WORDINDEX", arguments, line);
  const std::size_t n = a.positive(2);
  const std::vector<Word> words = words_of(a.string(1));
  return n <= words.size() ? std::to_string(words[n - 1].start + 1) : "0";
}

std::string wordlength_function(FunctionArguments arguments, int line) {
  const Arguments a("WORDLENGTH", arguments, line);
  const std::size_t n = a.positive(2);
  const std::vector<Word> words = words_of(a.string(1));
  return n <= words.size() ? std::to_string(words[n - 1].length) : "0";
}

std::string copies_function(FunctionArguments arguments, int line) {
  const Arguments a("COPIES", arguments, line);
  const std::string &text = a.string(1);
  const std::size_t count = a.zero_or_positive(2);
  std::string result;
  result.reserve(result_length(std::uint64_t{text.size()} * count, line));
  for (std::size_t i = 0; i < count; ++i) result += text;
  return result;
}

std::string reverse_function(FunctionArguments arguments, int line) {
  const Arguments a("REVERSE", arguments, line);
  return {a.string(1).rbegin(), a.string(1).rend()};
}

// With no tables and no pad the string is upper-cased (a-z only, as the standard's upper
// case is). Otherwise each character found in the input table becomes the character at the
// same place in the output table, or the pad where the output table is shorter; the input
// table defaults to every character '00'x to 'FF'x and the output table to the empty string.
std::string translate_function(FunctionArguments arguments, int line) {
  const Arguments a("TRANSLATE", arguments, line);
  std::string result = a.string(1);
  if (!a.given(2) && !a.given(3) && !a.given(4)) {
    for (char &c : result) c = upper_case(c);
    return result;
  }
  const std::string_view output = a.string_or(2, "");
  const char pad = a.pad_or(4, blank);
  std::array<char, 256> table{};
  for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<char>(i);
  if (a.given(3)) {
    // Backwards, so that the first of a repeated input character wins.
    const std::string &input = a.string(3);
    for (std::size_t i = input.size(); i-- > 0;) {
      table[static_cast<unsigned char>(input[i])] = i < output.size() ? output[i] : pad;
    }
  } else {
    for (std::size_t i = 0; i < table.size(); ++i) {
      table[i] = i < output.size() ? output[i] : pad;
    }
  }
  for (char &c : result) c = table[static_cast<unsigned char>(c)];
  return result;
}

std::string verify_function(FunctionArguments arguments, int line) {
  const Arguments a("VERIFY", arguments, line);
  const std::string &text = a.string(1);
  const std::string &reference = a.string(2);
  const bool match = a.option_or(3, "MN", 'N') == 'M';
  const std::size_t start = a.positive_or(4, 1);
  // A table of the reference's characters, so that a long reference costs once.
  bool in_reference[256] = {};
  for (char c : reference) in_reference[static_cast<unsigned char>(c)] = true;
  for (std::size_t i = start - 1; i < text.size(); ++i) {
    if (in_reference[static_cast<unsigned char>(text[i])] == match) return std::to_string(i + 1);
  }
  return "0";
}

// target's first n-1 characters (padded), then new in length characters (padded or cut),
// then whatever of target lies beyond.
std::string overlay_function(FunctionArguments arguments, int line) {
  const Arguments a("OVERLAY", arguments, line);
  const std::string &replacement = a.string(1);
  const std::string &target = a.string(2);
  const std::size_t n = a.positive_or(3, 1);
  const std::size_t length = a.zero_or_positive_or(4, replacement.size());
  const char pad = a.pad_or(5, blank);
  const std::uint64_t covered = std::uint64_t{n} - 1 + length;
  std::string result;
  result.reserve(result_length(std::max<std::uint64_t>(covered, target.size()), line));
  result += substring(target, 1, n - 1, pad, line);
  result += substring(replacement, 1, length, pad, line);
  if (covered < target.size()) result.append(target, static_cast<std::size_t>(covered));
  return result;
}

// new goes after target's nth character (target padded to n), padded or cut to length.
std::string insert_function(FunctionArguments arguments, int line) {
  const Arguments a("INSERT", arguments, line);
  const std::string &inserted = a.string(1);
  const std::string &target = a.string(2);
  const std::size_t n = a.zero_or_positive_or(3, 0);
  const std::size_t length = a.zero_or_positive_or(4, inserted.size());
  const char pad = a.pad_or(5, blank);
  std::string result;
  result.reserve(result_length(std::uint64_t{std::max(n, target.size())} + length, line));
  result += substring(target, 1, n, pad, line);
  result += substring(inserted, 1, length, pad, line);
  if (n < target.size()) result.append(target, n);
  return result;
}

std::string delstr_function(FunctionArguments arguments, int line) {
  const Arguments a("DELSTR", arguments, line);
  std::string result = a.string(1);
  const std::size_t n = a.positive(2);
  const std::size_t length = a.zero_or_positive_or(3, std::string::npos);
  if (n <= result.size()) result.erase(n - 1, length);
  return result;
}

// Deletes from the nth word up to the next word after the deleted ones, so the blanks after
// the last deleted word go and those before the first stay.
std::string delword_function(FunctionArguments arguments, int line) {
  const Arguments a("DELWORD", arguments, line);
  std::string result = a.string(1);
  const std::size_t n = a.positive(2);
  const std::vector<Word> words = words_of(result);
  const std::size_t available = n <= words.size() ? words.size() - n + 1 : 0;
  const std::size_t count = std::min(a.zero_or_positive_or(3, available), available);
  if (count == 0) return result;
  const std::size_t from = words[n - 1].start;
  const std::size_t to = count == available ? result.size() : words[n - 1 + count].start;
  result.erase(from, to - from);
  return result;
}

std::string compare_function(FunctionArguments arguments, int line) {
  const Arguments a("COMPARE", arguments, line);
  const std::string &first = a.string(1);
  const std::string &second = a.string(2);
  const char pad = a.pad_or(3, blank);
  const std::size_t length = std::max(first.size(), second.size());
  for (std::size_t i = 0; i < length; ++i) {
    const char x = i < first.size() ? first[i] : pad;
    const char y = i < second.size() ? second[i] : pad;
    if (x != y) return std::to_string(i + 1);
  }
  return "0";
}

std::string abbrev_function(FunctionArguments arguments, int line) {
  const Arguments a("ABBREV", arguments, line);
  const std::string &information = a.string(1);
  const std::string &info = a.string(2);
  const std::size_t shortest = a.zero_or_positive_or(3, info.size());
  const bool abbreviates = info.size() >= shortest && information.starts_with(info);
  return abbreviates ? "1" : "0";
}

constexpr FunctionRow string_function_table[] = {
    {"SUBSTR", 2, 4, substr_function},
    {"LEFT", 2, 3, left_function},
    {"RIGHT", 2, 3, right_function},
    {"CENTER", 2, 3, center_function},
    {"CENTRE", 2, 3, centre_function},  // the same function, spelt the other way
    {"POS", 2, 3, pos_function},
    {"LASTPOS", 2, 3, lastpos_function},
    {"STRIP", 1, 3, strip_function},
    {"SPACE", 1, 3, space_function},
    {"WORD", 2, 2, word_function},
    {"WORDS", 1, 1, words_function},
    {"SUBWORD", 2, 3, subword_function},
    {"WORDPOS", 2, 3, wordpos_function},
    {"WORDINDEX", 2, 2, wordindex_function},
    {"WORDLENGTH", 2, 2, wordlength_function},
    {"COPIES", 2, 2, copies_function},
    {"REVERSE", 1, 1, reverse_function},
    {"TRANSLATE", 1, 4, translate_function},
    {"VERIFY", 2, 4, verify_function},
    {"OVERLAY", 2, 5, overlay_function},
    {"INSERT", 2, 5, insert_function},
    {"DELSTR", 2, 3, delstr_function},
    {"DELWORD", 2, 3, delword_function},
    {"COMPARE", 2, 3, compare_function},
    {"ABBREV", 2, 3, abbrev_function},
};

}  // namespace

std::span<const FunctionRow> string_functions() {
  return string_function_table;
}

}  // namespace ombrix::rexx
