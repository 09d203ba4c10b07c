// REXX arithmetic done exactly on decimal digit strings, each operator keeping the digits its
// rule keeps; whole numbers of at most 9 digits take a shorter path through machine integers.
#include "numbers.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <vector>

#include "error.hpp"
#include "text.hpp"

namespace ombrix::rexx {

namespace {

constexpr auto precision = static_cast<std::size_t>(digits);
// The largest exponent a result may have: one of 9 digits.
constexpr long long largest_exponent = 999'999'999;
// Plain notation shows at most twice the digits after the point.
constexpr long long most_places = 2LL * digits;

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

int digit_value(char c) {
  return c - '0';
}

char digit_char(int value) {
  return static_cast<char>('0' + value);
}

std::string quoted(std::string_view text) {
  std::string result = "\"";
  result += text;
  result += '"';
  return result;
}

// A whole number as text; the buffer holds the 20 characters of any long long.
std::string integer_text(long long value) {
  std::array<char, 24> buffer{};
  const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value).ptr;
  return {buffer.data(), end};
}

// The pieces of a number's text, found without copying it.
struct NumberText {
  bool negative = false;
  std::string_view integer_digits;
  std::string_view fraction_digits;
  long long exponent = 0;
};

std::optional<NumberText> scan_number(std::string_view text) {
  text = without_blanks(text);
  NumberText number;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    number.negative = text.front() == '-';
    text.remove_prefix(1);
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  }
  std::size_t i = 0;
  while (i < text.size() && is_digit(text[i])) ++i;
  number.integer_digits = text.substr(0, i);
  if (i < text.size() && text[i] == '.') {
    const std::size_t start = ++i;
    while (i < text.size() && is_digit(text[i])) ++i;
    number.fraction_digits = text.substr(start, i - start);
  }
  if (number.integer_digits.empty() && number.fraction_digits.empty()) return std::nullopt;
  if (i == text.size()) return number;
  if (text[i] != 'e' && text[i] != 'E') return std::nullopt;
  ++i;
  bool negative_exponent = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative_exponent = text[i++] == '-';
  const std::string_view exponent_digits = text.substr(i);
  // An exponent of more than 9 digits is beyond every result, and not taken for a number.
  if (exponent_digits.empty() || exponent_digits.size() > precision) return std::nullopt;
  for (char c : exponent_digits) {
    if (!is_digit(c)) return std::nullopt;
    number.exponent = number.exponent * 10 + digit_value(c);
  }
  if (negative_exponent) number.exponent = -number.exponent;
  return number;
}

// A number as sign, coefficient and power of ten: coefficient * 10**exponent. The coefficient
// keeps its trailing zeros, since they decide how many digits a sum or a product shows.
struct Decimal {
  bool negative = false;
  std::string coefficient = "0";  // digits without leading zeros; "0" for zero
  long long exponent = 0;

  bool is_zero() const { return coefficient == "0"; }
  // The power of ten of the leading digit.
  long long top() const { return exponent + static_cast<long long>(coefficient.size()) - 1; }
};

std::optional<Decimal> parse_decimal(std::string_view text) {
  const auto scanned = scan_number(text);
  if (!scanned) return std::nullopt;
  std::string all(scanned->integer_digits);
  all += scanned->fraction_digits;
  const auto first = all.find_first_not_of('0');
  if (first == std::string::npos) return Decimal{};
  Decimal number;
  number.negative = scanned->negative;
  number.coefficient = all.substr(first);
  number.exponent = scanned->exponent - static_cast<long long>(scanned->fraction_digits.size());
  return number;
}

void increment(std::string &coefficient) {
  for (auto digit = coefficient.rbegin(); digit != coefficient.rend(); ++digit) {
    if (*digit != '9') {
      ++*digit;
      return;
    }
    *digit = '0';
  }
  coefficient.insert(coefficient.begin(), '1');
}

