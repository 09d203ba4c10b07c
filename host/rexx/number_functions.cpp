// The arithmetic built-in functions (ABS FORMAT MAX MIN SIGN TRUNC), DATATYPE, and the
// conversions between binary, decimal, hexadecimal and coded strings (B2X BITAND BITOR
// BITXOR C2D C2X D2C D2X X2B X2C X2D), each as the standard's code for it does.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "builtins.hpp"
#include "error.hpp"
#include "text.hpp"

namespace ombrix::rexx {

namespace {

std::uint64_t units(std::size_t n) {
  return static_cast<std::uint64_t>(n) + 1;
}

// A result whose length is bounded by DIGITS, refused when it is past the string limit all
// the same.
std::string checked(BuiltinCall &call, std::string result) {
  call.check_length(result.size());
  call.context.charge(units(result.size()));
  return result;
}

// ---------------------------------------------------------------------------------------
// ABS, SIGN, MAX, MIN. CheckArgs has made each argument 0 + it at the caller's settings.

std::string abs_handler(BuiltinCall &call) {
  std::string shown = format(call.number(1), call.context.arithmetic().settings);
  if (shown.front() == '-') shown.erase(0, 1);
  return checked(call, std::move(shown));
}

std::string sign_handler(BuiltinCall &call) {
  const Number n = call.number(1);
  return checked(call, n.is_zero() ? "0" : n.negative() ? "-1" : "1");
}

// The first of the arguments that none after it beats, by numeric comparison with FUZZ. Each
// argument is a required number, checked as it is read: comparing the ones before it shows
// nothing, so that the check of each before any comparison would differ in time only.
std::string extreme(BuiltinCall &call, int beaten) {
  if (call.count() < 1) call.raise(3, {"1"});
  const ArithmeticContext arithmetic = call.context.arithmetic();
  Number best = call.checked_number(1);
  for (std::size_t i = 2; i <= call.count(); ++i) {
    Number next = call.checked_number(i);
    if (compare(best, next, arithmetic) == beaten) best = std::move(next);
  }
  // Each argument is evaluated, read as a number and compared: far more than its digits.
  call.context.charge(192 * units(call.count()));
  return checked(call, format(best, arithmetic.settings));
}

std::string max_handler(BuiltinCall &call) {
  return extreme(call, -1);
}

std::string min_handler(BuiltinCall &call) {
  return extreme(call, 1);
}

// ---------------------------------------------------------------------------------------
// TRUNC: (10 ** n * number) % 1 with a point put before its last n digits.

std::string trunc_handler(BuiltinCall &call) {
  const Number n = call.number(1);
  const long long places = call.exists(2) ? call.whole(2) : 0;
  const long long count = static_cast<long long>(n.digit_count());
  const long long exponent = n.exponent();
  // Digit of the number at a power of ten.
  const auto digit_at = [&](long long power) {
    const long long index = count - 1 - (power - exponent);
    return index >= 0 && index < count ? n.digit(static_cast<std::size_t>(index)) : 0;
  };
  const long long top = n.is_zero() ? 0 : exponent + count - 1;
  // The kept digits, from the top (or the units) down to 10^-places.
  const long long high = std::max(top, 0LL);
  // Whether a kept digit is not zero: only the coefficient's digits can be.
  bool any = false;
  for (long long index = 0; index < count && !any && top - index >= -places; ++index) {
    any = n.digit(static_cast<std::size_t>(index)) != 0;
  }
  const bool negative = n.negative() && any;
  const long long length = (negative ? 1 : 0) + high + 1 + (places > 0 ? places + 1 : 0);
  call.check_length(static_cast<std::uint64_t>(length));
  call.context.charge(static_cast<std::uint64_t>(length));
  std::string result;
  result.reserve(static_cast<std::size_t>(length));
  // The standard counts the sign among the digits before the point, which writes TRUNC(-0.5,
  // 1) as -.5; the sign is put before the whole number here.
  if (negative) result += '-';
  for (long long power = high; power >= 0; --power) {
    result += static_cast<char>('0' + digit_at(power));
  }
  if (places > 0) {
    result += '.';
    // Below the coefficient's last digit there are only zeros.
    const long long last = std::max(-places, exponent);
    for (long long power = -1; power >= last; --power) {
      result += static_cast<char>('0' + digit_at(power));
    }
    result.append(static_cast<std::size_t>(length) - result.size(), '0');
  }
  return result;
}

// ---------------------------------------------------------------------------------------
// FORMAT, as the standard's code lays the number out. Its digits before rounding may be
// many more than the result's (FORMAT('1E-999999999',,2,0) is 0.00), so they are held as
// zeros, digits and zeros until they are cut to the result's length.

struct Padded {
  long long leading = 0;
  std::string digits;
  long long trailing = 0;
  long long size() const { return leading + static_cast<long long>(digits.size()) + trailing; }
  // The character at a position counted from 1, as substr would give it.
  char at(long long position) const {
    const long long i = position - 1 - leading;
    if (i < 0) return '0';
    if (i < static_cast<long long>(digits.size())) return digits[static_cast<std::size_t>(i)];
    return '0';
  }
  std::string left(long long n) const {
    std::string out;
    out.reserve(static_cast<std::size_t>(n));
    out.append(static_cast<std::size_t>(std::min(n, leading)), '0');
    if (n > leading) {
      const long long from_digits = std::min(n - leading, static_cast<long long>(digits.size()));
      out.append(digits, 0, static_cast<std::size_t>(from_digits));
    }
    out.append(static_cast<std::size_t>(n) - out.size(), '0');
    return out;
  }
};

long long non_negative_mod3(long long n) {
  const long long m = n % 3;
  return m < 0 ? m + 3 : m;
}

// One digit before the point and the exponent made up for it; in engineering form, the
// exponent a multiple of three and one to three digits before the point.
void to_exponential(long long &point, long long &exponent, bool engineering) {
  exponent += point - 1;
  point = 1;
  if (engineering) {
    const long long extra = non_negative_mod3(exponent);
    point += extra;
    exponent -= extra;
  }
}

std::string format_handler(BuiltinCall &call) {
  const NumericSettings settings = call.context.arithmetic().settings;
  const std::string number = format(call.number(1), settings);
  if (call.count() < 2) return checked(call, number);
  const bool has_before = call.exists(2);
  const bool has_after = call.exists(3);
  const bool has_expp = call.exists(4);
  const bool has_expt = call.exists(5);
  long long before = has_before ? call.whole(2) : 0;
  long long after = has_after ? call.whole(3) : 0;
  long long expp = has_expp ? call.whole(4) : 0;
  long long expt = has_expt ? call.whole(5) : 0;
  const bool engineering = settings.form == NumericForm::engineering;

  // Dissected: sign, the digits before and after the point, and the exponent.
  std::string_view mantissa = number;
  long long exponent = 0;
  if (const auto e = mantissa.find('E'); e != std::string_view::npos) {
    std::string_view shown_exponent = mantissa.substr(e + 1);
    const bool minus = shown_exponent.front() == '-';
    shown_exponent.remove_prefix(1);
    for (char c : shown_exponent) exponent = exponent * 10 + (c - '0');
    if (minus) exponent = -exponent;
    mantissa = mantissa.substr(0, e);
  }
  int sign = 0;
  if (mantissa.front() == '-') {
    sign = 1;
    mantissa.remove_prefix(1);
  }
  const auto point_at = mantissa.find('.');
  const std::string_view befo = mantissa.substr(0, point_at);
  const std::string_view afte =
      point_at == std::string_view::npos ? std::string_view() : mantissa.substr(point_at + 1);
  long long point = static_cast<long long>(befo.size());

  bool show_exponent = false;
  if (has_expp || has_expt) {
    if (!has_expt) expt = settings.digits;
    if (point + exponent > expt) show_exponent = true;
    const bool left_of_point_zero = befo.find_first_not_of('0') == std::string_view::npos;
    const auto first_digit = afte.find_first_not_of('0');
    const long long zeros =
        static_cast<long long>(first_digit == std::string_view::npos ? afte.size() : first_digit);
    if (left_of_point_zero && zeros - exponent > 5) show_exponent = true;
    if (has_expp && expp == 0) show_exponent = false;
    if (show_exponent) {
      to_exponential(point, exponent, engineering);
    } else {
      point += exponent;
    }
  } else if (exponent != 0) {
    show_exponent = true;
  }

  Padded integer;
  integer.digits = std::string(befo) + std::string(afte);
  if (point < 1) {
    integer.leading = 1 - point;
    point = 1;
  }
  if (point > integer.size()) integer.trailing = point - integer.size();
  long long afters = integer.size() - point;
  if (!has_after) after = afters;
  // The result holds at least point + after digits: refuse it before making them.
  call.check_length(static_cast<std::uint64_t>(point + after));
  if (afters < after) {
    integer.trailing += after - afters;
    afters = after;
  }
  std::string digits;
  if (afters > after) {
    const char rounding = integer.at(point + after + 1);
    digits = integer.left(point + after);
    // Rounding up adds one in the last place, keeping the leading zeros: the standard's
    // Integer + 1 drops them, and FORMAT(0.05,,1) would come out as "1. ".
    bool carry = false;
    if (rounding >= '5') {
      carry = true;
      for (auto c = digits.rbegin(); c != digits.rend() && carry; ++c) {
        carry = *c == '9';
        *c = carry ? '0' : static_cast<char>(*c + 1);
      }
      if (carry) digits.insert(digits.begin(), '1');
    }
    if (digits.find_first_not_of('0') == std::string::npos) sign = 0;
    if (carry) ++point;
    if (show_exponent) to_exponential(point, exponent, engineering);
    if (point > static_cast<long long>(digits.size())) {
      digits.append(static_cast<std::size_t>(point) - digits.size(), '0');
    }
  } else {
    digits = integer.left(integer.size());
  }
  const std::string_view kept = digits;
  const std::string_view fraction =
      after > 0 ? kept.substr(static_cast<std::size_t>(point), static_cast<std::size_t>(after))
                : std::string_view();
  const std::string_view whole = kept.substr(0, static_cast<std::size_t>(point));
  if (!has_before) before = point + sign;
  if (point > before - sign) call.raise(38, {"2", number});

  // The exponent's part: E, its sign and Expp digits; blanks for a zero exponent whose
  // width was given.
  std::string exponent_digits;
  if (show_exponent) {
    exponent_digits = std::to_string(exponent < 0 ? -exponent : exponent);
    if (!has_expp) expp = static_cast<long long>(exponent_digits.size());
    if (static_cast<long long>(exponent_digits.size()) > expp) call.raise(38, {"4", number});
  }
  const long long exponent_part = !show_exponent  ? 0
                                  : exponent != 0 ? expp + 2
                                  : has_expp      ? expp + 2
                                                  : 0;
  const long long length = before + (after > 0 ? after + 1 : 0) + exponent_part;
  call.check_length(static_cast<std::uint64_t>(length));
  call.context.charge(static_cast<std::uint64_t>(length));

  // Leading zeros become blanks, all but the units digit; the sign takes the place of the
  // last of them.
  std::string result;
  result.reserve(static_cast<std::size_t>(length));
  const std::string padded =
      std::string(static_cast<std::size_t>(before - point), '0') + std::string(whole);
  bool triggered = false;
  for (std::size_t j = 0; j < padded.size(); ++j) {
    char digit = padded[j];
    if (triggered) {
      result += digit;
      continue;
    }
    if (digit == '0' && j + 1 < padded.size() && padded[j + 1] == '0' && j + 2 < padded.size()) {
      result += ' ';
      continue;
    }
    if (digit == '0' && j + 1 != padded.size()) digit = ' ';
    if (sign == 1) digit = '-';
    result += digit;
    triggered = true;
  }
  if (after > 0) {
    result += '.';
    result += fraction;
  }
  if (show_exponent) {
    if (exponent != 0) {
      result += exponent < 0 ? "E-" : "E+";
      result.append(static_cast<std::size_t>(expp) - exponent_digits.size(), '0');
      result += exponent_digits;
    } else if (has_expp) {
      result.append(static_cast<std::size_t>(expp + 2), ' ');
    }
  }
  return result;
}

// ---------------------------------------------------------------------------------------
// DATATYPE.

bool all_of(std::string_view text, bool (*holds)(char)) {
  return std::all_of(text.begin(), text.end(), holds);
}

bool is_lower(char c) {
  return c >= 'a' && c <= 'z';
}

bool is_upper(char c) {
  return c >= 'A' && c <= 'Z';
}

bool is_letter(char c) {
  return is_lower(c) || is_upper(c);
}

bool is_alphanumeric(char c) {
  return is_letter(c) || is_digit(c);
}

std::string datatype_handler(BuiltinCall &call) {
  const std::string_view string = call.text(1);
  const NumericSettings settings = call.context.arithmetic().settings;
  call.context.charge(units(string.size()));
  // The standard's DATATYPE adds 0 to a number for CheckArgs' use of the value; called by a
  // program it raises no condition from that addition.
  Number number;
  if (!call.exists(2)) {
    return checked(
        call, parse_number(string, number, settings.form) == NumberSyntax::number ? "NUM" : "CHAR");
  }
  const char type = call.option(2, 'N');
  if (string.empty()) return checked(call, type == 'X' || type == 'B' ? "1" : "0");
  bool holds = false;
  switch (type) {
    case 'A':
      holds = all_of(string, is_alphanumeric);
      break;
    case 'B':
      holds = is_grouped(string, 4, is_binary_digit);
      break;
    case 'L':
      holds = all_of(string, is_lower);
      break;
    case 'M':
      holds = all_of(string, is_letter);
      break;
    case 'N':
      holds = parse_number(string, number, settings.form) == NumberSyntax::number;
      break;
    case 'S':
      holds = is_symbol(string);
      break;
    case 'U':
      holds = all_of(string, is_upper);
      break;
    case 'W':
      // Whole by its value: the standard's test of the text looks for digits after a point
      // but not at the exponent, so it takes 12E-1 for whole and 1.5E1 for not.
      holds = parse_number(string, number, settings.form) == NumberSyntax::number &&
              is_whole(number, settings.digits);
      break;
    default:  // 'X', the checklist allowing no other
      holds = is_grouped(string, 2, is_hex_digit);
      break;
  }
  return checked(call, holds ? "1" : "0");
}

// ---------------------------------------------------------------------------------------
// Radix conversion. Binary, hexadecimal and coded strings convert digit by digit; a
// decimal one goes through base 10^9 limbs.

constexpr std::string_view hex_digits = "0123456789ABCDEF";

std::size_t hex_value(char c) {
  return hex_digits.find(upper_case(c));
}

std::string without_blanks_inside(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (!is_blank(c)) out += c;
  }
  return out;
}

// Characters from hexadecimal digits, a zero digit put first when their count is odd.
std::string bytes_of_hex(std::string_view hex) {
  std::string bytes((hex.size() + 1) / 2, '\0');
  std::size_t i = 0;
  std::size_t out = 0;
  if (hex.size() % 2 != 0) bytes[out++] = static_cast<char>(hex_value(hex[i++]));
  for (; i < hex.size(); i += 2) {
    bytes[out++] = static_cast<char>(hex_value(hex[i]) * 16 + hex_value(hex[i + 1]));
  }
  return bytes;
}

std::string hex_of_bytes(std::string_view bytes) {
  std::string hex;
  hex.reserve(2 * bytes.size());
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    hex += hex_digits[byte >> 4];
    hex += hex_digits[byte & 15];
  }
  return hex;
}

