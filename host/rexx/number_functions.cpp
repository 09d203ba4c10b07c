// The numeric built-in functions: ABS SIGN MAX MIN, the conversions between numbers and
// character or hexadecimal strings (C2D D2C D2X X2D), and DATATYPE. For example DATATYPE(' 12 ')
// is NUM, X2D('FF81', 4) is -127 and D2X(-127, 4) is FF81.
#include <array>
#include <charconv>
#include <limits>
#include <string>
#include <utility>

#include "error.hpp"
#include "functions.hpp"
#include "numbers.hpp"

namespace ombrix::rexx {

namespace {

// D2C and D2X build their result before the interpreter could refuse it, so they refuse a
// length beyond the interpreter's default limit on strings.
constexpr std::size_t longest_result = std::size_t{16} * 1024 * 1024;

std::string quoted(std::string_view text) {
  std::string result = "\"";
  result += text;
  result += '"';
  return result;
}

[[noreturn]] void bad_argument(std::string_view function, std::size_t position,
                               std::string_view requirement, std::string_view found, int line) {
  std::string detail(function);
  detail += " argument ";
  detail += std::to_string(position);
  detail += " must be ";
  detail += requirement;
  detail += "; found ";
  detail += quoted(found);
  throw RexxError(40, line, detail);
}

const std::string &present(std::string_view function, FunctionArguments arguments,
                           std::size_t index, int line) {
  if (index >= arguments.size() || !arguments[index]) {
    throw RexxError(40, line,
                    "Missing argument in invocation of " + std::string(function) + "; argument " +
                        std::to_string(index + 1) + " is required");
  }
  return *arguments[index];
}

const std::string &number_argument(std::string_view function, FunctionArguments arguments,
                                   std::size_t index, int line) {
  const std::string &value = present(function, arguments, index, line);
  if (!is_number(value)) bad_argument(function, index + 1, "a number", value, line);
  return value;
}

long long whole_argument(std::string_view function, FunctionArguments arguments, std::size_t index,
                         int line) {
  const std::string &value = present(function, arguments, index, line);
  const auto whole = whole_number(value);
  if (!whole) bad_argument(function, index + 1, "a whole number", value, line);
  return *whole;
}

bool given(FunctionArguments arguments, std::size_t index) {
  return index < arguments.size() && arguments[index].has_value();
}

// A length argument: a whole number, zero or more.
std::size_t length_argument(std::string_view function, FunctionArguments arguments,
                            std::size_t index, int line) {
  const long long length = whole_argument(function, arguments, index, line);
  if (length < 0) bad_argument(function, index + 1, "zero or positive", *arguments[index], line);
  return static_cast<std::size_t>(length);
}

std::string number_abs(FunctionArguments arguments, int line) {
  const std::string &value = number_argument("ABS", arguments, 0, line);
  return prefix_arithmetic(compare_numbers(value, "0") < 0, value, line);
}

std::string number_sign(FunctionArguments arguments, int line) {
  const std::string &value = number_argument("SIGN", arguments, 0, line);
  return std::to_string(compare_numbers(value, "0"));
}

// MAX and MIN: the first of the numbers that none beats, as 0 + it shows it.
std::string extreme(std::string_view function, FunctionArguments arguments, int beats, int line) {
  const std::string *best = &number_argument(function, arguments, 0, line);
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string &value = number_argument(function, arguments, i, line);
    if (compare_numbers(value, *best) == beats) best = &value;
  }
  return prefix_arithmetic(false, *best, line);
}

std::string number_max(FunctionArguments arguments, int line) {
  return extreme("MAX", arguments, 1, line);
}

std::string number_min(FunctionArguments arguments, int line) {
  return extreme("MIN", arguments, -1, line);
}

int hex_digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The digits of a hexadecimal or binary string without its blanks, or none when it is not
// one. Blanks may separate groups of digits but not lead or trail, and every group after the
// first holds whole bytes (two hexadecimal digits) or whole nibbles (four binary ones).
std::optional<std::string> packed_digits(std::string_view text, std::size_t whole,
                                         bool (*is_digit)(char)) {
  if (!text.empty() && (text.front() == ' ' || text.back() == ' ')) return std::nullopt;
  std::string result;
  std::size_t group = 0;
  bool first_group = true;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == ' ') {
      if (group == 0 && i < text.size()) continue;  // more blanks between the same groups
      if (!first_group && group % whole != 0) return std::nullopt;
      first_group = false;
      group = 0;
      continue;
    }
    if (!is_digit(text[i])) return std::nullopt;
    result += text[i];
    ++group;
  }
  return result;
}

