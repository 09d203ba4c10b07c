// REXX numbers and arithmetic at NUMERIC DIGITS 9, FORM SCIENTIFIC and FUZZ 0: the operators,
// numeric comparison, and the whole numbers that instructions and built-in functions need.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ombrix::rexx {

inline constexpr int digits = 9;
inline constexpr long long largest_whole = 999'999'999;

enum class Arithmetic { add, subtract, multiply, divide, integer_divide, remainder, power };

// Whether text is a REXX number: blanks, sign, digits with an optional point and exponent.
bool is_number(std::string_view text);

// The value of text written as a whole number of at most 9 digits (blanks and a sign allowed,
// no point or exponent), or none. Cheap: the arithmetic's fast path is built on it.
std::optional<long long> whole_value(std::string_view text);

// The value of any REXX number that is a whole number at NUMERIC DIGITS 9 once rounded to 9
// digits ("1E3" is 1000, "5.0" is 5), or none ("1.5", "1E9", not a number).
std::optional<long long> whole_number(std::string_view text);

// left op right as REXX computes it, formatted as REXX shows it. Throws RexxError 41 for an
// operand that is not a number, 42 for a zero divisor or an exponent out of range, 26 for a
// power that is not whole or an integer quotient that needs more than 9 digits.
std::string arithmetic(Arithmetic op, std::string_view left, std::string_view right, int line);

// Prefix - or + : 0 - operand or 0 + operand.
std::string prefix_arithmetic(bool minus, std::string_view operand, int line);

// Compares two REXX numbers (is_number holds for both) as NUMERIC DIGITS 9 does, by the sign
// of a - b: -1, 0 or 1.
int compare_numbers(std::string_view a, std::string_view b);

}  // namespace ombrix::rexx