// Drops the digits below 10**lowest, rounding half up on the first of them.
void round_below(Decimal &number, long long lowest) {
  if (number.is_zero() || number.exponent >= lowest) return;
  const auto size = static_cast<long long>(number.coefficient.size());
  const long long dropped = lowest - number.exponent;
  if (dropped > size) {  // the first dropped digit is a leading zero
    number = Decimal{};
    return;
  }
  const auto kept = static_cast<std::size_t>(size - dropped);
  const bool up = number.coefficient[kept] >= '5';
  number.coefficient.resize(kept);
  number.exponent = lowest;
  if (number.coefficient.empty()) number.coefficient.push_back('0');
  if (up) increment(number.coefficient);
  if (number.is_zero()) number = Decimal{};
}

// Rounds to the given number of significant digits, half up.
void round_to(Decimal &number, std::size_t significant) {
  if (number.coefficient.size() <= significant) return;
  round_below(number, number.top() - static_cast<long long>(significant) + 1);
  // A carry out of the leading digit (999999999.5) leaves one digit too many, a zero.
  if (number.coefficient.size() > significant) {
    number.coefficient.pop_back();
    ++number.exponent;
  }
}

// Drops the digits below 10**lowest without rounding; nothing may be left but a zero.
void truncate_below(Decimal &number, long long lowest) {
  if (number.exponent >= lowest) return;
  const auto size = static_cast<long long>(number.coefficient.size());
  const long long dropped = lowest - number.exponent;
  number.coefficient.resize(dropped >= size ? 0 : static_cast<std::size_t>(size - dropped));
  if (number.coefficient.empty()) number.coefficient.push_back('0');
  number.exponent = lowest;
}

void strip_trailing_zeros(Decimal &number) {
  if (number.is_zero()) return;
  while (number.coefficient.back() == '0') {
    number.coefficient.pop_back();
    ++number.exponent;
  }
}

int compare_coefficients(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  const int order = a.compare(b);
  return (order > 0) - (order < 0);
}

std::string without_leading_zeros(std::string coefficient) {
  const auto first = coefficient.find_first_not_of('0');
  if (first == std::string::npos) return "0";
  coefficient.erase(0, first);
  return coefficient;
}

// The digit of a coefficient at a power of ten, zero beyond its ends.
int digit_at(std::string_view coefficient, std::size_t power) {
  return power < coefficient.size() ? digit_value(coefficient[coefficient.size() - 1 - power]) : 0;
}

std::string add_coefficients(std::string_view a, std::string_view b) {
  const std::size_t length = std::max(a.size(), b.size()) + 1;
  std::string sum(length, '0');
  int carry = 0;
  for (std::size_t power = 0; power < length; ++power) {
    const int total = digit_at(a, power) + digit_at(b, power) + carry;
    sum[length - 1 - power] = digit_char(total % 10);
    carry = total / 10;
  }
  return without_leading_zeros(std::move(sum));
}

// a - b, where a >= b.
std::string subtract_coefficients(std::string_view a, std::string_view b) {
  std::string difference(a);
  int borrow = 0;
  for (std::size_t power = 0; power < a.size(); ++power) {
    int digit = digit_at(a, power) - digit_at(b, power) - borrow;
    borrow = digit < 0 ? 1 : 0;
    if (digit < 0) digit += 10;
    difference[a.size() - 1 - power] = digit_char(digit);
  }
  return without_leading_zeros(std::move(difference));
}

std::string multiply_coefficients(std::string_view a, std::string_view b) {
  std::vector<int> cells(a.size() + b.size(), 0);
  for (std::size_t i = 0; i < a.size(); ++i) {
    for (std::size_t j = 0; j < b.size(); ++j) {
      cells[i + j + 1] += digit_value(a[i]) * digit_value(b[j]);
    }
  }
  std::string product(cells.size(), '0');
  int carry = 0;
  for (std::size_t k = cells.size(); k-- > 0;) {
    const int total = cells[k] + carry;
    product[k] = digit_char(total % 10);
    carry = total / 10;
  }
  return without_leading_zeros(std::move(product));
}