constexpr std::uint64_t limb_base = 1'000'000'000;

// The decimal digits of an unsigned whole number written as bytes, most significant first.
std::string decimal_of_bytes(std::string_view bytes, Context &context) {
  while (!bytes.empty() && bytes.front() == '\0') bytes.remove_prefix(1);
  if (bytes.empty()) return "0";
  std::vector<std::uint32_t> limbs;  // base 10^9, least significant first
  limbs.reserve(bytes.size() * 8 / 29 + 2);
  // Four bytes at a time: limb * 2^32 + carry stays below 2^64.
  std::size_t first = bytes.size() % 4 == 0 ? 4 : bytes.size() % 4;
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t take = i == 0 ? first : 4;
    std::uint64_t chunk = 0;
    for (std::size_t k = 0; k < take; ++k)
      chunk = chunk << 8 | static_cast<unsigned char>(bytes[i + k]);
    i += take;
    std::uint64_t carry = chunk;
    const std::uint64_t scale = std::uint64_t{1} << (8 * take);
    for (std::uint32_t &limb : limbs) {
      const std::uint64_t t = limb * scale + carry;
      carry = t / limb_base;
      limb = static_cast<std::uint32_t>(t - carry * limb_base);
    }
    while (carry != 0) {
      limbs.push_back(static_cast<std::uint32_t>(carry % limb_base));
      carry /= limb_base;
    }
    context.charge(units(limbs.size()));
  }
  std::string out = std::to_string(limbs.back());
  out.reserve(out.size() + 9 * (limbs.size() - 1));
  std::array<char, 9> group{};
  for (std::size_t i = limbs.size() - 1; i-- > 0;) {
    std::uint32_t limb = limbs[i];
    for (std::size_t k = group.size(); k-- > 0;) {
      group[k] = static_cast<char>('0' + limb % 10);
      limb /= 10;
    }
    out.append(group.data(), group.size());
  }
  return out;
}

