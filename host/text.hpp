// Small text helpers that libombrix and the interpreter share.
#pragma once

#include <cctype>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ombrix {

// REXX names are matched in upper case, byte by byte in the C locale.
inline std::string upper_cased(std::string_view text) {
  std::string upper(text);
  for (char &c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

// Without its leading and trailing blanks, as REXX compares and converts strings.
inline std::string_view without_blanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// Where needle first stands in text at or after from, or npos, by Knuth, Morris and Pratt's
// search: linear in both lengths whatever they hold. string_view::find tries the needle at
// every place, and the standard library's Boyer-Moore searcher takes quadratic time to
// prepare some needles ("aaa...ab"), so that a long needle in a long text would take hours.
template <typename T>
std::size_t find_sequence(std::span<const T> text, std::span<const T> needle, std::size_t from) {
  constexpr std::size_t none = static_cast<std::size_t>(-1);
  if (needle.empty()) return from <= text.size() ? from : none;
  // border[i]: the length of the longest proper prefix of needle[0..i] that ends it too.
  std::vector<std::size_t> border(needle.size(), 0);
  for (std::size_t i = 1, k = 0; i < needle.size(); ++i) {
    while (k > 0 && !(needle[i] == needle[k])) k = border[k - 1];
    if (needle[i] == needle[k]) ++k;
    border[i] = k;
  }
  for (std::size_t i = from, k = 0; i < text.size(); ++i) {
    while (k > 0 && !(text[i] == needle[k])) k = border[k - 1];
    if (text[i] == needle[k]) ++k;
    if (k == needle.size()) return i + 1 - k;
  }
  return none;
}

inline std::size_t find_text(std::string_view text, std::string_view needle, std::size_t from) {
  // A short needle costs string_view::find little, and it is faster.
  constexpr std::size_t short_needle = 16;
  if (needle.size() <= short_needle || from > text.size()) return text.find(needle, from);
  return find_sequence(std::span<const char>(text), std::span<const char>(needle), from);
}

// Where needle last stands wholly within text, or npos: the same search over both reversed.
inline std::size_t rfind_text(std::string_view text, std::string_view needle) {
  constexpr std::size_t short_needle = 16;
  if (needle.size() <= short_needle) return text.rfind(needle);
  const std::string reversed_text(text.rbegin(), text.rend());
  const std::string reversed_needle(needle.rbegin(), needle.rend());
  const std::size_t found = find_text(reversed_text, reversed_needle, 0);
  return found == std::string_view::npos ? found : text.size() - found - needle.size();
}

}  // namespace ombrix