std::optional<std::string> hex_digits(std::string_view text) {
  return packed_digits(text, 2, [](char c) { return hex_digit_value(c) >= 0; });
}

std::optional<std::string> binary_digits(std::string_view text) {
  return packed_digits(text, 4, [](char c) { return c == '0' || c == '1'; });
}

bool is_binary_string(std::string_view text) {
  if (!text.empty() && (text.front() == ' ' || text.back() == ' ')) return false;
  std::size_t group = 0;
  bool first_group = true;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == ' ') {
      if (group == 0 && i < text.size()) continue;
      if (!first_group && group % 4 != 0) return false;
      first_group = false;
      group = 0;
      continue;
    }
    if (text[i] != '0' && text[i] != '1') return false;
    ++group;
  }
  return true;
}

// The value of a string of hexadecimal digit values (0 to 15): unsigned, or with a length
// the rightmost `length` digits (zeros in front when there are fewer) as two's complement.
// None when the value needs more than nine decimal digits.
std::optional<long long> nibbles_value(std::string_view nibbles,
                                       std::optional<std::size_t> length) {
  bool negative = false;
  if (length) {
    if (*length <= nibbles.size()) {
      nibbles.remove_prefix(nibbles.size() - *length);
      negative = !nibbles.empty() && nibbles.front() >= 8;
    }
    // Padded in front with zeros, the number is positive whatever its own first digit.
  }
  // A negative number's magnitude is its complement plus one.
  const auto nibble = [negative](char value) {
    return static_cast<unsigned long long>(negative ? 15 - value : value);
  };
  while (!nibbles.empty() && nibble(nibbles.front()) == 0) nibbles.remove_prefix(1);
  constexpr std::size_t widest = 8;  // 16**8 > 999999999 + 1
  if (nibbles.size() > widest) return std::nullopt;
  unsigned long long magnitude = 0;
  for (char value : nibbles) magnitude = magnitude * 16 + nibble(value);
  if (negative) ++magnitude;
  if (magnitude > static_cast<unsigned long long>(largest_whole)) return std::nullopt;
  const auto value = static_cast<long long>(magnitude);
  return negative ? -value : value;
}

[[noreturn]] void not_whole(std::string_view function, std::string_view found, int line) {
  throw RexxError(40, line,
                  std::string(function) +
                      " argument 1 cannot be expressed as a whole number; found " + quoted(found));
}

std::optional<std::size_t> optional_length(std::string_view function, FunctionArguments arguments,
                                           int line) {
  if (!given(arguments, 1)) return std::nullopt;
  return length_argument(function, arguments, 1, line);
}

std::string number_c2d(FunctionArguments arguments, int line) {
  const std::string &string = *arguments[0];
  const auto length = optional_length("C2D", arguments, line);
  std::string nibbles;
  nibbles.reserve(string.size() * 2);
  for (char c : string) {
    const auto byte = static_cast<unsigned char>(c);
    nibbles += static_cast<char>(byte >> 4);
    nibbles += static_cast<char>(byte & 0x0F);
  }
  const auto value = nibbles_value(nibbles, length ? std::optional(*length * 2) : std::nullopt);
  if (!value) not_whole("C2D", string, line);
  return std::to_string(*value);
}

