// Small text helpers that libombrix and the interpreter share.
#pragma once

#include <cctype>
#include <string>
#include <string_view>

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

}  // namespace ombrix