// The two's complement of a string of hexadecimal digits, at the same length.
std::string negated_hex(std::string hex) {
  for (char &c : hex) c = hex_digits[15 - hex_value(c)];
  for (auto c = hex.rbegin(); c != hex.rend(); ++c) {
    if (*c != 'F') {
      *c = hex_digits[hex_value(*c) + 1];
      break;
    }
    *c = '0';
  }
  return hex;
}

std::string strip_leading_zero_digits(std::string hex) {
  const std::size_t first = hex.find_first_not_of('0');
  hex.erase(0, first == std::string::npos ? hex.size() - 1 : first);
  return hex;
}

// Whether a number of that many bits can exceed 10^DIGITS - 1: 2^(bits-1) of them is at
// least 10^DIGITS when bits - 1 >= DIGITS * log2(10).
bool surely_beyond(std::size_t bits, int digits) {
  return static_cast<double>(bits) - 1 >= digits * 3.3219280948873623 + 1;
}

// A value that large is no number a program could hold, and its digits would take more
// work than they are worth to an error message: that shows the argument instead.
constexpr std::size_t largest_shown_bits = 700'000;

// C2D and X2D: the value of bytes, as two's complement when `is_signed`, or Error 40.35
// when it needs more than DIGITS digits.
std::string decimal_result(BuiltinCall &call, std::string bytes, bool is_signed) {
  const int digits = call.context.arithmetic().settings.digits;
  bool negative = false;
  if (is_signed && !bytes.empty() && (static_cast<unsigned char>(bytes.front()) & 0x80) != 0) {
    negative = true;
    bytes = bytes_of_hex(negated_hex(hex_of_bytes(bytes)));
  }
  std::string_view magnitude = bytes;
  while (!magnitude.empty() && magnitude.front() == '\0') magnitude.remove_prefix(1);
  std::size_t bits = 8 * magnitude.size();
  if (!magnitude.empty()) {
    for (auto top = static_cast<unsigned char>(magnitude.front()); (top & 0x80) == 0;
         top = static_cast<unsigned char>(top << 1)) {
      --bits;
    }
  }
  std::string result;
  if (bits > largest_shown_bits) call.raise(35, {call.text(1)});
  if (!surely_beyond(bits, digits)) result = decimal_of_bytes(magnitude, call.context);
  if (result.empty() || static_cast<long long>(result.size()) > digits) {
    if (result.empty()) result = decimal_of_bytes(magnitude, call.context);
    if (negative) result.insert(result.begin(), '-');
    call.raise(35, {result});
  }
  if (negative && result != "0") result.insert(result.begin(), '-');
  return checked(call, std::move(result));
}