std::string shifted(std::string coefficient, long long places) {
  if (coefficient != "0") coefficient.append(static_cast<std::size_t>(places), '0');
  return coefficient;
}

// One step of long division: brings a digit down into the remainder and returns the next
// digit of the quotient.
int division_step(std::string &remainder, char brought_down, std::string_view divisor) {
  if (remainder == "0") {
    remainder = brought_down;
  } else {
    remainder += brought_down;
  }
  int digit = 0;
  while (compare_coefficients(remainder, divisor) >= 0) {
    remainder = subtract_coefficients(remainder, divisor);
    ++digit;
  }
  return digit;
}

// a + b: both operands are first cut to the digits + 1 places from the larger one's leading
// digit, and the sum is rounded to nine places counted from there, or from a carry beyond it.
// A zero operand leaves the other as it is.
Decimal sum(Decimal a, Decimal b) {
  if (a.is_zero()) return b;
  if (b.is_zero()) return a;
  const long long top = std::max(a.top(), b.top());
  truncate_below(a, top - digits);
  truncate_below(b, top - digits);
  const long long exponent = std::min(a.exponent, b.exponent);
  const std::string x = shifted(a.coefficient, a.exponent - exponent);
  const std::string y = shifted(b.coefficient, b.exponent - exponent);
  Decimal result;
  result.exponent = exponent;
  if (a.negative == b.negative) {
    result.coefficient = add_coefficients(x, y);
    result.negative = a.negative;
  } else {
    const int order = compare_coefficients(x, y);
    if (order == 0) return Decimal{};
    result.coefficient = order > 0 ? subtract_coefficients(x, y) : subtract_coefficients(y, x);
    result.negative = order > 0 ? a.negative : b.negative;
  }
  // Rounded to nine significant digits of its own: 1E9 - 999999999 is 1.
  round_to(result, precision);
  return result;
}

Decimal negated(Decimal number) {
  if (!number.is_zero()) number.negative = !number.negative;
  return number;
}

// The exact product, rounded to the given number of digits.
Decimal product(const Decimal &a, const Decimal &b, std::size_t significant) {
  if (a.is_zero() || b.is_zero()) return Decimal{};
  Decimal result;
  result.negative = a.negative != b.negative;
  result.coefficient = multiply_coefficients(a.coefficient, b.coefficient);
  result.exponent = a.exponent + b.exponent;
  round_to(result, significant);
  return result;
}

// a / b rounded half up to the given number of digits; b is not zero. Long division stops
// when nothing remains or at one digit more than needed, the one that decides the rounding.
Decimal quotient(const Decimal &a, const Decimal &b, std::size_t significant) {
  if (a.is_zero()) return Decimal{};
  Decimal result;
  result.coefficient.clear();
  result.negative = a.negative != b.negative;
  long long exponent = a.exponent - b.exponent;
  std::string remainder = "0";
  std::size_t next = 0;
  while (result.coefficient.size() <= significant) {
    char brought_down = '0';
    if (next < a.coefficient.size()) {
      brought_down = a.coefficient[next++];
    } else if (remainder == "0") {
      break;
    } else {
      --exponent;
    }
    const int digit = division_step(remainder, brought_down, b.coefficient);
    if (!result.coefficient.empty() || digit != 0) result.coefficient += digit_char(digit);
  }
  // Digits of the dividend not brought down are powers of ten of the quotient.
  result.exponent = exponent + static_cast<long long>(a.coefficient.size() - next);
  round_to(result, significant);
  return result;
}

// The whole part of a / b and what remains of a, for % and //.
struct WholeDivision {
  Decimal quotient;
  Decimal remainder;
};