std::string number_x2d(FunctionArguments arguments, int line) {
  const std::string &string = *arguments[0];
  const auto digits_only = hex_digits(string);
  if (!digits_only) bad_argument("X2D", 1, "a hexadecimal string", string, line);
  const auto length = optional_length("X2D", arguments, line);
  std::string nibbles = *digits_only;
  for (char &c : nibbles) c = static_cast<char>(hex_digit_value(c));
  const auto value = nibbles_value(nibbles, length);
  if (!value) not_whole("X2D", string, line);
  return std::to_string(*value);
}

[[noreturn]] void result_too_long(std::size_t length, int line) {
  throw RexxError(5, line,
                  "A string of " + std::to_string(length) +
                      " characters is longer than the limit of " + std::to_string(longest_result));
}

// A whole number in hexadecimal: as few digits as it needs, or `length` digits of its two's
// complement, cut on the left or filled with 0 or F.
std::string hexadecimal(long long value, std::optional<std::size_t> length) {
  std::array<char, 16> buffer{};  // the 16 digits of any 64-bit value
  const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(),
                                 static_cast<unsigned long long>(value), 16)
                       .ptr;
  std::string text(buffer.data(), end);
  for (char &c : text) {
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  }
  if (!length) return text;
  if (*length <= text.size()) return text.substr(text.size() - *length);
  return std::string(*length - text.size(), value < 0 ? 'F' : '0') + text;
}

// The number to convert and the result's length, if one is given; without one the number
// must not be negative.
std::pair<long long, std::optional<std::size_t>> conversion_arguments(std::string_view function,
                                                                      FunctionArguments arguments,
                                                                      int line) {
  const long long value = whole_argument(function, arguments, 0, line);
  const auto length = optional_length(function, arguments, line);
  if (!length && value < 0) bad_argument(function, 1, "zero or positive", *arguments[0], line);
  return {value, length};
}

std::string number_d2x(FunctionArguments arguments, int line) {
  const auto [value, length] = conversion_arguments("D2X", arguments, line);
  if (length && *length > longest_result) result_too_long(*length, line);
  return hexadecimal(value, length);
}

std::string number_d2c(FunctionArguments arguments, int line) {
  const auto [value, length] = conversion_arguments("D2C", arguments, line);
  if (length && *length > longest_result) result_too_long(*length, line);
  std::string hex = hexadecimal(value, length ? std::optional(*length * 2) : std::nullopt);
  if (hex.size() % 2 != 0) hex.insert(hex.begin(), '0');
  std::string bytes(hex.size() / 2, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] =
        static_cast<char>(hex_digit_value(hex[2 * i]) * 16 + hex_digit_value(hex[2 * i + 1]));
  }
  return bytes;
}

bool is_upper(char c) {
  return c >= 'A' && c <= 'Z';
}

bool is_lower(char c) {
  return c >= 'a' && c <= 'z';
}

bool is_decimal_digit(char c) {
  return c >= '0' && c <= '9';
}

bool is_symbol_character(char c) {
  return is_upper(c) || is_lower(c) || is_decimal_digit(c) || c == '.' || c == '!' || c == '?' ||
         c == '_';
}

template <bool (*holds)(char)>
bool all_of_them(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!holds(c)) return false;
  }
  return true;
}

bool is_alphanumeric_character(char c) {
  return is_upper(c) || is_lower(c) || is_decimal_digit(c);
}

bool is_letter(char c) {
  return is_upper(c) || is_lower(c);
}

bool is_hexadecimal(std::string_view text) {
  return hex_digits(text).has_value();
}

// A symbol: symbol characters only, or a constant symbol with a signed exponent like 1E+3.
bool is_symbol(std::string_view text) {
  if (all_of_them<is_symbol_character>(text)) return true;
  return !text.empty() && (is_decimal_digit(text.front()) || text.front() == '.') &&
         text.back() != ' ' && is_number(text);
}

bool is_whole_number(std::string_view text) {
  return whole_number(text).has_value();
}

bool is_a_number(std::string_view text) {
  return is_number(text);
}

struct DatatypeTest {
  char type;
  bool (*holds)(std::string_view text);
};