std::string c2d_handler(BuiltinCall &call) {
  std::string_view string = call.text(1);
  if (string.empty()) return checked(call, "0");
  call.context.charge(units(string.size()));
  if (!call.exists(2)) return decimal_result(call, std::string(string), false);
  const auto size = static_cast<std::size_t>(call.whole(2));
  if (size == 0) return checked(call, "0");
  // The rightmost size characters, filled on the left with '00'x.
  std::string bytes;
  if (size > string.size()) {
    // Padded with zeros, the number is positive: the zeros need not be made.
    return decimal_result(call, std::string(string), false);
  }
  bytes.assign(string.substr(string.size() - size));
  return decimal_result(call, std::move(bytes), true);
}

std::string x2d_handler(BuiltinCall &call) {
  std::string subject = without_blanks_inside(call.text(1));
  call.context.charge(units(call.text(1).size()));
  if (subject.empty()) return checked(call, "0");
  if (!call.exists(2)) return decimal_result(call, bytes_of_hex(subject), false);
  const auto size = static_cast<std::size_t>(call.whole(2));
  if (size == 0) return checked(call, "0");
  if (size > subject.size()) return decimal_result(call, bytes_of_hex(subject), false);
  subject.erase(0, subject.size() - size);
  // The standard computes 2**(4*n) - r for a set sign bit, the magnitude rather than the
  // negative number; X2D('81',2) is -127.
  const bool negative = hex_value(subject.front()) >= 8;
  if (!negative) return decimal_result(call, bytes_of_hex(subject), false);
  // Sign-extended to whole bytes so that the bytes' own sign bit is the subject's.
  if (subject.size() % 2 != 0) subject.insert(subject.begin(), 'F');
  return decimal_result(call, bytes_of_hex(subject), true);
}