// Empty when the whole part needs more than nine digits; b is not zero.
std::optional<WholeDivision> divide_whole(const Decimal &a, const Decimal &b) {
  WholeDivision result;
  result.remainder = a;  // while the whole part is 0, a - 0 * b is a as it stands
  if (a.is_zero() || a.top() < b.top()) return result;
  // |a| >= 10**a.top() and |b| < 10**(b.top() + 1): the whole part has at least
  // a.top() - b.top() digits.
  if (a.top() - b.top() > digits) return std::nullopt;
  const long long exponent = std::min(a.exponent, b.exponent);
  const std::string x = shifted(a.coefficient, a.exponent - exponent);
  const std::string y = shifted(b.coefficient, b.exponent - exponent);
  std::string whole;
  std::string remainder = "0";
  for (char brought_down : x) whole += digit_char(division_step(remainder, brought_down, y));
  whole = without_leading_zeros(std::move(whole));
  if (whole.size() > precision) return std::nullopt;
  if (whole == "0") return result;
  result.quotient.coefficient = whole;
  result.quotient.negative = a.negative != b.negative;
  result.remainder = Decimal{};
  if (remainder != "0") {
    result.remainder.coefficient = remainder;
    result.remainder.exponent = exponent;
    result.remainder.negative = a.negative;
  }
  return result;
}

constexpr std::string_view operator_names[] = {"+", "-", "*", "/", "%", "//", "**"};

std::string_view operator_name(Arithmetic op) {
  return operator_names[static_cast<std::size_t>(op)];
}

[[noreturn]] void exponent_out_of_range(bool overflow, std::string_view left, std::string_view op,
                                        std::string_view right, int line) {
  std::string detail = overflow ? "Arithmetic overflow" : "Arithmetic underflow";
  detail += " detected at: \"";
  detail += left;
  detail += ' ';
  detail += op;
  detail += ' ';
  detail += right;
  detail += "\"; exponent of result requires more than 9 digits";
  throw RexxError(42, line, detail);
}

// The number as REXX shows it: plain unless that needs more than nine places before the
// point or more than eighteen after it, else one digit, the point, the rest and E+n or E-n.
std::string formatted(const Decimal &number) {
  if (number.is_zero()) return "0";
  std::string text = number.negative ? "-" : "";
  const std::string &coefficient = number.coefficient;
  const auto size = static_cast<long long>(coefficient.size());
  const long long before_point = size + number.exponent;
  if (before_point <= digits && number.exponent >= 0) {
    text += coefficient;
    text.append(static_cast<std::size_t>(number.exponent), '0');
    return text;
  }
  if (before_point <= digits && -number.exponent <= most_places) {
    if (before_point > 0) {
      const auto split = static_cast<std::size_t>(before_point);
      text.append(coefficient, 0, split);
      text += '.';
      text.append(coefficient, split);
    } else {
      text += "0.";
      text.append(static_cast<std::size_t>(-before_point), '0');
      text += coefficient;
    }
    return text;
  }
  text += coefficient.front();
  if (coefficient.size() > 1) {
    text += '.';
    text.append(coefficient, 1);
  }
  const long long exponent = number.top();
  text += exponent < 0 ? "E-" : "E+";
  text += integer_text(exponent < 0 ? -exponent : exponent);
  return text;
}

// The text of a result, or Error 42 when its exponent would need more than nine digits.
std::string result_text(const Decimal &number, std::string_view left, std::string_view op,
                        std::string_view right, int line) {
  if (!number.is_zero() && (number.top() > largest_exponent || number.top() < -largest_exponent))
    exponent_out_of_range(number.top() > 0, left, op, right, line);
  return formatted(number);
}