constexpr DatatypeTest datatype_tests[] = {
    {'A', all_of_them<is_alphanumeric_character>},
    {'B', is_binary_string},
    {'L', all_of_them<is_lower>},
    {'M', all_of_them<is_letter>},
    {'N', is_a_number},
    {'S', is_symbol},
    {'U', all_of_them<is_upper>},
    {'W', is_whole_number},
    {'X', is_hexadecimal},
};

std::string number_datatype(FunctionArguments arguments, int line) {
  const std::string &string = *arguments[0];
  if (!given(arguments, 1)) return is_number(string) ? "NUM" : "CHAR";
  const std::string &type = *arguments[1];
  if (!type.empty()) {
    const char letter =
        is_lower(type.front()) ? static_cast<char>(type.front() - 'a' + 'A') : type.front();
    for (const DatatypeTest &test : datatype_tests) {
      if (test.type == letter) return test.holds(string) ? "1" : "0";
    }
  }
  throw RexxError(
      40, line,
      "DATATYPE argument 2, option must start with one of \"ABLMNSUWX\"; found " + quoted(type));
}

std::string hexadecimal_argument(std::string_view function, FunctionArguments arguments, int line) {
  auto digits = hex_digits(*arguments[0]);
  if (!digits) bad_argument(function, 1, "a hexadecimal string", *arguments[0], line);
  return *digits;
}

// Characters from hexadecimal digits, a leading 0 supplied for an odd count.
std::string number_x2c(FunctionArguments arguments, int line) {
  std::string digits = hexadecimal_argument("X2C", arguments, line);
  if (digits.size() % 2 != 0) digits.insert(digits.begin(), '0');
  std::string result;
  for (std::size_t i = 0; i < digits.size(); i += 2) {
    result += static_cast<char>(hex_digit_value(digits[i]) * 16 + hex_digit_value(digits[i + 1]));
  }
  return result;
}

// Four binary digits for each hexadecimal one.
std::string number_x2b(FunctionArguments arguments, int line) {
  const std::string digits = hexadecimal_argument("X2B", arguments, line);
  if (digits.size() > longest_result / 4) result_too_long(4 * digits.size(), line);
  std::string result;
  for (char digit : digits) {
    const int value = hex_digit_value(digit);
    for (int bit = 3; bit >= 0; --bit) result += (value >> bit & 1) != 0 ? '1' : '0';
  }
  return result;
}

// A hexadecimal digit for each four binary digits, leading zeros supplied to make fours.
std::string number_b2x(FunctionArguments arguments, int line) {
  auto digits = binary_digits(*arguments[0]);
  if (!digits) bad_argument("B2X", 1, "a binary string", *arguments[0], line);
  digits->insert(0, (4 - digits->size() % 4) % 4, '0');
  std::string result;
  for (std::size_t i = 0; i < digits->size(); i += 4) {
    int value = 0;
    for (std::size_t bit = 0; bit < 4; ++bit) value = value * 2 + ((*digits)[i + bit] - '0');
    result += "0123456789ABCDEF"[value];
  }
  return result;
}

// MAX and MIN take any number of arguments.
constexpr std::size_t any_number = std::numeric_limits<std::size_t>::max();

constexpr FunctionRow number_rows[] = {
    {"ABS", 1, 1, number_abs},          {"B2X", 1, 1, number_b2x},
    {"C2D", 1, 2, number_c2d},          {"D2C", 1, 2, number_d2c},
    {"D2X", 1, 2, number_d2x},          {"DATATYPE", 1, 2, number_datatype},
    {"MAX", 1, any_number, number_max}, {"MIN", 1, any_number, number_min},
    {"SIGN", 1, 1, number_sign},        {"X2B", 1, 1, number_x2b},
    {"X2C", 1, 1, number_x2c},          {"X2D", 1, 2, number_x2d},
};

}  // namespace

std::span<const FunctionRow> number_functions() {
  return number_rows;
}

}  // namespace ombrix::rexx