std::string c2x_handler(BuiltinCall &call) {
  const std::string_view string = call.text(1);
  call.check_length(2 * static_cast<std::uint64_t>(string.size()));
  call.context.charge(units(string.size()));
  return hex_of_bytes(string);
}

std::string x2c_handler(BuiltinCall &call) {
  const std::string subject = without_blanks_inside(call.text(1));
  call.check_length((subject.size() + 1) / 2);
  call.context.charge(units(call.text(1).size()));
  return bytes_of_hex(subject);
}

std::string x2b_handler(BuiltinCall &call) {
  const std::string subject = without_blanks_inside(call.text(1));
  call.check_length(4 * static_cast<std::uint64_t>(subject.size()));
  call.context.charge(units(4 * subject.size()));
  std::string bits;
  bits.reserve(4 * subject.size());
  for (char c : subject) {
    const std::size_t value = hex_value(c);
    for (int bit = 3; bit >= 0; --bit) bits += ((value >> bit) & 1) != 0 ? '1' : '0';
  }
  return bits;
}

std::string b2x_handler(BuiltinCall &call) {
  const std::string subject = without_blanks_inside(call.text(1));
  call.check_length((subject.size() + 3) / 4);
  call.context.charge(units(subject.size()));
  // Groups of four from the right; the first may be shorter.
  std::string hex;
  hex.reserve(subject.size() / 4 + 1);
  std::size_t i = 0;
  std::size_t take = subject.size() % 4 == 0 ? 4 : subject.size() % 4;
  while (i < subject.size()) {
    int value = 0;
    for (std::size_t k = 0; k < take; ++k) value = value * 2 + (subject[i + k] - '0');
    hex += hex_digits[static_cast<std::size_t>(value)];
    i += take;
    take = 4;
  }
  return hex;
}