// x ** n for a whole n: squaring and multiplying by the bits of |n| from the left, each step
// rounded to 9 + (digits in |n|) + 1 digits; a negative n then divides 1 by that; the result
// is rounded to nine digits.
Decimal power(const Decimal &base, long long n, std::string_view left, std::string_view right,
              int line) {
  if (n == 0) {
    Decimal one;
    one.coefficient = "1";
    return one;
  }
  const unsigned long long bits = static_cast<unsigned long long>(n < 0 ? -n : n);
  const std::size_t work = precision + integer_text(n < 0 ? -n : n).size() + 1;
  // Past this the result's exponent is out of range whatever the steps still to come do:
  // each step moves it further the same way, and it stays far from overflowing a long long.
  constexpr long long hopeless = 4 * largest_exponent;
  Decimal result = base;
  int bit = 63;
  while ((bits >> bit) == 0) --bit;
  for (--bit; bit >= 0 && !result.is_zero(); --bit) {
    result = product(result, result, work);
    if (((bits >> bit) & 1U) != 0) result = product(result, base, work);
    if (result.top() > hopeless || result.top() < -hopeless) {
      exponent_out_of_range((result.top() > 0) == (n > 0), left, "**", right, line);
    }
  }
  if (n < 0) {
    if (result.is_zero())
      throw RexxError(42, line, "Arithmetic overflow; divisor must not be zero");
    Decimal one;
    one.coefficient = "1";
    result = quotient(one, result, work);
  }
  round_to(result, precision);
  if (n < 0) strip_trailing_zeros(result);
  return result;
}

// The fast path's result for whole operands, when it is a whole number of at most 9 digits.
std::optional<long long> whole_result(Arithmetic op, long long x, long long y) {
  long long result = 0;
  switch (op) {
    case Arithmetic::add:
      result = x + y;
      break;
    case Arithmetic::subtract:
      result = x - y;
      break;
    case Arithmetic::multiply:
      result = x * y;  // below 10**18
      break;
    case Arithmetic::divide:
      if (y == 0 || x % y != 0) return std::nullopt;
      result = x / y;
      break;
    case Arithmetic::integer_divide:
      if (y == 0) return std::nullopt;
      result = x / y;
      break;
    case Arithmetic::remainder:  // takes the dividend's sign, as C++'s does
      if (y == 0) return std::nullopt;
      result = x % y;
      break;
    case Arithmetic::power:
      if (y < 0) return std::nullopt;
      if (x == 0 || x == 1 || y == 0) return y == 0 ? 1 : x;
      if (x == -1) return y % 2 == 0 ? 1 : -1;
      result = 1;
      for (long long i = 0; i < y; ++i) {  // |x| >= 2: at most 30 rounds before it is too big
        result *= x;
        if (result > largest_whole || result < -largest_whole) return std::nullopt;
      }
      break;
  }
  if (result > largest_whole || result < -largest_whole) return std::nullopt;
  return result;
}

[[noreturn]] void non_numeric(std::string_view value, const char *side, std::string_view op,
                              int line) {
  std::string detail = "Non-numeric value (";
  detail += quoted(value);
  detail += ") to ";
  detail += side;
  detail += " of arithmetic operation ";
  detail += quoted(op);
  throw RexxError(41, line, detail);
}

[[noreturn]] void integer_result_too_long(Arithmetic op, std::string_view left,
                                          std::string_view right, int line) {
  std::string detail = "Result of ";
  if (op == Arithmetic::remainder) detail += "% operation used for ";
  detail += left;
  detail += ' ';
  detail += operator_name(op);
  detail += ' ';
  detail += right;
  detail += " operation would need exponential notation at current NUMERIC DIGITS 9";
  throw RexxError(26, line, detail);
}

