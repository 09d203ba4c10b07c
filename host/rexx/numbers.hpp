// REXX numbers as far as the subset goes: whole-number arithmetic of at most nine digits,
// exact division to nine significant digits, and numeric comparison of any REXX number.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ombrix::rexx {

inline constexpr int digits = 9;
inline constexpr long long largest_whole = 999'999'999;

// Whether text is a REXX number: blanks, sign, digits with an optional point and exponent.
bool is_number(std::string_view text);

// The value of a whole number within the subset's nine digits, or none.
std::optional<long long> whole_value(std::string_view text);

// a / b to nine significant digits, rounded as REXX rounds; b is not zero.
std::string divide(long long a, long long b);

// Compares two REXX numbers as NUMERIC DIGITS 9 does: -1, 0 or 1.
int compare_numbers(std::string_view a, std::string_view b);

}  // namespace ombrix::rexx