// BITAND, BITOR, BITXOR: bit by bit over the common length; the rest of the longer string
// as it is, or both made as long with the pad.
std::string bit_operation(BuiltinCall &call, unsigned (*operation)(unsigned, unsigned)) {
  std::string_view first = call.text(1);
  std::string_view second = call.text(2);
  const bool padded = call.exists(3);
  const char pad = padded ? call.text(3).front() : '\0';
  if (first.size() < second.size()) std::swap(first, second);
  call.check_length(first.size());
  call.context.charge(units(first.size()));
  std::string result(first);
  for (std::size_t i = 0; i < first.size(); ++i) {
    if (i >= second.size() && !padded) break;
    const char other = i < second.size() ? second[i] : pad;
    result[i] = static_cast<char>(
        operation(static_cast<unsigned char>(first[i]), static_cast<unsigned char>(other)));
  }
  return result;
}

std::string bitand_handler(BuiltinCall &call) {
  return bit_operation(call, [](unsigned a, unsigned b) { return a & b; });
}

std::string bitor_handler(BuiltinCall &call) {
  return bit_operation(call, [](unsigned a, unsigned b) { return a | b; });
}

std::string bitxor_handler(BuiltinCall &call) {
  return bit_operation(call, [](unsigned a, unsigned b) { return a ^ b; });
}

// D2C and D2X: the whole number's checklist depends on whether a length is given.
constexpr Checklist conversion_with_length("rWHOLENUM rWHOLE>=0");
constexpr Checklist conversion_without_length("rWHOLENUM>=0");

void check_whole_conversion(BuiltinCall &call) {
  call.check(call.exists(2) ? conversion_with_length : conversion_without_length);
}