std::string general_arithmetic(Arithmetic op, std::string_view left, std::string_view right,
                               int line) {
  const std::string_view name = operator_name(op);
  auto a = parse_decimal(left);
  if (!a) non_numeric(left, "left", name, line);
  auto b = parse_decimal(right);
  if (!b) non_numeric(right, "right", name, line);
  // Operands of more than nine digits are rounded to nine before they are used.
  round_to(*a, precision);
  round_to(*b, precision);
  const bool divides =
      op == Arithmetic::divide || op == Arithmetic::integer_divide || op == Arithmetic::remainder;
  if (divides && b->is_zero())
    throw RexxError(42, line, "Arithmetic overflow; divisor must not be zero");
  Decimal result;
  switch (op) {
    case Arithmetic::add:
      result = sum(*a, *b);
      break;
    case Arithmetic::subtract:
      result = sum(*a, negated(*b));
      break;
    case Arithmetic::multiply:
      result = product(*a, *b, precision);
      break;
    case Arithmetic::divide:
      result = quotient(*a, *b, precision);
      strip_trailing_zeros(result);
      break;
    case Arithmetic::integer_divide:
    case Arithmetic::remainder: {
      auto division = divide_whole(*a, *b);
      if (!division) integer_result_too_long(op, left, right, line);
      result = op == Arithmetic::integer_divide ? division->quotient : division->remainder;
      break;
    }
    case Arithmetic::power: {
      const auto n = whole_number(right);
      if (!n) {
        throw RexxError(26, line,
                        "Operand to right of the power operator (\"**\") must be a whole "
                        "number; found " +
                            quoted(right));
      }
      result = power(*a, *n, left, right, line);
      break;
    }
  }
  return result_text(result, left, name, right, line);
}

}  // namespace

bool is_number(std::string_view text) {
  return scan_number(text).has_value();
}

std::optional<long long> whole_value(std::string_view text) {
  // The common case, plain digits with an optional minus sign, read directly: loops and
  // compound tails ask this of every value.
  if (!text.empty() && text.size() <= 10 && text.front() != '+') {
    int value = 0;  // nine digits fit
    const char *end = text.data() + text.size();
    const auto [stop, failure] = std::from_chars(text.data(), end, value);
    if (failure == std::errc() && stop == end && value >= -largest_whole &&
        value <= largest_whole) {
      return value;
    }
  }
  text = without_blanks(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  long long value = 0;
  for (char c : text) {
    if (!is_digit(c)) return std::nullopt;
    value = value * 10 + digit_value(c);
    if (value > largest_whole) return std::nullopt;
  }
  return negative ? -value : value;
}

std::optional<long long> whole_number(std::string_view text) {
  if (auto whole = whole_value(text)) return whole;
  auto number = parse_decimal(text);
  if (!number) return std::nullopt;
  round_to(*number, precision);
  if (number->is_zero()) return 0;
  strip_trailing_zeros(*number);
  if (number->exponent < 0 || number->top() >= digits) return std::nullopt;
  long long value = 0;
  std::from_chars(number->coefficient.data(),
                  number->coefficient.data() + number->coefficient.size(), value);
  for (long long i = 0; i < number->exponent; ++i) value *= 10;
  return number->negative ? -value : value;
}

std::string arithmetic(Arithmetic op, std::string_view left, std::string_view right, int line) {
  if (const auto x = whole_value(left)) {
    if (const auto y = whole_value(right)) {
      if (const auto result = whole_result(op, *x, *y)) return integer_text(*result);
    }
  }
  return general_arithmetic(op, left, right, line);
}

std::string prefix_arithmetic(bool minus, std::string_view operand, int line) {
  if (const auto whole = whole_value(operand)) return integer_text(minus ? -*whole : *whole);
  auto number = parse_decimal(operand);
  if (!number) {
    throw RexxError(41, line,
                    "Non-numeric value (" + quoted(operand) + ") used with prefix operator " +
                        (minus ? "\"-\"" : "\"+\""));
  }
  // 0 - x and 0 + x: the zero leaves the operand as it is, rounded.
  round_to(*number, precision);
  if (minus) *number = negated(*number);
  return result_text(*number, "0", minus ? "-" : "+", operand, line);
}

int compare_numbers(std::string_view a, std::string_view b) {
  if (const auto x = whole_value(a)) {
    if (const auto y = whole_value(b)) return (*x > *y) - (*x < *y);
  }
  auto x = parse_decimal(a).value_or(Decimal{});
  auto y = parse_decimal(b).value_or(Decimal{});
  round_to(x, precision);
  round_to(y, precision);
  const Decimal difference = sum(x, negated(y));
  if (difference.is_zero()) return 0;
  return difference.negative ? -1 : 1;
}

}  // namespace ombrix::rexx
