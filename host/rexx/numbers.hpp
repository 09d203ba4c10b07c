// REXX decimal arithmetic as the standard's ArithOp defines it, at any NUMERIC DIGITS up to
// max_digits, in either NUMERIC FORM, with NUMERIC FUZZ in comparisons. Numbers are kept
// parsed between operations: the interpreter parses a value once and formats a result once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace ombrix::rexx {

inline constexpr int default_digits = 9;
// The largest NUMERIC DIGITS; a larger one is Error 33.2. A multiple of three, as limits on
// digits are.
inline constexpr int max_digits = 99999;
// The largest magnitude of an exponent, written in scientific form: nine digits.
inline constexpr long long max_exponent = 999'999'999;

enum class NumericForm : std::uint8_t { scientific, engineering };

}  // namespace ombrix::rexx

namespace ombrix {
struct Limits;
}

namespace ombrix::rexx {
using ombrix::Limits;

// The coefficient of a small number: 128 bits hold any 38 digits. __int128 is an extension
// of g++ and clang, which -Wpedantic names unless it is marked as one. Targets without it
// (32-bit x86) keep the two halves, which numbers.cpp computes with in 64-bit arithmetic.
#ifdef __SIZEOF_INT128__
__extension__ typedef unsigned __int128 Coefficient128;
#else
struct Coefficient128 {
  std::uint64_t low = 0;
  std::uint64_t high = 0;
};
#endif

struct NumericSettings {
  int digits = default_digits;
  int fuzz = 0;
  NumericForm form = NumericForm::scientific;
};

// A number as the arithmetic holds it: a sign, a coefficient of decimal digits (no leading
// zeros; zero is the single digit 0) and an exponent, its value the coefficient times ten to
// the exponent. Trailing zeros of the coefficient are kept, as they decide how a result is
// written ("1.20" * 3 is "3.60"). Copying one is cheap; a coefficient of up to 38 digits
// takes no heap memory.
class Number {
 public:
  Number() = default;  // zero
  static Number from_integer(long long value);

  bool negative() const { return negative_; }
  bool is_zero() const;
  long long exponent() const { return exponent_; }
  std::size_t digit_count() const { return count_; }
  // The coefficient's digit at index (0 the most significant), 0 to 9.
  int digit(std::size_t index) const;

  // The representation is the implementation's own.
 private:
  friend class NumberAccess;
  bool negative_ = false;
  long long exponent_ = 0;
  std::uint32_t count_ = 1;  // digits of the coefficient
  // Up to 38 digits: the coefficient in binary.
  Coefficient128 small_{};
  // Beyond, its digits as characters '0' to '9', shared by the copies (digits never change
  // once made); null while the coefficient is small, so that making, moving and dropping a
  // small number touch no string.
  std::shared_ptr<const std::string> large_;
};

enum class NumberSyntax {
  number,                 // the text is a number
  not_a_number,           // DATATYPE(text) is CHAR
  exponent_out_of_range,  // written as a number, but its exponent is beyond max_exponent
};

// Reads text as a number: blanks around it, a sign (blanks may follow it), digits with at
// most one point and at least one digit, then an optional exponent E, sign and digits, as
// DATATYPE(text, 'N') takes it. The value is exact, rounded to nothing; number is set only
// for NumberSyntax::number.
NumberSyntax parse_number(std::string_view text, Number &number);
// The same with the exponent's range as the form has it: in engineering notation an exponent
// is shown as a multiple of three, so 1E+1000000001 (shown 10E+999999999) is in range.
NumberSyntax parse_number(std::string_view text, Number &number, NumericForm form);

// Whether text is a plain whole number of at most 18 digits (blanks around it, a sign with
// blanks after it, digits, no point and no exponent), with its value: the operands the
// interpreter computes with in machine integers.
bool plain_integer(std::string_view text, long long &value);
// The same for the most common text, a few digits alone, read in line; others by
// plain_integer.
inline bool read_integer(std::string_view text, long long &value) {
  if (!text.empty() && text.size() <= 9) {
    long long made = 0;
    for (const char c : text) {
      if (c < '0' || c > '9') return plain_integer(text, value);
      made = made * 10 + (c - '0');
    }
    value = made;
    return true;
  }
  return plain_integer(text, value);
}

// The same for a number already read: its value where its exponent is 0 and it has at most
// 18 digits, as plain_integer's texts read (and "5." or "5E0", the same number) and as the
// interpreter's results in machine integers are; ArithOp on it gives what arithmetic on that
// value gives. An interpreter that keeps a value's number with its text can take the path
// through machine integers from it without reading the text again.
std::optional<long long> plain_value(const Number &number);

enum class Operation { add, subtract, multiply, divide, integer_divide, remainder, power };

// What an operation needs besides its operands.
struct ArithmeticContext {
  NumericSettings settings;
  // Called for an operand with more significant digits than DIGITS, before it is rounded,
  // for the LOSTDIGITS condition; it may throw. Null: nothing happens.
  void (*lost_digits)(void *data, const Number &operand) = nullptr;
  void *data = nullptr;
  // Units of work done are added here, about one per digit handled, so that a program's
  // work limit bounds long computations. Null: not counted.
  std::uint64_t *work = nullptr;
  // When set with work, an operation stops with Error 5.1 as soon as *work passes
  // limits->work, rather than after it: a power at DIGITS 99999 may take hours.
  const Limits *limits = nullptr;
};

// left op right as ArithOp computes it: the operands prepared (cut to DIGITS + 1 digits,
// LOSTDIGITS), the result rounded to DIGITS, insignificant trailing zeros removed from the
// results of / and **. Throws RexxError 42.1 and 42.2 for an exponent past max_exponent,
// 42.3 for a zero divisor, 26.8 for a power that is not whole (at DIGITS), 26.11 and 26.12
// where % or // would need exponential notation.
Number compute(Operation op, const Number &left, const Number &right,
               const ArithmeticContext &context);

// The sign (-1, 0 or 1) of left - right, computed at DIGITS - FUZZ, as a numeric comparison
// decides it.
int compare(const Number &left, const Number &right, const ArithmeticContext &context);

// compute and compare without their path through machine integers for small coefficients:
// the results must be the same, which the tests check.
Number compute_general(Operation op, const Number &left, const Number &right,
                       const ArithmeticContext &context);
int compare_general(const Number &left, const Number &right, const ArithmeticContext &context);

// The number written as a result of an operation under the settings: plain or exponential
// notation (scientific or engineering), as the standard's PostOp lays it out. format_to
// appends to out.
std::string format(const Number &number, const NumericSettings &settings);
void format_to(std::string &out, const Number &number, const NumericSettings &settings);

// Whether DATATYPE(number, 'W') is 1 at the given digits: no non-zero digit after the point,
// and rounded to those digits it needs no exponential notation.
bool is_whole(const Number &number, int digits);

// The value of number as a whole number, where is_whole holds at the given digits (at most
// 18, so that it fits); none otherwise.
std::optional<long long> whole_value(const Number &number, int digits = default_digits);

// The text of number + 0 under the settings, as CheckArgs normalises a NUM argument and DO
// its values.
std::string normalised(const Number &number, const ArithmeticContext &context);

}  // namespace ombrix::rexx
