// Decimal arithmetic small enough for the subset, done exactly on digit strings.
#include "numbers.hpp"

#include <cctype>
#include <cstdlib>

namespace ombrix::rexx {

namespace {

bool is_digit(char c) {
  return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// A number as sign, significant digits without leading zeros, and a power of ten.
struct Decimal {
  bool negative = false;
  std::string digits;  // empty for zero
  long long exponent = 0;
};

std::optional<Decimal> parse_decimal(std::string_view text) {
  text = trimmed(text);
  Decimal number;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    number.negative = text.front() == '-';
    text.remove_prefix(1);
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  }
  std::string mantissa;
  long long fraction_digits = 0;
  bool point = false;
  bool any_digit = false;
  std::size_t i = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (is_digit(c)) {
      mantissa += c;
      any_digit = true;
      if (point) ++fraction_digits;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (!any_digit) return std::nullopt;
  long long exponent = 0;
  if (i < text.size()) {
    if (text[i] != 'e' && text[i] != 'E') return std::nullopt;
    ++i;
    bool negative_exponent = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative_exponent = text[i++] == '-';
    if (i == text.size() || text.size() - i > 9) return std::nullopt;
    for (; i < text.size(); ++i) {
      if (!is_digit(text[i])) return std::nullopt;
      exponent = exponent * 10 + (text[i] - '0');
    }
    if (negative_exponent) exponent = -exponent;
  }
  const auto first = mantissa.find_first_not_of('0');
  if (first == std::string::npos) return Decimal{};
  number.digits = mantissa.substr(first);
  number.exponent = exponent - fraction_digits;
  while (number.digits.size() > 1 && number.digits.back() == '0') {
    number.digits.pop_back();
    ++number.exponent;
  }
  return number;
}

// Rounds to nine significant digits, half up, as arithmetic at NUMERIC DIGITS 9 does.
Decimal rounded(Decimal number) {
  if (number.digits.size() <= static_cast<std::size_t>(digits)) return number;
  const bool up = number.digits[digits] >= '5';
  number.exponent += static_cast<long long>(number.digits.size()) - digits;
  number.digits.resize(digits);
  if (up) {
    int i = digits - 1;
    while (i >= 0 && number.digits[static_cast<std::size_t>(i)] == '9') {
      number.digits[static_cast<std::size_t>(i--)] = '0';
    }
    if (i < 0) {
      number.digits.insert(number.digits.begin(), '1');
    } else {
      ++number.digits[static_cast<std::size_t>(i)];
    }
  }
  while (number.digits.size() > 1 && number.digits.back() == '0') {
    number.digits.pop_back();
    ++number.exponent;
  }
  return number;
}

int compare_magnitudes(const Decimal &a, const Decimal &b) {
  if (a.digits.empty() || b.digits.empty()) {
    return a.digits.empty() == b.digits.empty() ? 0 : (a.digits.empty() ? -1 : 1);
  }
  const long long a_top = static_cast<long long>(a.digits.size()) + a.exponent;
  const long long b_top = static_cast<long long>(b.digits.size()) + b.exponent;
  if (a_top != b_top) return a_top < b_top ? -1 : 1;
  const std::size_t length = std::max(a.digits.size(), b.digits.size());
  for (std::size_t i = 0; i < length; ++i) {
    const char x = i < a.digits.size() ? a.digits[i] : '0';
    const char y = i < b.digits.size() ? b.digits[i] : '0';
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

}  // namespace

bool is_number(std::string_view text) {
  return parse_decimal(text).has_value();
}

std::optional<long long> whole_value(std::string_view text) {
  text = trimmed(text);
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
    value = value * 10 + (c - '0');
    if (value > largest_whole) return std::nullopt;
  }
  return negative ? -value : value;
}

std::string divide(long long a, long long b) {
  const bool negative = (a < 0) != (b < 0);
  unsigned long long remainder = static_cast<unsigned long long>(a < 0 ? -a : a);
  const unsigned long long divisor = static_cast<unsigned long long>(b < 0 ? -b : b);
  const unsigned long long whole = remainder / divisor;
  remainder %= divisor;
  std::string integer_part = std::to_string(whole);
  // Ten significant digits, the tenth only to round the ninth.
  std::string fraction;
  int significant = whole == 0 ? 0 : static_cast<int>(integer_part.size());
  while (remainder != 0 && significant < digits + 1) {
    remainder *= 10;
    const char digit = static_cast<char>('0' + remainder / divisor);
    remainder %= divisor;
    fraction += digit;
    if (significant > 0 || digit != '0') ++significant;
  }
  Decimal number;
  number.negative = negative;
  const std::string all = integer_part + fraction;
  const auto first = all.find_first_not_of('0');
  if (first == std::string::npos) return "0";
  number.digits = all.substr(first);
  number.exponent = -static_cast<long long>(fraction.size());
  while (number.digits.size() > 1 && number.digits.back() == '0') {
    number.digits.pop_back();
    ++number.exponent;
  }
  number = rounded(number);
  // Plain notation: the quotient of two nine-digit numbers needs no exponent.
  std::string text = negative ? "-" : "";
  if (number.exponent >= 0) {
    text += number.digits;
    text.append(static_cast<std::size_t>(number.exponent), '0');
    return text;
  }
  const auto places = static_cast<std::size_t>(-number.exponent);
  const std::size_t integer_digits =
      number.digits.size() > places ? number.digits.size() - places : 0;
  text.append(number.digits, 0, integer_digits);
  if (integer_digits == 0) text += '0';
  text += '.';
  text.append(places - (number.digits.size() - integer_digits), '0');
  text.append(number.digits, integer_digits, std::string::npos);
  return text;
}

int compare_numbers(std::string_view a, std::string_view b) {
  const Decimal x = rounded(*parse_decimal(a));
  const Decimal y = rounded(*parse_decimal(b));
  const bool x_negative = x.negative && !x.digits.empty();
  const bool y_negative = y.negative && !y.digits.empty();
  if (x_negative != y_negative) return x_negative ? -1 : 1;
  const int magnitude = compare_magnitudes(x, y);
  return x_negative ? -magnitude : magnitude;
}

}  // namespace ombrix::rexx