// The hexadecimal digits of a whole number's magnitude, without leading zeros ("0" for
// zero: the standard's ReRadix gives nothing for zero, and D2X(0) would be '').
std::string hex_of_whole(const Number &n, Context &context) {
  if (n.is_zero()) return "0";
  const auto count = static_cast<long long>(n.digit_count());
  const long long whole_digits = count + n.exponent();
  std::vector<std::uint32_t> limbs;  // base 10^9, least significant first
  limbs.reserve(static_cast<std::size_t>(whole_digits / 9 + 1));
  for (long long end = whole_digits; end > 0;) {
    const long long start = std::max(0LL, end - 9);
    std::uint32_t limb = 0;
    for (long long i = start; i < end; ++i) {
      limb = limb * 10 +
             static_cast<std::uint32_t>(i < count ? n.digit(static_cast<std::size_t>(i)) : 0);
    }
    limbs.push_back(limb);
    end = start;
  }
  while (!limbs.empty() && limbs.back() == 0) limbs.pop_back();
  std::string reversed;
  // Seven hexadecimal digits at a time: remainder * 10^9 + limb stays below 2^64.
  constexpr std::uint32_t chunk = 1U << 28;
  while (!limbs.empty()) {
    std::uint64_t remainder = 0;
    for (std::size_t i = limbs.size(); i-- > 0;) {
      const std::uint64_t current = remainder * limb_base + limbs[i];
      limbs[i] = static_cast<std::uint32_t>(current / chunk);
      remainder = current % chunk;
    }
    while (!limbs.empty() && limbs.back() == 0) limbs.pop_back();
    context.charge(units(limbs.size()));
    for (int k = 0; k < 7; ++k) {
      reversed += hex_digits[remainder & 15];
      remainder >>= 4;
    }
  }
  std::string hex(reversed.rbegin(), reversed.rend());
  return strip_leading_zero_digits(std::move(hex));
}

std::string d2x_handler(BuiltinCall &call) {
  check_whole_conversion(call);
  const Number n = call.number(1);
  if (call.exists(2)) call.check_length(static_cast<std::uint64_t>(call.whole(2)));
  std::string hex = hex_of_whole(n, call.context);
  const bool negative = n.negative() && !n.is_zero();
  // 16 ** length(r) - subject, without leading zeros.
  if (negative) hex = strip_leading_zero_digits(negated_hex(std::move(hex)));
  if (!call.exists(2)) return checked(call, std::move(hex));
  const auto length = static_cast<std::size_t>(call.whole(2));
  call.context.charge(units(length));
  if (hex.size() >= length) return hex.substr(hex.size() - length);
  return std::string(length - hex.size(), negative ? 'F' : '0') + hex;
}

std::string d2c_handler(BuiltinCall &call) {
  check_whole_conversion(call);
  const Number n = call.number(1);
  if (call.exists(2)) call.check_length(static_cast<std::uint64_t>(call.whole(2)));
  std::string hex = hex_of_whole(n, call.context);
  if (hex.size() % 2 != 0) hex.insert(hex.begin(), '0');  // whole characters
  const bool negative = n.negative() && !n.is_zero();
  std::string bytes;
  if (negative) {
    // 2 ** length(r) - subject over whole characters; its leading zero characters go.
    bytes = bytes_of_hex(strip_leading_zero_digits(negated_hex(std::move(hex))));
  } else {
    bytes = bytes_of_hex(hex);
  }
  call.check_length(bytes.size());
  if (!call.exists(2)) return bytes;
  const auto length = static_cast<std::size_t>(call.whole(2));
  call.context.charge(units(length));
  if (bytes.size() >= length) return bytes.substr(bytes.size() - length);
  return std::string(length - bytes.size(), negative ? '\xFF' : '\0') + bytes;
}

constexpr BuiltinRow number_rows[] = {
    {"ABS", "rNUM", abs_handler},
    {"B2X", "rBIN", b2x_handler},
    {"BITAND", "rANY oANY oPAD", bitand_handler},
    {"BITOR", "rANY oANY oPAD", bitor_handler},
    {"BITXOR", "rANY oANY oPAD", bitxor_handler},
    {"C2D", "rANY oWHOLE>=0", c2d_handler},
    {"C2X", "rANY", c2x_handler},
    {"D2C", "*", d2c_handler},
    {"D2X", "*", d2x_handler},
    {"DATATYPE", "rANY oABLMNSUWX", datatype_handler},
    {"FORMAT", "rNUM oWHOLE>=0 oWHOLE>=0 oWHOLE>=0 oWHOLE>=0", format_handler},
    {"MAX", "*", max_handler},
    {"MIN", "*", min_handler},
    {"SIGN", "rNUM", sign_handler},
    {"TRUNC", "rNUM oWHOLE>=0", trunc_handler},
    {"X2B", "rHEX", x2b_handler},
    {"X2C", "rHEX", x2c_handler},
    {"X2D", "rHEX oWHOLE>=0", x2d_handler},
};

}  // namespace

std::span<const BuiltinRow> number_builtins() {
  return number_rows;
}

}  // namespace ombrix::rexx
