// REXX decimal arithmetic as the standard's ArithOp does it (Prepare, AddSubComp, Multiply,
// DivType, Power, PostOp), on coefficients held in 64- and 128-bit integers while the work
// fits in them and in digit strings, multiplied and divided as base 10^9 limbs, beyond.
#include "numbers.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <climits>
#include <compare>
#include <concepts>
#include <cstring>
#include <string>
#include <vector>

#include "error.hpp"
#include "limits.hpp"
#include "text.hpp"

namespace ombrix::rexx {

#ifdef __SIZEOF_INT128__
using u128 = Coefficient128;
#else
namespace {

// Where the compiler has no unsigned __int128: the operations this file does on one, on two
// 64-bit halves, with the same results (modulo 2^128 as there). The digits this file keeps
// in one stay below 10^38, so no operation wraps in practice.
class Portable128 {
 public:
  constexpr Portable128() = default;
  // Implicit, as an integer's widening is: value * 10 and u128 x = 0 read as with __int128,
  // and a Number's coefficient goes in and out unchanged.
  constexpr Portable128(std::uint64_t value) : low_(value) {}
  constexpr Portable128(Coefficient128 c) : high_(c.high), low_(c.low) {}
  constexpr operator Coefficient128() const { return {low_, high_}; }
  // The low bits, as a cast of __int128 to a narrower integer keeps them (not bool, which
  // would be the test against zero).
  template <std::integral T>
  requires(!std::same_as<T, bool>) constexpr explicit operator T() const {
    return static_cast<T>(low_);
  }

  // high_ first, so that the defaulted comparison is the numeric one.
  constexpr bool operator==(const Portable128 &) const = default;
  constexpr std::strong_ordering operator<=>(const Portable128 &) const = default;

  friend constexpr Portable128 operator+(Portable128 a, Portable128 b) {
    const std::uint64_t low = a.low_ + b.low_;
    return {a.high_ + b.high_ + (low < a.low_ ? 1U : 0U), low};
  }
  friend constexpr Portable128 operator-(Portable128 a, Portable128 b) {
    return {a.high_ - b.high_ - (a.low_ < b.low_ ? 1U : 0U), a.low_ - b.low_};
  }
  friend constexpr Portable128 operator*(Portable128 a, Portable128 b) {
    Portable128 product = multiply64(a.low_, b.low_);
    product.high_ += a.low_ * b.high_ + a.high_ * b.low_;
    return product;
  }
  friend constexpr Portable128 operator/(Portable128 a, Portable128 b) {
    Portable128 remainder;
    return divide(a, b, remainder);
  }
  friend constexpr Portable128 operator%(Portable128 a, Portable128 b) {
    Portable128 remainder;
    divide(a, b, remainder);
    return remainder;
  }
  friend constexpr Portable128 operator&(Portable128 a, Portable128 b) {
    return {a.high_ & b.high_, a.low_ & b.low_};
  }
  // A count of bits below 128, as for the built-in shifts.
  friend constexpr Portable128 operator<<(Portable128 a, std::size_t n) {
    if (n == 0) return a;
    if (n >= 64) return {a.low_ << (n - 64), 0};
    return {(a.high_ << n) | (a.low_ >> (64 - n)), a.low_ << n};
  }
  friend constexpr Portable128 operator>>(Portable128 a, std::size_t n) {
    if (n == 0) return a;
    if (n >= 64) return {0, a.high_ >> (n - 64)};
    return {a.high_ >> n, (a.low_ >> n) | (a.high_ << (64 - n))};
  }
  constexpr Portable128 &operator*=(Portable128 b) { return *this = *this * b; }
  constexpr Portable128 &operator/=(Portable128 b) { return *this = *this / b; }

 private:
  constexpr Portable128(std::uint64_t high, std::uint64_t low) : high_(high), low_(low) {}

  // The full product of two 64-bit numbers, from 32-bit halves.
  static constexpr Portable128 multiply64(std::uint64_t a, std::uint64_t b) {
    constexpr std::uint64_t mask = 0xFFFF'FFFFU;
    const std::uint64_t a0 = a & mask;
    const std::uint64_t a1 = a >> 32;
    const std::uint64_t b0 = b & mask;
    const std::uint64_t b1 = b >> 32;
    const std::uint64_t p00 = a0 * b0;
    const std::uint64_t p01 = a0 * b1;
    const std::uint64_t p10 = a1 * b0;
    const std::uint64_t p11 = a1 * b1;
    // The middle column: three terms below 2^32 each.
    const std::uint64_t middle = (p00 >> 32) + (p01 & mask) + (p10 & mask);
    return {p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32), (middle << 32) | (p00 & mask)};
  }

  static constexpr std::size_t bit_length(Portable128 a) {
    std::size_t n = 0;
    for (std::uint64_t top = a.high_ != 0 ? a.high_ : a.low_; top != 0; top >>= 1) ++n;
    return a.high_ != 0 ? n + 64 : n;
  }

  // a / b, and a % b into remainder; b is not zero.
  static constexpr Portable128 divide(Portable128 a, Portable128 b, Portable128 &remainder) {
    if (a.high_ == 0 && b.high_ == 0) {
      remainder = a.low_ % b.low_;
      return a.low_ / b.low_;
    }
    if (a < b) {
      remainder = a;
      return 0;
    }
    if (b.high_ == 0 && b.low_ <= 0xFFFF'FFFFU) {
      // Short division by 32-bit digits, each step a 64-bit division.
      std::uint64_t rest = 0;
      std::uint64_t quotient[2] = {};
      const std::uint64_t halves[2] = {a.high_, a.low_};
      for (std::size_t i = 0; i < 2; ++i) {
        const std::uint64_t top = (rest << 32) | (halves[i] >> 32);
        const std::uint64_t top_quotient = top / b.low_;
        rest = top % b.low_;
        const std::uint64_t bottom = (rest << 32) | (halves[i] & 0xFFFF'FFFFU);
        quotient[i] = (top_quotient << 32) | (bottom / b.low_);
        rest = bottom % b.low_;
      }
      remainder = rest;
      return {quotient[0], quotient[1]};
    }
    // Bit by bit, from the divisor shifted under the dividend's top bit.
    const std::size_t shift = bit_length(a) - bit_length(b);
    Portable128 divisor = b << shift;
    Portable128 quotient;
    remainder = a;
    for (std::size_t i = 0; i <= shift; ++i) {
      quotient = quotient << 1;
      if (remainder >= divisor) {
        remainder = remainder - divisor;
        quotient.low_ |= 1;
      }
      divisor = divisor >> 1;
    }
    return quotient;
  }

  std::uint64_t high_ = 0;
  std::uint64_t low_ = 0;
};

}  // namespace

using u128 = Portable128;
#endif

namespace {

// Any coefficient of this many digits fits in 128 bits (10^38 < 2^128).
constexpr long long small_digits = 38;

// An operation on the path through machine integers is a few hundred instructions, and a
// call among its helpers (registers saved, operands passed through memory) costs about as
// much as the work it calls: its helpers are marked always_inline, and its rare branches
// noinline so that they take no registers from the common ones (as callgrind measures it
// on bench/programs/decimals.rexx).

constexpr std::array<u128, 39> make_powers() {
  std::array<u128, 39> powers{};
  powers[0] = 1;
  for (std::size_t i = 1; i < powers.size(); ++i) powers[i] = powers[i - 1] * 10;
  return powers;
}
constexpr std::array<u128, 39> power10 = make_powers();

u128 ten_to(long long n) {
  return power10[static_cast<std::size_t>(n)];
}

constexpr u128 u64_top = ~std::uint64_t{0};

constexpr std::array<std::uint64_t, 20> make_powers64() {
  std::array<std::uint64_t, 20> powers{};
  powers[0] = 1;
  for (std::size_t i = 1; i < powers.size(); ++i) powers[i] = powers[i - 1] * 10;
  return powers;
}
constexpr std::array<std::uint64_t, 20> power10_64 = make_powers64();

// Ten to the n in the type of the values it scales: the path through machine integers
// works in 64 bits where its values fit, as most do at DIGITS 9, and in 128 bits otherwise.
template <class T>
T power_of_ten(long long n);
template <>
std::uint64_t power_of_ten<std::uint64_t>(long long n) {
  return power10_64[static_cast<std::size_t>(n)];
}
template <>
u128 power_of_ten<u128>(long long n) {
  return ten_to(n);
}

int bit_length(u128 value) {
  const auto high = static_cast<std::uint64_t>(value >> 64);
  if (high != 0) return 128 - __builtin_clzll(high);
  const auto low = static_cast<std::uint64_t>(value);
  return low == 0 ? 0 : 64 - __builtin_clzll(low);
}

// The count of decimal digits; 1 for zero.
[[gnu::always_inline]] inline long long digits_in(std::uint64_t value) {
  if (value == 0) return 1;
  const long long estimate = ((64 - __builtin_clzll(value)) * 1233) >> 12;
  return estimate + (value >= power10_64[static_cast<std::size_t>(estimate)] ? 1 : 0);
}

[[gnu::always_inline]] inline long long digits_in(u128 value) {
  if (value <= u64_top) return digits_in(static_cast<std::uint64_t>(value));
  // floor(bits * log10(2)) is the count less one or less two.
  const long long estimate = (bit_length(value) * 1233) >> 12;
  return estimate + (value >= ten_to(estimate) ? 1 : 0);
}

// v / 10^n by constant divisors, which compile to a multiplication: a division by a
// variable takes tens of cycles, and an operation at DIGITS 9 does several.
[[gnu::always_inline]] inline std::uint64_t divide64_by_power(std::uint64_t v, long long n) {
  switch (n) {
    case 0:
      return v;
    case 1:
      return v / 10ULL;
    case 2:
      return v / 100ULL;
    case 3:
      return v / 1000ULL;
    case 4:
      return v / 10000ULL;
    case 5:
      return v / 100000ULL;
    case 6:
      return v / 1000000ULL;
    case 7:
      return v / 10000000ULL;
    case 8:
      return v / 100000000ULL;
    case 9:
      return v / 1000000000ULL;
    case 10:
      return v / 10000000000ULL;
    case 11:
      return v / 100000000000ULL;
    case 12:
      return v / 1000000000000ULL;
    case 13:
      return v / 10000000000000ULL;
    case 14:
      return v / 100000000000000ULL;
    case 15:
      return v / 1000000000000000ULL;
    case 16:
      return v / 10000000000000000ULL;
    case 17:
      return v / 100000000000000000ULL;
    case 18:
      return v / 1000000000000000000ULL;
    case 19:
      return v / 10000000000000000000ULL;
    default:
      return 0;
  }
}

[[gnu::always_inline]] inline std::uint64_t divide_by_power(std::uint64_t value, long long n) {
  return divide64_by_power(value, n);
}

// value / 10^n and whether 10^n divides it, in 64 bits where they fit, as most values at
// DIGITS 9 do.
[[gnu::always_inline]] inline u128 divide_by_power(u128 value, long long n) {
  if (value <= u64_top) return divide64_by_power(static_cast<std::uint64_t>(value), n);
  return value / ten_to(n);
}

[[gnu::always_inline]] inline bool divisible_by_power(u128 value, long long n) {
  if (value <= u64_top) {
    if (n >= 20) return value == 0;
    const auto v = static_cast<std::uint64_t>(value);
    return divide64_by_power(v, n) * static_cast<std::uint64_t>(ten_to(n)) == v;
  }
  return value % ten_to(n) == 0;
}

// The digits of value, without leading zeros, into buffer; returns their count.
std::size_t render(u128 value, char *buffer) {
  std::array<char, 40> reversed{};
  std::size_t n = 0;
  while (value > u64_top) {
    // Nineteen digits at a time through 64-bit arithmetic.
    constexpr std::uint64_t chunk = 10'000'000'000'000'000'000ULL;
    auto low = static_cast<std::uint64_t>(value % chunk);
    value /= chunk;
    for (int i = 0; i < 19; ++i) {
      reversed[n++] = static_cast<char>('0' + low % 10);
      low /= 10;
    }
  }
  auto rest = static_cast<std::uint64_t>(value);
  do {
    reversed[n++] = static_cast<char>('0' + rest % 10);
    rest /= 10;
  } while (rest != 0);
  for (std::size_t i = 0; i < n; ++i) buffer[i] = reversed[n - 1 - i];
  return n;
}

u128 value_of(std::string_view digits) {
  u128 value = 0;
  for (char c : digits) value = value * 10 + static_cast<unsigned>(c - '0');
  return value;
}

bool all_zeros(std::string_view digits) {
  return digits.find_first_not_of('0') == std::string_view::npos;
}

[[gnu::always_inline]] inline void charge(const ArithmeticContext &context, std::uint64_t units) {
  if (context.work == nullptr) return;
  *context.work += units;
  if (context.limits != nullptr && *context.work > context.limits->work) {
    limit_passed(Limit::work, *context.limits);
  }
}

std::uint64_t units(long long n) {
  return n > 0 ? static_cast<std::uint64_t>(n) : 0;
}

}  // namespace

// The representation, for this file only.
class NumberAccess {
 public:
  static bool is_small(const Number &n) { return n.large_ == nullptr; }
  static u128 small(const Number &n) { return n.small_; }
  static const std::string &large(const Number &n) { return *n.large_; }

  static Number make(bool negative, u128 coefficient, long long exponent) {
    Number n;
    if (coefficient != 0) set(n, negative, coefficient, exponent, digits_in(coefficient));
    return n;
  }

  // Any n becomes the small number: coefficient of length digits (1 for zero).
  static void assign(Number &n, bool negative, u128 coefficient, long long exponent,
                     long long length) {
    if (n.large_ != nullptr) {
      assign_dropping(n, negative, coefficient, exponent, length);
    } else {
      set(n, negative, coefficient, exponent, length);
    }
  }

  // Apart, and last, so that the callers' common path keeps nothing across a call.
  [[gnu::noinline]] static void assign_dropping(Number &n, bool negative, u128 coefficient,
                                                long long exponent, long long length) {
    n.large_.reset();
    set(n, negative, coefficient, exponent, length);
  }

  // n is zero as Number() made it; coefficient is not zero and has length digits.
  static void set(Number &n, bool negative, u128 coefficient, long long exponent,
                  long long length) {
    n.negative_ = negative;
    n.small_ = coefficient;
    n.exponent_ = exponent;
    n.count_ = static_cast<std::uint32_t>(length);
  }

  // digits has no leading zeros, or is "0".
  static Number make(bool negative, std::string digits, long long exponent) {
    if (static_cast<long long>(digits.size()) <= small_digits) {
      return make(negative, value_of(digits), exponent);
    }
    Number n;
    n.negative_ = negative;
    n.count_ = static_cast<std::uint32_t>(digits.size());
    n.large_ = std::make_shared<const std::string>(std::move(digits));
    n.exponent_ = exponent;
    return n;
  }

  // The coefficient's digits, through buffer when it is small.
  static std::string_view digits(const Number &n, std::array<char, 40> &buffer) {
    if (!is_small(n)) return *n.large_;
    return {buffer.data(), render(n.small_, buffer.data())};
  }
};

Number Number::from_integer(long long value) {
  const bool negative = value < 0;
  const auto magnitude = negative ? ~static_cast<unsigned long long>(value) + 1
                                  : static_cast<unsigned long long>(value);
  return NumberAccess::make(negative, u128{magnitude}, 0);
}

bool Number::is_zero() const {
  return large_ == nullptr && NumberAccess::small(*this) == 0;
}

int Number::digit(std::size_t index) const {
  if (index >= count_) return 0;
  if (large_ != nullptr) return (*large_)[index] - '0';
  const auto below = static_cast<long long>(count_ - 1 - index);
  return static_cast<int>(divide_by_power(small_, below) % 10);
}

namespace {

long long length_of(const Number &n) {
  return static_cast<long long>(n.digit_count());
}

// ---------------------------------------------------------------------------------------
// Layout: PostOp's choice between plain and exponential notation.

struct Layout {
  bool exponential = false;
  long long before_point = 1;  // digits before the point, in exponential notation
  long long shown_exponent = 0;
};

Layout layout_of(long long length, long long exponent, const NumericSettings &settings) {
  Layout layout;
  const long long position = exponent + length;  // of the point, counted from the left
  // At most DIGITS digits before the point, and at most five zeros after it before the
  // first digit.
  if (position <= settings.digits && position >= -5) return layout;
  layout.exponential = true;
  layout.shown_exponent = position - 1;
  if (settings.form == NumericForm::engineering) {
    long long extra = layout.shown_exponent % 3;
    if (extra < 0) extra += 3;
    layout.shown_exponent -= extra;
    layout.before_point = extra + 1;
  }
  return layout;
}

enum class Range { ok, overflow, underflow };

Range range_of(const Layout &layout) {
  if (!layout.exponential) return Range::ok;
  if (layout.shown_exponent > max_exponent) return Range::overflow;
  if (layout.shown_exponent < -max_exponent) return Range::underflow;
  return Range::ok;
}

// The end of PostOp for a rounded coefficient: the number as reading its text would give it
// (the zeros plain notation shows after the digits, and those engineering notation needs
// before the point, become digits), and whether its exponent is in range.
// out is zero as Number() made it; length is the value's count of digits.
// finish_small takes the common case, plain notation with no zeros to add, on the way;
// finish_small_laid_out the others.
[[gnu::noinline]] Range finish_small_laid_out(bool negative, u128 value, long long length,
                                              long long exponent, const NumericSettings &settings,
                                              Number &out) {
  const Layout layout = layout_of(length, exponent, settings);
  if (layout.exponential) {
    if (length < layout.before_point) {
      const long long pad = layout.before_point - length;
      value *= ten_to(pad);
      exponent -= pad;
      length += pad;
    }
  } else if (exponent > 0) {
    if (length + exponent <= small_digits) {
      value *= ten_to(exponent);
      length += exponent;
    } else {
      std::array<char, 40> buffer{};
      std::string digits(buffer.data(), render(value, buffer.data()));
      digits.append(static_cast<std::size_t>(exponent), '0');
      out = NumberAccess::make(negative, std::move(digits), 0);
      return Range::ok;
    }
    exponent = 0;
  }
  NumberAccess::set(out, negative, value, exponent, length);
  return range_of(layout);
}

[[gnu::always_inline]] inline Range finish_small(bool negative, u128 value, long long length,
                                                 long long exponent,
                                                 const NumericSettings &settings, Number &out) {
  if (value == 0) return Range::ok;
  const long long position = exponent + length;  // as in layout_of
  if (exponent <= 0 && position >= -5 && position <= settings.digits) {
    NumberAccess::set(out, negative, value, exponent, length);
    return Range::ok;
  }
  return finish_small_laid_out(negative, value, length, exponent, settings, out);
}

Range finish_wide(bool negative, std::string digits, long long exponent,
                  const NumericSettings &settings, Number &out) {
  if (digits[0] == '0') {
    out = Number();
    return Range::ok;
  }
  const auto length = static_cast<long long>(digits.size());
  const Layout layout = layout_of(length, exponent, settings);
  if (layout.exponential) {
    if (length < layout.before_point) {
      const long long pad = layout.before_point - length;
      digits.append(static_cast<std::size_t>(pad), '0');
      exponent -= pad;
    }
  } else if (exponent > 0) {
    digits.append(static_cast<std::size_t>(exponent), '0');
    exponent = 0;
  }
  out = NumberAccess::make(negative, std::move(digits), exponent);
  return range_of(layout);
}

// PostOp's rounding of a value of length digits, more than DIGITS, half up: the digit after
// the last kept decides. Returns the count of digits left.
[[gnu::always_inline]] inline long long round_small(u128 &value, long long &exponent,
                                                    long long length, long long digits) {
  const long long dropped = length - digits;
  const u128 head = divide_by_power(value, dropped - 1) + 5;  // DIGITS + 1 digits, plus 5
  if (head >= ten_to(digits + 1)) {  // a carry: 999.5 becomes 1000, one digit more
    value = ten_to(digits - 1);
    exponent += dropped + 1;
  } else {
    value = divide_by_power(head, 1);
    exponent += dropped;
  }
  return digits;
}

// Adds one to a string of digits; true when it carries out of the first (all were nines,
// and are now zeros).
bool increment(std::string &digits) {
  for (auto c = digits.rbegin(); c != digits.rend(); ++c) {
    if (*c != '9') {
      ++*c;
      return false;
    }
    *c = '0';
  }
  return true;
}

void round_wide(std::string &digits, long long &exponent, long long keep) {
  const auto length = static_cast<long long>(digits.size());
  if (length <= keep) return;
  const bool up = digits[static_cast<std::size_t>(keep)] >= '5';
  digits.resize(static_cast<std::size_t>(keep));
  exponent += length - keep;
  if (up && increment(digits)) {
    digits[0] = '1';
    exponent += 1;
  }
}

[[gnu::always_inline]] inline void strip_small(u128 &value, long long &exponent,
                                               long long &length) {
  if (value == 0) return;
  while (divisible_by_power(value, 1)) {
    value = divide_by_power(value, 1);
    ++exponent;
    --length;
  }
}

void strip_wide(std::string &digits, long long &exponent) {
  if (digits[0] == '0') return;
  const std::size_t last = digits.find_last_not_of('0');
  exponent += static_cast<long long>(digits.size() - 1 - last);
  digits.resize(last + 1);
}

// A result before PostOp.
struct SmallResult {
  bool negative = false;
  u128 value = 0;
  long long exponent = 0;
  long long length = 0;  // of value, where the operation knows it; 0 when not counted
};

struct WideResult {
  bool negative = false;
  std::string digits = "0";  // no leading zeros
  long long exponent = 0;
};

[[gnu::always_inline]] inline Range post_op_small(SmallResult &r, long long digits, bool strip,
                                                  const NumericSettings &settings, Number &out) {
  long long length = r.length != 0 ? r.length : digits_in(r.value);
  if (length > digits) length = round_small(r.value, r.exponent, length, digits);
  if (strip) strip_small(r.value, r.exponent, length);
  return finish_small(r.negative, r.value, length, r.exponent, settings, out);
}

Range post_op_wide(WideResult r, long long digits, bool strip, const NumericSettings &settings,
                   Number &out) {
  round_wide(r.digits, r.exponent, digits);
  if (r.digits[0] == '0') {
    out = Number();
    return Range::ok;
  }
  if (strip) strip_wide(r.digits, r.exponent);
  return finish_wide(r.negative, std::move(r.digits), r.exponent, settings, out);
}

// ---------------------------------------------------------------------------------------
// Prepare: an operand without leading zeros, cut (not rounded) to DIGITS + 1 digits.

struct SmallOperand {
  bool negative = false;
  u128 value = 0;
  long long length = 1;
  long long exponent = 0;
};

struct WideOperand {
  bool negative = false;
  std::string digits;
  long long exponent = 0;
  long long length() const { return static_cast<long long>(digits.size()); }
  bool is_zero() const { return digits[0] == '0'; }
};

// The first keep digits of a long coefficient (keep at most 38); returned, not stored through
// a reference, so that the caller's operand stays in registers.
[[gnu::noinline]] SmallOperand prepare_long(const Number &n, long long keep) {
  return {
      n.negative(),
      value_of(std::string_view(NumberAccess::large(n)).substr(0, static_cast<std::size_t>(keep))),
      keep, n.exponent() + length_of(n) - keep};
}

[[gnu::always_inline]] inline bool prepare_small(const Number &n, long long digits,
                                                 SmallOperand &out) {
  const long long keep = digits + 1;
  if (!NumberAccess::is_small(n)) {
    if (keep > small_digits) return false;
    out = prepare_long(n, keep);
    return true;
  }
  out.negative = n.negative();
  out.exponent = n.exponent();
  out.value = NumberAccess::small(n);
  out.length = length_of(n);
  if (out.length > keep) {
    out.value = divide_by_power(out.value, out.length - keep);
    out.exponent += out.length - keep;
    out.length = keep;
  }
  if (out.value == 0) out.exponent = 0;
  return true;
}

WideOperand prepare_wide(const Number &n, long long digits) {
  std::array<char, 40> buffer{};
  std::string_view all = NumberAccess::digits(n, buffer);
  WideOperand out;
  out.negative = n.negative();
  out.exponent = n.exponent();
  const auto keep = static_cast<std::size_t>(digits + 1);
  if (all.size() > keep) {
    out.exponent += static_cast<long long>(all.size() - keep);
    all = all.substr(0, keep);
  }
  out.digits.assign(all);
  if (out.is_zero()) out.exponent = 0;
  return out;
}

// Whether the operand has a non-zero digit past the first DIGITS, as LOSTDIGITS asks.
bool loses_digits(const Number &n, long long digits, const ArithmeticContext &context) {
  const long long length = length_of(n);
  if (length <= digits) return false;
  if (NumberAccess::is_small(n))
    return !divisible_by_power(NumberAccess::small(n), length - digits);
  charge(context, units(length - digits));
  return !all_zeros(
      std::string_view(NumberAccess::large(n)).substr(static_cast<std::size_t>(digits)));
}

// ---------------------------------------------------------------------------------------
// AddSubComp. The operands are aligned on the more significant one's leading digit and cut
// to NowDigits + 1 digits from there; the result is rounded to NowDigits digits counted from
// that same place (or from a carry beyond it), so that 1E9 - 2 is 1.00000000E+9 at DIGITS 9.

struct Alignment {
  long long shift1, shift2;  // zeros put before each operand's digits
  long long size;            // SigDigits: the digits both are cut or padded to
  long long exponent;        // of the last of them
};

Alignment align(long long length1, long long exponent1, long long length2, long long exponent2,
                long long now) {
  const long long top1 = exponent1 + length1;
  const long long top2 = exponent2 + length2;
  const long long top = std::max(top1, top2);
  Alignment a{};
  // No point shifting further than the digits kept.
  a.shift1 = std::min(top - top1, now + 1);
  a.shift2 = std::min(top - top2, now + 1);
  a.size = std::min(std::max(a.shift1 + length1, a.shift2 + length2), now + 1);
  a.exponent = top - a.size;
  return a;
}

// The operand's digits after shift zeros, cut or padded with zeros to size digits.
template <class T>
[[gnu::always_inline]] inline T window_small(T value, long long length, long long shift,
                                             long long size) {
  const long long total = shift + length;
  if (total >= size) return divide_by_power(value, total - size);
  return value * power_of_ten<T>(size - total);
}

// The sum or difference of the aligned operands in T, rounded to NowDigits from the top of
// the window (or of a carry beyond it).
template <class T>
[[gnu::always_inline]] inline void add_windows(const SmallOperand &a, const SmallOperand &b,
                                               bool negative2, const Alignment &al, long long now,
                                               SmallResult &out) {
  const T w1 = window_small(static_cast<T>(a.value), a.length, al.shift1, al.size);
  const T w2 = window_small(static_cast<T>(b.value), b.length, al.shift2, al.size);
  T sum = 0;
  bool negative = false;
  if (a.negative == negative2) {
    sum = w1 + w2;
    negative = a.negative;
  } else if (w1 >= w2) {
    sum = w1 - w2;
    negative = a.negative;
  } else {
    sum = w2 - w1;
    negative = negative2;
  }
  long long exponent = al.exponent;
  long long size = al.size;
  long long length = digits_in(sum);
  if (length > size) ++size;  // the carry digit counts
  const long long drop = size - now;
  if (drop > 0) {
    const long long keep = length - drop;
    length = keep;
    if (keep > 0) {
      const T head = divide_by_power(sum, drop - 1) + 5;
      if (head >= power_of_ten<T>(keep + 1)) {
        // A carry: the extra digit stays unless it makes one too many.
        if (keep < now) {
          sum = power_of_ten<T>(keep);
          ++length;
        } else {
          sum = power_of_ten<T>(keep - 1);
          ++exponent;
        }
      } else {
        sum = divide_by_power(head, 1);
      }
      exponent += drop;
    } else {
      sum = 0;
      length = 1;
    }
  }
  out = {negative && sum != 0, sum, exponent, length};
}

// False when the digits would not fit: the window and a carry must.
[[gnu::always_inline]] inline bool add_small(const SmallOperand &a, const SmallOperand &b,
                                             bool subtract, long long now, SmallResult &out) {
  if (b.value == 0) {
    out = {a.negative, a.value, a.exponent, a.length};
    return true;
  }
  if (a.value == 0) {
    out = {b.negative != subtract, b.value, b.exponent, b.length};
    return true;
  }
  // Where both operands lie within NowDigits digits of each other's, the window holds them
  // whole, from the top one's first digit to the lower exponent: the sum is exact, and
  // needs no rounding unless a carry makes it longer than NowDigits.
  const long long low = std::min(a.exponent, b.exponent);
  const long long span = std::max(a.exponent + a.length, b.exponent + b.length) - low;
  if (span <= now && span <= 18) {
    const std::uint64_t w1 =
        static_cast<std::uint64_t>(a.value) * power_of_ten<std::uint64_t>(a.exponent - low);
    const std::uint64_t w2 =
        static_cast<std::uint64_t>(b.value) * power_of_ten<std::uint64_t>(b.exponent - low);
    const bool negative2 = b.negative != subtract;
    std::uint64_t sum = 0;
    bool negative = a.negative;
    if (a.negative == negative2) {
      sum = w1 + w2;
    } else if (w1 >= w2) {
      sum = w1 - w2;
    } else {
      sum = w2 - w1;
      negative = negative2;
    }
    const long long length = digits_in(sum);
    if (length <= now) {
      out = {negative && sum != 0, sum, low, length};
      return true;
    }
  }
  const Alignment al = align(a.length, a.exponent, b.length, b.exponent, now);
  if (al.size + 1 > small_digits) return false;
  // Windows of at most 18 digits and operands of at most 19: the sum is below 2 * 10^18.
  if (al.size <= 18 && a.length <= 19 && b.length <= 19) {
    add_windows<std::uint64_t>(a, b, b.negative != subtract, al, now, out);
  } else {
    add_windows<u128>(a, b, b.negative != subtract, al, now, out);
  }
  return true;
}

std::string window_wide(std::string_view digits, long long shift, long long size) {
  std::string w(static_cast<std::size_t>(size), '0');
  if (shift < size) {
    const auto count = std::min(static_cast<long long>(digits.size()), size - shift);
    std::copy_n(digits.begin(), count, w.begin() + static_cast<std::ptrdiff_t>(shift));
  }
  return w;
}

std::string without_leading_zeros(std::string digits) {
  const std::size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) return "0";
  digits.erase(0, first);
  return digits;
}

// a + b for strings of equal length.
std::string add_digits(const std::string &a, const std::string &b) {
  std::string sum(a.size() + 1, '0');
  int carry = 0;
  for (std::size_t i = a.size(); i-- > 0;) {
    const int total = (a[i] - '0') + (b[i] - '0') + carry;
    carry = total >= 10 ? 1 : 0;
    sum[i + 1] = static_cast<char>('0' + total - 10 * carry);
  }
  sum[0] = static_cast<char>('0' + carry);
  return without_leading_zeros(std::move(sum));
}

// a - b for strings of equal length, a >= b.
std::string subtract_digits(const std::string &a, const std::string &b) {
  std::string difference(a.size(), '0');
  int borrow = 0;
  for (std::size_t i = a.size(); i-- > 0;) {
    int digit = (a[i] - '0') - (b[i] - '0') - borrow;
    borrow = digit < 0 ? 1 : 0;
    difference[i] = static_cast<char>('0' + digit + 10 * borrow);
  }
  return without_leading_zeros(std::move(difference));
}

WideResult add_wide(const WideOperand &a, const WideOperand &b, bool subtract, long long now,
                    const ArithmeticContext &context) {
  if (b.is_zero()) return {a.negative, a.digits, a.exponent};
  if (a.is_zero()) return {b.negative != subtract, b.digits, b.exponent};
  const Alignment al = align(a.length(), a.exponent, b.length(), b.exponent, now);
  charge(context, units(al.size));
  const std::string w1 = window_wide(a.digits, al.shift1, al.size);
  const std::string w2 = window_wide(b.digits, al.shift2, al.size);
  const bool negative2 = b.negative != subtract;
  WideResult r;
  r.exponent = al.exponent;
  if (a.negative == negative2) {
    r.digits = add_digits(w1, w2);
    r.negative = a.negative;
  } else {
    const int order = w1.compare(w2);
    if (order == 0) return r;
    r.digits = order > 0 ? subtract_digits(w1, w2) : subtract_digits(w2, w1);
    r.negative = order > 0 ? a.negative : negative2;
  }
  long long size = al.size;
  const auto length = static_cast<long long>(r.digits.size());
  if (length > size) ++size;
  const long long drop = size - now;
  if (drop > 0) {
    const long long keep = length - drop;
    if (keep > 0) {
      const bool up = r.digits[static_cast<std::size_t>(keep)] >= '5';
      r.digits.resize(static_cast<std::size_t>(keep));
      if (up && increment(r.digits)) {
        r.digits[0] = '1';
        if (keep < now) {
          r.digits.push_back('0');
        } else {
          ++r.exponent;
        }
      }
      r.exponent += drop;
    } else {
      r = WideResult();
    }
  }
  return r;
}

// ---------------------------------------------------------------------------------------
// Limbs: base 10^9 digits, least significant first, for products and quotients.

constexpr std::uint64_t limb_base = 1'000'000'000;
using Limbs = std::vector<std::uint32_t>;

void trim(Limbs &a) {
  while (!a.empty() && a.back() == 0) a.pop_back();
}

Limbs to_limbs(std::string_view digits) {
  Limbs out;
  out.reserve(digits.size() / 9 + 1);
  for (std::size_t end = digits.size(); end > 0;) {
    const std::size_t start = end >= 9 ? end - 9 : 0;
    std::uint32_t limb = 0;
    for (std::size_t i = start; i < end; ++i) {
      limb = limb * 10 + static_cast<std::uint32_t>(digits[i] - '0');
    }
    out.push_back(limb);
    end = start;
  }
  trim(out);
  return out;
}

std::string from_limbs(const Limbs &a) {
  if (a.empty()) return "0";
  std::string out = std::to_string(a.back());
  out.reserve(out.size() + 9 * (a.size() - 1));
  std::array<char, 9> group{};
  for (std::size_t i = a.size() - 1; i-- > 0;) {
    std::uint32_t limb = a[i];
    for (std::size_t k = 9; k-- > 0;) {
      group[k] = static_cast<char>('0' + limb % 10);
      limb /= 10;
    }
    out.append(group.data(), group.size());
  }
  return out;
}

Limbs multiply_limbs(const Limbs &a, const Limbs &b) {
  if (a.empty() || b.empty()) return {};
  Limbs product(a.size() + b.size(), 0);
  for (std::size_t i = 0; i < a.size(); ++i) {
    const std::uint64_t ai = a[i];
    if (ai == 0) continue;
    std::uint64_t carry = 0;
    for (std::size_t j = 0; j < b.size(); ++j) {
      const std::uint64_t t = ai * b[j] + product[i + j] + carry;
      carry = t / limb_base;
      product[i + j] = static_cast<std::uint32_t>(t - carry * limb_base);
    }
    product[i + b.size()] = static_cast<std::uint32_t>(carry);
  }
  trim(product);
  return product;
}

int compare_limbs(const Limbs &a, const Limbs &b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  for (std::size_t i = a.size(); i-- > 0;) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  }
  return 0;
}

// a / d and a % d for a single limb d.
std::uint32_t divide_limbs_short(Limbs &a, std::uint32_t d) {
  std::uint64_t remainder = 0;
  for (std::size_t i = a.size(); i-- > 0;) {
    const std::uint64_t current = remainder * limb_base + a[i];
    a[i] = static_cast<std::uint32_t>(current / d);
    remainder = current % d;
  }
  trim(a);
  return static_cast<std::uint32_t>(remainder);
}

void multiply_limbs_short(Limbs &a, std::uint32_t m) {
  std::uint64_t carry = 0;
  for (std::uint32_t &limb : a) {
    const std::uint64_t t = std::uint64_t{limb} * m + carry;
    carry = t / limb_base;
    limb = static_cast<std::uint32_t>(t - carry * limb_base);
  }
  if (carry != 0) a.push_back(static_cast<std::uint32_t>(carry));
}

// Long division (Knuth's algorithm D) in base 10^9: quotient and remainder of u / v, v not
// zero.
void divide_limbs(const Limbs &u_in, const Limbs &v_in, Limbs &quotient, Limbs &remainder) {
  if (compare_limbs(u_in, v_in) < 0) {
    quotient.clear();
    remainder = u_in;
    return;
  }
  if (v_in.size() == 1) {
    quotient = u_in;
    const std::uint32_t r = divide_limbs_short(quotient, v_in[0]);
    remainder.clear();
    if (r != 0) remainder.push_back(r);
    return;
  }
  // Scaled so that the divisor's top limb is at least half the base, which keeps each
  // estimated quotient limb at most two too large.
  const auto scale = static_cast<std::uint32_t>(limb_base / (std::uint64_t{v_in.back()} + 1));
  Limbs u = u_in;
  Limbs v = v_in;
  multiply_limbs_short(u, scale);
  multiply_limbs_short(v, scale);
  if (u.size() == u_in.size()) u.push_back(0);
  const std::size_t n = v.size();
  const std::size_t m = u.size() - n - 1;
  quotient.assign(m + 1, 0);
  const std::uint64_t top = v[n - 1];
  const std::uint64_t next = v[n - 2];
  for (std::size_t j = m + 1; j-- > 0;) {
    const std::uint64_t numerator = std::uint64_t{u[j + n]} * limb_base + u[j + n - 1];
    std::uint64_t estimate = numerator / top;
    std::uint64_t rest = numerator % top;
    while (estimate >= limb_base || estimate * next > rest * limb_base + u[j + n - 2]) {
      --estimate;
      rest += top;
      if (rest >= limb_base) break;
    }
    // u[j .. j+n] -= estimate * v
    std::uint64_t carry = 0;
    std::int64_t borrow = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint64_t p = estimate * v[i] + carry;
      carry = p / limb_base;
      std::int64_t t =
          std::int64_t{u[i + j]} - static_cast<std::int64_t>(p - carry * limb_base) - borrow;
      borrow = t < 0 ? 1 : 0;
      u[i + j] = static_cast<std::uint32_t>(t + borrow * static_cast<std::int64_t>(limb_base));
    }
    std::int64_t t = std::int64_t{u[j + n]} - static_cast<std::int64_t>(carry) - borrow;
    if (t < 0) {
      // One too large: add the divisor back.
      --estimate;
      std::uint64_t c = 0;
      for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t s = std::uint64_t{u[i + j]} + v[i] + c;
        c = s >= limb_base ? 1 : 0;
        u[i + j] = static_cast<std::uint32_t>(s - c * limb_base);
      }
      t += static_cast<std::int64_t>(c);
    }
    u[j + n] = static_cast<std::uint32_t>(t);
    quotient[j] = static_cast<std::uint32_t>(estimate);
  }
  trim(quotient);
  u.resize(n);
  trim(u);
  divide_limbs_short(u, scale);
  remainder = std::move(u);
}

std::uint64_t limb_count(long long digits) {
  return units(digits / 9 + 1);
}

// ---------------------------------------------------------------------------------------
// Multiply and DivType.

[[gnu::always_inline]] inline bool multiply_small(const SmallOperand &a, const SmallOperand &b,
                                                  SmallResult &out) {
  if (a.length + b.length > small_digits) return false;
  out = {a.negative != b.negative, a.value * b.value, a.exponent + b.exponent};
  return true;
}

WideResult multiply_wide(const WideOperand &a, const WideOperand &b,
                         const ArithmeticContext &context) {
  WideResult r;
  if (a.is_zero() || b.is_zero()) return r;
  // Trailing zeros take no part in the product: 1.000 ** n stays cheap.
  const std::size_t last1 = a.digits.find_last_not_of('0');
  const std::size_t last2 = b.digits.find_last_not_of('0');
  const std::string_view d1 = std::string_view(a.digits).substr(0, last1 + 1);
  const std::string_view d2 = std::string_view(b.digits).substr(0, last2 + 1);
  charge(context,
         units(a.length() + b.length()) + limb_count(static_cast<long long>(d1.size())) *
                                              limb_count(static_cast<long long>(d2.size())));
  r.digits = from_limbs(multiply_limbs(to_limbs(d1), to_limbs(d2)));
  r.digits.append((a.digits.size() - 1 - last1) + (b.digits.size() - 1 - last2), '0');
  r.negative = a.negative != b.negative;
  r.exponent = a.exponent + b.exponent;
  return r;
}

enum class Division { ok, too_long };

// '/': DIGITS + 1 digits of the quotient or more, cut; PostOp rounds them.
[[gnu::always_inline]] inline bool divide_small(const SmallOperand &a, const SmallOperand &b,
                                                long long digits, SmallResult &out) {
  const long long shift = digits + 1 - a.length + b.length;
  u128 numerator = 0;
  if (shift >= 0) {
    if (a.length + shift > small_digits) return false;
    numerator = a.value * ten_to(shift);
  } else {
    numerator = divide_by_power(a.value, -shift);
  }
  u128 q = 0;
  if (numerator <= u64_top && b.value <= u64_top) {
    q = static_cast<std::uint64_t>(numerator) / static_cast<std::uint64_t>(b.value);
  } else {
    q = numerator / b.value;
  }
  out = {a.negative != b.negative, q, a.exponent - b.exponent - shift};
  return true;
}

WideResult divide_wide(const WideOperand &a, const WideOperand &b, long long digits,
                       const ArithmeticContext &context) {
  const long long shift = digits + 1 - a.length() + b.length();
  std::string numerator;
  if (shift >= 0) {
    numerator = a.digits;
    numerator.append(static_cast<std::size_t>(shift), '0');
  } else {
    numerator = a.digits.substr(0, static_cast<std::size_t>(a.length() + shift));
  }
  charge(context, units(static_cast<long long>(numerator.size()) + b.length()) +
                      limb_count(digits + 2) * limb_count(b.length()));
  Limbs q;
  Limbs rest;
  divide_limbs(to_limbs(numerator), to_limbs(b.digits), q, rest);
  return {a.negative != b.negative, from_limbs(q), a.exponent - b.exponent - shift};
}

// '%' and '//' once the quotient is known to have at most DIGITS + 1 digits. The remainder
// is a - q * b exactly, its last digit where the last of either operand's is.
[[gnu::always_inline]] inline bool whole_divide_small(const SmallOperand &a, const SmallOperand &b,
                                                      Operation op, long long digits,
                                                      SmallResult &out, Division &division) {
  const long long low = std::min(a.exponent, b.exponent);
  const long long shift1 = a.exponent - low;
  const long long shift2 = b.exponent - low;
  if (a.length + shift1 > small_digits || b.length + shift2 > small_digits) return false;
  u128 q = 0;
  u128 r = 0;
  if (a.length + shift1 <= 19 && b.length + shift2 <= 19) {  // below 10^19: 64 bits
    const std::uint64_t x =
        static_cast<std::uint64_t>(a.value) * power10_64[static_cast<std::size_t>(shift1)];
    const std::uint64_t y =
        static_cast<std::uint64_t>(b.value) * power10_64[static_cast<std::size_t>(shift2)];
    q = x / y;
    r = x % y;
  } else {
    const u128 x = a.value * ten_to(shift1);
    const u128 y = b.value * ten_to(shift2);
    q = x / y;
    r = x % y;
  }
  if (q != 0 && digits_in(q) > digits) {
    division = Division::too_long;
    return true;
  }
  division = Division::ok;
  if (op == Operation::integer_divide) {
    out = {a.negative != b.negative && q != 0, q, 0};
  } else {
    out = {a.negative && r != 0, r, low};
  }
  return true;
}

Division whole_divide_wide(const WideOperand &a, const WideOperand &b, Operation op,
                           long long digits, const ArithmeticContext &context, WideResult &out) {
  const long long low = std::min(a.exponent, b.exponent);
  std::string x = a.digits;
  x.append(static_cast<std::size_t>(a.exponent - low), '0');
  std::string y = b.digits;
  y.append(static_cast<std::size_t>(b.exponent - low), '0');
  charge(context, units(static_cast<long long>(x.size()) + static_cast<long long>(y.size())) +
                      limb_count(digits + 2) * limb_count(static_cast<long long>(y.size())));
  Limbs q;
  Limbs r;
  divide_limbs(to_limbs(x), to_limbs(y), q, r);
  std::string quotient = from_limbs(q);
  if (quotient != "0" && static_cast<long long>(quotient.size()) > digits) {
    return Division::too_long;
  }
  if (op == Operation::integer_divide) {
    out = {a.negative != b.negative, std::move(quotient), 0};
  } else {
    out = {a.negative, from_limbs(r), low};
  }
  if (out.digits == "0") out = WideResult();
  return Division::ok;
}

// ---------------------------------------------------------------------------------------
// Errors.

constexpr std::string_view operator_names[] = {"+", "-", "*", "/", "%", "//", "**"};

std::string_view operator_name(Operation op) {
  return operator_names[static_cast<std::size_t>(op)];
}

// An operand as an error message shows it: all its digits.
std::string operand_text(const Number &n, const NumericSettings &settings) {
  NumericSettings exact = settings;
  exact.digits = static_cast<int>(
      std::max<long long>(settings.digits, std::min<long long>(length_of(n), INT_MAX)));
  return format(n, exact);
}

[[noreturn]] void raise_range(Range range, const Number &left, std::string_view op,
                              const Number &right, const NumericSettings &settings) {
  throw RexxError(42, range == Range::overflow ? 1 : 2,
                  {operand_text(left, settings), op, operand_text(right, settings)});
}

[[noreturn]] void raise_zero_divisor() {
  throw RexxError(42, 3, std::vector<std::string>{});
}

[[noreturn]] void raise_too_long(Operation op, const Number &left, const Number &right,
                                 const NumericSettings &settings) {
  throw RexxError(26, op == Operation::integer_divide ? 11 : 12,
                  {operand_text(left, settings), operand_text(right, settings),
                   std::to_string(settings.digits)});
}

// ---------------------------------------------------------------------------------------
// ArithOp for every operator but '**', at the settings' DIGITS (which '**' raises), with
// LOSTDIGITS already dealt with. The range of the result's exponent is returned, not raised,
// since '**' words its own error.

bool strips(Operation op) {
  return op == Operation::divide || op == Operation::power;
}

// out is zero as Number() made it.
// Each operator's path has its own operands and result, so that those of one held in
// memory for a call do not keep the others' there.
[[gnu::always_inline]] inline bool add_arith_small(bool subtract, const Number &left,
                                                   const Number &right,
                                                   const NumericSettings &settings,
                                                   const ArithmeticContext &context, Number &out,
                                                   Range &range) {
  const long long digits = settings.digits;
  SmallOperand a;
  SmallOperand b;
  if (!prepare_small(left, digits, a) || !prepare_small(right, digits, b)) return false;
  SmallResult r;
  if (!add_small(a, b, subtract, digits, r)) return false;
  charge(context, units(a.length + b.length));
  range = post_op_small(r, digits, false, settings, out);
  return true;
}

[[gnu::always_inline]] inline bool multiply_arith_small(const Number &left, const Number &right,
                                                        const NumericSettings &settings,
                                                        const ArithmeticContext &context,
                                                        Number &out, Range &range) {
  const long long digits = settings.digits;
  SmallOperand a;
  SmallOperand b;
  if (!prepare_small(left, digits, a) || !prepare_small(right, digits, b)) return false;
  SmallResult r;
  if (!multiply_small(a, b, r)) return false;
  charge(context, units(a.length + b.length));
  range = post_op_small(r, digits, false, settings, out);
  return true;
}

[[gnu::noinline]] bool divide_arith_small(Operation op, const Number &left, const Number &right,
                                          const NumericSettings &settings,
                                          const ArithmeticContext &context, Number &out,
                                          Range &range) {
  const long long digits = settings.digits;
  SmallOperand a;
  SmallOperand b;
  if (!prepare_small(left, digits, a) || !prepare_small(right, digits, b)) return false;
  SmallResult r;
  switch (op) {
    case Operation::divide:
    case Operation::integer_divide:
    case Operation::remainder: {
      if (b.value == 0) raise_zero_divisor();
      if (a.value == 0) break;
      if (op == Operation::divide) {
        if (!divide_small(a, b, digits, r)) return false;
        break;
      }
      const long long int_digits = a.length - b.length + a.exponent - b.exponent;
      if (int_digits < 0) {
        if (op == Operation::remainder) r = {a.negative, a.value, a.exponent};
        break;
      }
      // The quotient has at least int_digits digits.
      if (int_digits > digits) raise_too_long(op, left, right, settings);
      Division division = Division::ok;
      if (!whole_divide_small(a, b, op, digits, r, division)) return false;
      if (division == Division::too_long) raise_too_long(op, left, right, settings);
      break;
    }
    default:
      return false;
  }
  charge(context, units(a.length + b.length));
  range = post_op_small(r, digits, strips(op), settings, out);
  return true;
}

bool arith_small(Operation op, const Number &left, const Number &right,
                 const NumericSettings &settings, const ArithmeticContext &context, Number &out,
                 Range &range) {
  switch (op) {
    case Operation::add:
    case Operation::subtract:
      return add_arith_small(op == Operation::subtract, left, right, settings, context, out, range);
    case Operation::multiply:
      return multiply_arith_small(left, right, settings, context, out, range);
    case Operation::power:
      return false;
    default:
      return divide_arith_small(op, left, right, settings, context, out, range);
  }
}

Range arith_wide(Operation op, const Number &left, const Number &right,
                 const NumericSettings &settings, const ArithmeticContext &context, Number &out) {
  const long long digits = settings.digits;
  const WideOperand a = prepare_wide(left, digits);
  const WideOperand b = prepare_wide(right, digits);
  charge(context, units(a.length() + b.length()));
  WideResult r;
  switch (op) {
    case Operation::add:
    case Operation::subtract:
      r = add_wide(a, b, op == Operation::subtract, digits, context);
      break;
    case Operation::multiply:
      r = multiply_wide(a, b, context);
      break;
    case Operation::divide:
    case Operation::integer_divide:
    case Operation::remainder: {
      if (b.is_zero()) raise_zero_divisor();
      if (a.is_zero()) break;
      if (op == Operation::divide) {
        r = divide_wide(a, b, digits, context);
        break;
      }
      const long long int_digits = a.length() - b.length() + a.exponent - b.exponent;
      if (int_digits < 0) {
        if (op == Operation::remainder) r = {a.negative, a.digits, a.exponent};
        break;
      }
      if (int_digits > digits) raise_too_long(op, left, right, settings);
      if (whole_divide_wide(a, b, op, digits, context, r) == Division::too_long) {
        raise_too_long(op, left, right, settings);
      }
      break;
    }
    case Operation::power:
      break;
  }
  return post_op_wide(std::move(r), digits, strips(op), settings, out);
}

// out is zero as Number() made it.
Range arith(Operation op, const Number &left, const Number &right, const NumericSettings &settings,
            const ArithmeticContext &context, bool fast, Number &out) {
  Range range = Range::ok;
  if (fast && arith_small(op, left, right, settings, context, out, range)) return range;
  return arith_wide(op, left, right, settings, context, out);
}

// PostOp alone, for '**': a's coefficient rounded to DIGITS, its trailing zeros removed.
Range post_op_number(const Number &a, const NumericSettings &settings, Number &out) {
  if (NumberAccess::is_small(a)) {
    SmallResult r{a.negative(), NumberAccess::small(a), a.exponent(), length_of(a)};
    return post_op_small(r, settings.digits, true, settings, out);
  }
  return post_op_wide({a.negative(), NumberAccess::large(a), a.exponent()}, settings.digits, true,
                      settings, out);
}

// The bits of a whole number's digits, most significant first: in 128 bits while they fit.
class Bits {
 public:
  Bits(std::string_view digits, const ArithmeticContext &context);
  std::size_t size() const { return size_; }
  bool operator[](std::size_t q) const {
    return text_.empty() ? ((value_ >> (size_ - 1 - q)) & 1) != 0 : text_[q] == '1';
  }

 private:
  u128 value_ = 0;
  std::string text_;  // of a number beyond 128 bits
  std::size_t size_ = 0;
};

std::string bits_of(std::string_view digits, const ArithmeticContext &context);

Bits::Bits(std::string_view digits, const ArithmeticContext &context) {
  if (static_cast<long long>(digits.size()) <= small_digits) {
    value_ = value_of(digits);
    size_ = static_cast<std::size_t>(bit_length(value_));
  } else {
    text_ = bits_of(digits, context);
    size_ = text_.size();
  }
}

std::string bits_of(std::string_view digits, const ArithmeticContext &context) {
  std::string bits;
  Limbs n = to_limbs(digits);
  charge(context, limb_count(static_cast<long long>(digits.size())) *
                      limb_count(static_cast<long long>(digits.size())));
  std::string reversed;
  constexpr std::uint32_t chunk = 1U << 29;  // divides exactly by powers of two below 10^9
  while (!n.empty()) {
    std::uint32_t low = divide_limbs_short(n, chunk);
    for (int i = 0; i < 29; ++i) {
      reversed += (low & 1) != 0 ? '1' : '0';
      low >>= 1;
    }
  }
  const std::size_t top = reversed.find_last_of('1');
  bits.assign(reversed.rend() - static_cast<std::ptrdiff_t>(top) - 1, reversed.rend());
  return bits;
}

// One step of power_small: p times q, or p divided by q, rounded at the working digits as
// ArithOp rounds it, then prepared at them as the next step takes it, into a. False where it
// does not fit or its exponent is out of range.
[[gnu::always_inline]] inline bool power_step(bool multiply, const SmallOperand &p,
                                              const SmallOperand &q, const NumericSettings &working,
                                              const ArithmeticContext &context, SmallOperand &a) {
  SmallResult r;
  if (multiply) {
    if (!multiply_small(p, q, r)) return false;
  } else {
    if (q.value == 0) raise_zero_divisor();
    if (!divide_small(p, q, working.digits, r)) return false;
  }
  charge(context, 64 + units(p.length + q.length));
  const long long digits = working.digits;
  long long length = digits_in(r.value);
  if (length > digits) length = round_small(r.value, r.exponent, length, digits);
  if (!multiply) strip_small(r.value, r.exponent, length);
  // Plain notation with no zeros to add: the number finish_small makes is the operand as it
  // stands (its digits are within the working digits, which preparing keeps).
  const long long position = r.exponent + length;
  if (r.value != 0 && r.exponent <= 0 && position >= -5 && position <= digits) {
    a = {r.negative, r.value, length, r.exponent};
    return true;
  }
  Number next;
  if (finish_small(r.negative, r.value, length, r.exponent, working, next) != Range::ok) {
    return false;
  }
  prepare_small(next, digits, a);
  return true;
}

// Power as below for a whole number n of at most 19 digits, read from the number itself,
// where every step's coefficients fit in 128 bits: the square of DIGITS + L + 1 digits, and
// the quotient 1 / a of as many and one more. Each step is the multiplication the general
// path does, on the same numbers, with the same units of work; false where one leaves the
// exponent's range, for the general path to compute again and word the error.
bool power_small(const Number &left, const Number &right, const ArithmeticContext &context,
                 Number &result) {
  const NumericSettings &settings = context.settings;
  const long long digits = settings.digits;
  if (!NumberAccess::is_small(right) || !NumberAccess::is_small(left)) return false;
  const long long length = length_of(right) + right.exponent();  // L, at least 1
  if (length > 19) return false;
  const long long working_digits = digits + length + 1;
  if (2 * working_digits + (right.negative() ? 1 : 0) > small_digits) return false;
  const u128 coefficient = NumberAccess::small(right);
  const auto n = static_cast<std::uint64_t>(right.exponent() >= 0
                                                ? coefficient * ten_to(right.exponent())
                                                : divide_by_power(coefficient, -right.exponent()));
  NumericSettings working = settings;
  working.digits = static_cast<int>(working_digits);
  // The base prepared at DIGITS is as the steps prepare it again: it has at most DIGITS + 1
  // digits.
  SmallOperand x;
  prepare_small(left, digits, x);
  SmallOperand a{false, 1, 1, 0};
  for (int bit = 63 - std::countl_zero(n);; --bit) {
    if (((n >> bit) & 1) != 0 && !power_step(true, a, x, working, context, a)) return false;
    if (bit == 0) break;
    if (!power_step(true, a, a, working, context, a)) return false;
  }
  if (right.negative()) {
    const SmallOperand one{false, 1, 1, 0};
    if (!power_step(false, one, a, working, context, a)) return false;
  }
  // a is the last step's number as it stands (at most the working digits, which the
  // preparation keeps): PostOp at DIGITS, with its trailing zeros removed.
  SmallResult last{a.negative, a.value, a.exponent, a.length};
  const Range range = post_op_small(last, digits, true, settings, result);
  if (range != Range::ok) raise_range(range, left, "**", right, settings);
  return true;
}

// Power: the bits of the whole number n from the left, squaring and multiplying at DIGITS +
// L + 1 digits (L the digits of n), each step an ArithOp of its own; for a negative n, 1
// divided by that; then PostOp at DIGITS, which removes insignificant trailing zeros.
// right is whole and not zero; result is zero as Number() made it.
[[gnu::noinline]] void power_general(const Number &left, const Number &right,
                                     const ArithmeticContext &context, bool fast, Number &result) {
  const NumericSettings &settings = context.settings;
  const long long digits = settings.digits;
  // The whole number's digits: no fraction but zeros, so the digits before the point.
  std::array<char, 40> buffer{};
  const std::string_view all = NumberAccess::digits(right, buffer);
  std::string n;
  const long long whole_length = length_of(right) + right.exponent();
  n.assign(all.substr(0, static_cast<std::size_t>(std::min(whole_length, length_of(right)))));
  n.append(static_cast<std::size_t>(std::max(0LL, whole_length - length_of(right))), '0');
  const auto length = static_cast<long long>(n.size());
  NumericSettings working = settings;
  working.digits = static_cast<int>(digits + length + 1);
  // The base, prepared at DIGITS.
  SmallOperand small_base;
  Number x;
  if (fast && prepare_small(left, digits, small_base)) {
    x = NumberAccess::make(small_base.negative, small_base.value, small_base.exponent);
  } else {
    const WideOperand wide_base = prepare_wide(left, digits);
    x = NumberAccess::make(wide_base.negative, wide_base.digits, wide_base.exponent);
  }
  const bool negative_power = right.negative();
  // A step's exponent out of range is out of range the other way for 1 / a.
  const auto failed = [&](Range range) {
    if (negative_power) range = range == Range::overflow ? Range::underflow : Range::overflow;
    raise_range(range, left, "**", right, settings);
  };
  const Bits bits(n, context);
  Number a = Number::from_integer(1);
  // A step's failure is the power's; for the last, 1 / a, as it stands.
  const auto step = [&](Operation op, const Number &l, const Number &r, bool swap) {
    // Each step is an operation of its own, rounded and checked, whatever its digits.
    charge(context, 64);
    Number next;
    const Range range = arith(op, l, r, working, context, fast, next);
    if (range != Range::ok) {
      if (swap) failed(range);
      raise_range(range, left, "**", right, settings);
    }
    a = std::move(next);
  };
  for (std::size_t q = 0;; ++q) {
    if (bits[q]) step(Operation::multiply, a, x, true);
    if (q + 1 == bits.size()) break;
    step(Operation::multiply, a, a, true);
  }
  if (negative_power) step(Operation::divide, Number::from_integer(1), a, false);
  const Range range = post_op_number(a, settings, result);
  if (range != Range::ok) raise_range(range, left, "**", right, settings);
}

// result is zero as Number() made it.
void power(const Number &left, const Number &right, const ArithmeticContext &context, bool fast,
           Number &result) {
  if (!is_whole(right, context.settings.digits)) {
    throw RexxError(26, 8, {operand_text(right, context.settings)});
  }
  if (right.is_zero()) {
    NumberAccess::set(result, false, 1, 0, 1);
    return;
  }
  if (fast && power_small(left, right, context, result)) return;
  power_general(left, right, context, fast, result);
}

Number compute_with(Operation op, const Number &left, const Number &right,
                    const ArithmeticContext &context, bool fast) {
  const long long digits = context.settings.digits;
  if (context.lost_digits != nullptr) {
    if (loses_digits(left, digits, context)) context.lost_digits(context.data, left);
    if (loses_digits(right, digits, context)) context.lost_digits(context.data, right);
  }
  // One object returned, so that the result is made in place.
  Number result;
  if (op == Operation::power) {
    power(left, right, context, fast, result);
  } else {
    const Range range = arith(op, left, right, context.settings, context, fast, result);
    if (range != Range::ok) raise_range(range, left, operator_name(op), right, context.settings);
  }
  return result;
}

// The sign of AddSubComp's left - right at DIGITS - FUZZ; PostOp's check of the exponent
// does not apply, since only the sign is kept.
int compare_with(const Number &left, const Number &right, const ArithmeticContext &context,
                 bool fast) {
  const long long digits = context.settings.digits;
  if (context.lost_digits != nullptr) {
    if (loses_digits(left, digits, context)) context.lost_digits(context.data, left);
    if (loses_digits(right, digits, context)) context.lost_digits(context.data, right);
  }
  // NUMERIC keeps FUZZ below DIGITS.
  const long long now = std::max(1LL, digits - context.settings.fuzz);
  if (fast) {
    SmallOperand a;
    SmallOperand b;
    SmallResult r;
    if (prepare_small(left, digits, a) && prepare_small(right, digits, b) &&
        add_small(a, b, true, now, r)) {
      charge(context, units(a.length + b.length));
      if (r.value == 0) return 0;
      return r.negative ? -1 : 1;
    }
  }
  const WideOperand a = prepare_wide(left, digits);
  const WideOperand b = prepare_wide(right, digits);
  const WideResult r = add_wide(a, b, true, now, context);
  if (r.digits[0] == '0') return 0;
  return r.negative ? -1 : 1;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Reading and writing numbers.

NumberSyntax parse_number(std::string_view text, Number &number) {
  return parse_number(text, number, NumericForm::scientific);
}

namespace {

// Every blank is a control character or the space: one comparison passes the other
// characters.
bool blank(char c) {
  return static_cast<unsigned char>(c) <= ' ' && is_blank(c);
}

const char *skip_blanks(const char *p, const char *end) {
  while (p != end && blank(*p)) ++p;
  return p;
}

// A number's sign, and the blanks that may follow it: whether it is negative, p past them.
bool take_sign(const char *&p, const char *end) {
  if (p == end || (*p != '+' && *p != '-')) return false;
  const bool negative = *p == '-';
  p = skip_blanks(p + 1, end);
  return negative;
}

// The value of eight digits 0 to 9 held one to a byte, the first in the lowest: pairs,
// then fours, then all eight, each a multiplication of the lanes by their weights.
[[gnu::always_inline]] inline std::uint64_t eight_digits(std::uint64_t t) {
  t = t * 10 + (t >> 8);  // in each even byte, that digit and the next
  return ((t & 0x0000'00FF'0000'00FFULL) * (100 + (1'000'000ULL << 32)) +
          ((t >> 16) & 0x0000'00FF'0000'00FFULL) * (1 + (10'000ULL << 32))) >>
         32;
}

[[gnu::always_inline]] inline const char *take_digits_one_by_one(const char *p, const char *end,
                                                                 std::uint64_t &value) {
  for (; p != end; ++p) {
    const unsigned digit = static_cast<unsigned char>(*p) - unsigned{'0'};
    if (digit > 9) break;
    value = value * 10 + digit;
  }
  return p;
}

// Digits from p on, into value (modulo 2^64: the caller knows when it wrapped); p past them.
// Where the bytes are in ascending order in a 64-bit word, eight characters are read at
// once while eight remain: their digits found by one comparison of all bytes against '0' to
// '9' (a byte above 9 once '0' is taken away sets its top bit when 0x76 is added; a carry
// only reaches the bytes after it), and added in as above. Only the texts of eight
// characters or more come here; the others are read one digit at a time.
[[gnu::always_inline]] inline const char *take_digits(const char *p, const char *end,
                                                      std::uint64_t &value) {
  if constexpr (std::endian::native == std::endian::little) {
    while (end - p >= 8) {
      std::uint64_t chunk = 0;
      std::memcpy(&chunk, p, sizeof chunk);
      const std::uint64_t t = chunk ^ 0x3030'3030'3030'3030ULL;
      const std::uint64_t others = ((t + 0x7676'7676'7676'7676ULL) | t) & 0x8080'8080'8080'8080ULL;
      if (others == 0) {
        value = value * 100'000'000 + eight_digits(t);
        p += 8;
        continue;
      }
      const int n = std::countr_zero(others) / 8;  // the digits before the first other byte
      if (n > 0) {
        // Shifted up, the digits take the last n places, zeros the first.
        value = value * power10_64[static_cast<std::size_t>(n)] + eight_digits(t << (64 - 8 * n));
      }
      return p + n;
    }
  }
  return take_digits_one_by_one(p, end, value);
}

const char *skip_zeros(const char *p, const char *end) {
  while (p != end && *p == '0') ++p;
  return p;
}

}  // namespace

namespace {

// One pass over the text; the coefficient is accumulated on the way, and read again only
// when it has more than 19 significant digits (past what 64 bits hold).
[[gnu::noinline]] NumberSyntax parse_written(std::string_view text, Number &number,
                                             NumericForm form) {
  const char *p = skip_blanks(text.data(), text.data() + text.size());
  const char *const end = text.data() + text.size();
  const bool negative = take_sign(p, end);
  std::uint64_t value = 0;
  const char *const integer_begin = p;
  const char *const integer_first = skip_zeros(p, end);  // the first significant digit
  const char *const integer_end = take_digits(integer_first, end, value);
  p = integer_end;
  const char *fraction_begin = p;
  const char *fraction_first = p;
  if (p != end && *p == '.') {
    fraction_begin = p + 1;
    // Zeros after the point lead only where no digit before it is significant.
    fraction_first =
        integer_first == integer_end ? skip_zeros(fraction_begin, end) : fraction_begin;
    p = take_digits(fraction_first, end, value);
  }
  const char *const fraction_end = p;  // fraction_begin when there is no point
  if (integer_begin == integer_end && fraction_begin == fraction_end) {
    return NumberSyntax::not_a_number;
  }
  // The exponent as written, held to 10^15 either way: past that no digits in a string
  // bring it back in range.
  constexpr long long exponent_cap = 1'000'000'000'000'000LL;
  long long written = 0;
  if (p != end && (*p == 'e' || *p == 'E')) {
    ++p;
    bool exponent_negative = false;
    if (p != end && (*p == '+' || *p == '-')) {
      exponent_negative = *p == '-';
      ++p;
    }
    const char *const exponent_begin = p;
    for (; p != end && is_digit(*p); ++p)
      written = std::min(exponent_cap, written * 10 + (*p - '0'));
    if (p == exponent_begin) return NumberSyntax::not_a_number;
    if (exponent_negative) written = -written;
  }
  if (skip_blanks(p, end) != end) return NumberSyntax::not_a_number;
  // DATATYPE's range check: the exponent of the leading digit of the integer part (of 0
  // when there is none), in the form's notation.
  const long long integer_significant = integer_end - integer_first;
  long long shown = written + std::max(integer_significant, 1LL) - 1;
  if (form == NumericForm::engineering) {
    long long extra = shown % 3;
    if (extra < 0) extra += 3;
    shown -= extra;
  }
  if (shown > max_exponent || shown < -max_exponent) return NumberSyntax::exponent_out_of_range;

  const long long exponent = written - (fraction_end - fraction_begin);
  const long long count = integer_significant + (fraction_end - fraction_first);
  if (count == 0) {
    NumberAccess::assign(number, false, 0, 0, 1);
  } else if (count <= 19) {  // 10^19 - 1 < 2^64: value has not wrapped
    NumberAccess::assign(number, negative, value, exponent, count);
  } else if (count <= small_digits) {
    u128 wide = 0;
    for (const char *c = integer_first; c != integer_end; ++c) {
      wide = wide * 10 + static_cast<unsigned>(*c - '0');
    }
    for (const char *c = fraction_first; c != fraction_end; ++c) {
      wide = wide * 10 + static_cast<unsigned>(*c - '0');
    }
    NumberAccess::assign(number, negative, wide, exponent, count);
  } else {
    std::string digits;
    digits.reserve(static_cast<std::size_t>(count));
    digits.append(integer_first, integer_end);
    digits.append(fraction_first, fraction_end);
    number = NumberAccess::make(negative, std::move(digits), exponent);
  }
  return NumberSyntax::number;
}

[[gnu::noinline]] bool plain_integer_written(std::string_view text, long long &value) {
  const char *const end = text.data() + text.size();
  const char *p = skip_blanks(text.data(), end);
  const bool negative = take_sign(p, end);
  std::uint64_t magnitude = 0;
  const char *begin = p;
  const char *const digits_end = take_digits(p, end, magnitude);
  if (digits_end == begin || skip_blanks(digits_end, end) != end) return false;
  // Past 18 digits, only leading zeros may make them few enough (and then magnitude has
  // not wrapped: the zeros added nothing to it).
  while (digits_end - begin > 18 && *begin == '0') ++begin;
  if (digits_end - begin > 18) return false;
  const auto signed_magnitude = static_cast<long long>(magnitude);
  value = negative ? -signed_magnitude : signed_magnitude;
  return true;
}

}  // namespace

namespace {

using DigitReader = const char *(*)(const char *, const char *, std::uint64_t &);

// The texts arithmetic meets most, results of operations among them, are a minus sign
// perhaps, then digits with a point perhaps, up to the end: they are read with take here.
// After digits only blanks and an exponent may follow, so any other character there says
// at once that the text is not a number. The rest (blanks around the number, a plus sign,
// an exponent, more than 19 digits) parse_written reads.
template <DigitReader take>
[[gnu::always_inline]] inline NumberSyntax parse_common(std::string_view text, Number &number,
                                                        NumericForm form) {
  const char *p = text.data();
  const char *const end = p + text.size();
  const bool negative = p != end && *p == '-';
  if (negative) ++p;
  std::uint64_t value = 0;  // exact for up to 19 digits
  const char *const first = p;
  p = take(p, end, value);
  const long long integer_digits = p - first;
  long long fraction = 0;
  if (p != end && *p == '.') {
    const char *const after = p + 1;
    p = take(after, end, value);
    fraction = p - after;
  }
  const long long digits = integer_digits + fraction;
  if (digits > 0) {
    if (p == end && digits <= 19) {
      if (value == 0) {
        NumberAccess::assign(number, false, 0, 0, 1);
      } else {
        // Without a leading zero every digit counts.
        const long long length = integer_digits > 0 && *first != '0' ? digits : digits_in(value);
        NumberAccess::assign(number, negative, value, -fraction, length);
      }
      return NumberSyntax::number;
    }
    if (p != end && !blank(*p) && *p != 'e' && *p != 'E') return NumberSyntax::not_a_number;
  }
  return parse_written(text, number, form);
}

// As parse_common: a minus sign perhaps and up to 18 digits here, the rest apart.
template <DigitReader take>
[[gnu::always_inline]] inline bool plain_integer_common(std::string_view text, long long &value) {
  const char *p = text.data();
  const char *const end = p + text.size();
  const bool negative = p != end && *p == '-';
  if (negative) ++p;
  std::uint64_t magnitude = 0;
  const char *const first = p;
  p = take(p, end, magnitude);
  const long long digits = p - first;
  if (digits > 0) {
    if (p == end) {
      if (digits <= 18) {
        const auto signed_magnitude = static_cast<long long>(magnitude);
        value = negative ? -signed_magnitude : signed_magnitude;
        return true;
      }
    } else if (!blank(*p)) {
      return false;
    }
  }
  return plain_integer_written(text, value);
}

// Texts of eight characters or more, whose digits may be read eight at a time; apart, so
// that the short texts' path makes no call but its last.
[[gnu::noinline]] NumberSyntax parse_long(std::string_view text, Number &number, NumericForm form) {
  return parse_common<take_digits>(text, number, form);
}

[[gnu::noinline]] bool plain_integer_long(std::string_view text, long long &value) {
  return plain_integer_common<take_digits>(text, value);
}

}  // namespace

NumberSyntax parse_number(std::string_view text, Number &number, NumericForm form) {
  if (text.size() >= 8) return parse_long(text, number, form);
  return parse_common<take_digits_one_by_one>(text, number, form);
}

bool plain_integer(std::string_view text, long long &value) {
  if (text.size() >= 8) return plain_integer_long(text, value);
  return plain_integer_common<take_digits_one_by_one>(text, value);
}

namespace {

constexpr std::array<char, 200> make_digit_pairs() {
  std::array<char, 200> pairs{};
  for (std::size_t i = 0; i < 100; ++i) {
    pairs[2 * i] = static_cast<char>('0' + i / 10);
    pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}
// "00" to "99": digits are written two at a time.
constexpr std::array<char, 200> digit_pairs = make_digit_pairs();

[[gnu::always_inline]] inline char *put_pair(std::uint64_t pair, char *p) {
  const std::size_t at = 2 * static_cast<std::size_t>(pair);
  p[0] = digit_pairs[at];
  p[1] = digit_pairs[at + 1];
  return p + 2;
}

// y holds a number below 100 (below 10 for an odd count) and a fraction of F bits: the
// first one or two of count digits, then each further pair the whole part of the fraction
// times 100.
template <int F>
[[gnu::always_inline]] inline char *put_fixed_point(std::uint64_t y, long long count, char *p) {
  constexpr std::uint64_t fraction = (std::uint64_t{1} << F) - 1;
  if (count % 2 == 1) {
    *p++ = static_cast<char>('0' + (y >> F));
  } else {
    p = put_pair(y >> F, p);
  }
  for (long long pairs = (count - 1) / 2; pairs > 0; --pairs) {
    y = (y & fraction) * 100;
    p = put_pair(y >> F, p);
  }
  return p;
}

// Exactly count digits of value (below 10^count, so leading zeros where it is shorter),
// count at most 9, with one multiplication for all of them and one more for each pair:
// value times 2^F / 10^(count - 1 or 2), rounded up, is the fixed-point quotient that
// put_fixed_point reads, and for these values and constants its error never reaches a digit
// (checked for every value of each count).
[[gnu::always_inline]] inline char *put_short(std::uint64_t value, long long count, char *p) {
  switch (count) {
    case 1:
      *p = static_cast<char>('0' + value);
      return p + 1;
    case 2:
      return put_pair(value, p);
    case 3:
    case 4:
      return put_fixed_point<32>(value * 42'949'673ULL, count, p);  // 2^32 / 10^2
    case 5:
    case 6:
      return put_fixed_point<32>(value * 429'497ULL, count, p);  // 2^32 / 10^4
    case 7:
    case 8:
      return put_fixed_point<48>(value * 281'474'977ULL, count, p);  // 2^48 / 10^6
    default:
      return put_fixed_point<57>(value * 1'441'151'881ULL, count, p);  // 2^57 / 10^8
  }
}

// Exactly count digits of value, count from 10 to 19: eight at a time from the right.
[[gnu::noinline]] char *put_long_digits64(std::uint64_t value, long long count, char *p) {
  constexpr std::uint64_t eight = 100'000'000;
  const std::uint64_t high = value / eight;
  const std::uint64_t low = value - high * eight;
  if (count <= 17) {
    p = put_short(high, count - 8, p);
  } else {
    const std::uint64_t top = high / eight;
    p = put_short(top, count - 16, p);
    p = put_short(high - top * eight, 8, p);
  }
  return put_short(low, 8, p);
}

// Exactly count digits of value, count at most 19.
[[gnu::always_inline]] inline char *put_digits64(std::uint64_t value, long long count, char *p) {
  if (count <= 9) return put_short(value, count, p);
  return put_long_digits64(value, count, p);
}

// A coefficient of 20 to 38 digits: two chunks of 19 digits at most.
[[gnu::noinline]] char *put_long_digits(u128 value, long long length, char *p) {
  constexpr std::uint64_t chunk = 10'000'000'000'000'000'000ULL;
  p = put_digits64(static_cast<std::uint64_t>(value / chunk), length - 19, p);
  return put_digits64(static_cast<std::uint64_t>(value % chunk), 19, p);
}

// The length digits of a small coefficient at p; returns their end.
[[gnu::always_inline]] inline char *put_digits(u128 value, long long length, char *p) {
  if (length <= 19) return put_digits64(static_cast<std::uint64_t>(value), length, p);
  return put_long_digits(value, length, p);
}

// The digits of a small coefficient with a point after the first before of them.
[[gnu::always_inline]] inline char *put_digits_with_point(u128 value, long long length,
                                                          long long before, char *p) {
  if (length <= 19) {
    const auto v = static_cast<std::uint64_t>(value);
    const long long after = length - before;
    const std::uint64_t whole = divide64_by_power(v, after);
    p = put_digits64(whole, before, p);
    *p++ = '.';
    return put_digits64(v - whole * power10_64[static_cast<std::size_t>(after)], after, p);
  }
  char *const end = put_digits(value, length, p + 1);
  std::copy_n(p + 1, before, p);
  p[before] = '.';
  return end;
}

void format_large(std::string &out, const Number &number, const NumericSettings &settings) {
  const std::string_view digits = NumberAccess::large(number);
  const auto length = static_cast<long long>(digits.size());
  if (number.negative()) out += '-';
  const Layout layout = layout_of(length, number.exponent(), settings);
  if (layout.exponential) {
    const auto before = static_cast<std::size_t>(layout.before_point);
    // Always more digits than the at most three before the point.
    out += digits.substr(0, before);
    out += '.';
    out += digits.substr(before);
    std::array<char, 24> exponent_text{};
    char *p = exponent_text.data();
    *p++ = 'E';
    *p++ = layout.shown_exponent < 0 ? '-' : '+';
    const long long magnitude =
        layout.shown_exponent < 0 ? -layout.shown_exponent : layout.shown_exponent;
    p = std::to_chars(p, exponent_text.data() + exponent_text.size(), magnitude).ptr;
    out.append(exponent_text.data(), p);
    return;
  }
  const long long point = length + number.exponent();  // digits before the point
  if (point < 1) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += digits;
  } else if (point >= length) {
    out += digits;
    out.append(static_cast<std::size_t>(point - length), '0');
  } else {
    out += digits.substr(0, static_cast<std::size_t>(point));
    out += '.';
    out += digits.substr(static_cast<std::size_t>(point));
  }
}

}  // namespace

// A small coefficient is laid out in a buffer on the stack and appended at once: its
// digits, a point, at most five zeros before them or two after (engineering notation's),
// an exponent. Only the zeros plain notation puts after the digits, up to DIGITS of them,
// are appended apart.
void format_to(std::string &out, const Number &number, const NumericSettings &settings) {
  if (!NumberAccess::is_small(number)) {
    format_large(out, number, settings);
    return;
  }
  const u128 value = NumberAccess::small(number);
  if (value == 0) {
    out += '0';
    return;
  }
  const auto length = static_cast<long long>(number.digit_count());
  const long long exponent = number.exponent();
  std::array<char, 96> buffer;
  char *p = buffer.data();
  if (number.negative()) *p++ = '-';
  long long zeros_after = 0;
  const Layout layout = layout_of(length, exponent, settings);
  if (layout.exponential) {
    if (length <= layout.before_point) {
      p = put_digits(value, length, p);
      p = std::fill_n(p, layout.before_point - length, '0');
    } else {
      p = put_digits_with_point(value, length, layout.before_point, p);
    }
    *p++ = 'E';
    *p++ = layout.shown_exponent < 0 ? '-' : '+';
    const long long magnitude =
        layout.shown_exponent < 0 ? -layout.shown_exponent : layout.shown_exponent;
    p = std::to_chars(p, buffer.data() + buffer.size(), magnitude).ptr;
  } else {
    const long long point = length + exponent;  // digits before the point
    if (point < 1) {
      *p++ = '0';
      *p++ = '.';
      p = std::fill_n(p, -point, '0');
      p = put_digits(value, length, p);
    } else if (point >= length) {
      p = put_digits(value, length, p);
      zeros_after = point - length;
    } else {
      p = put_digits_with_point(value, length, point, p);
    }
  }
  out.append(buffer.data(), static_cast<std::size_t>(p - buffer.data()));
  if (zeros_after > 0) out.append(static_cast<std::size_t>(zeros_after), '0');
}

std::string format(const Number &number, const NumericSettings &settings) {
  std::string out;
  format_to(out, number, settings);
  return out;
}

// ---------------------------------------------------------------------------------------
// The operations.

Number compute(Operation op, const Number &left, const Number &right,
               const ArithmeticContext &context) {
  return compute_with(op, left, right, context, true);
}

Number compute_general(Operation op, const Number &left, const Number &right,
                       const ArithmeticContext &context) {
  return compute_with(op, left, right, context, false);
}

int compare(const Number &left, const Number &right, const ArithmeticContext &context) {
  return compare_with(left, right, context, true);
}

int compare_general(const Number &left, const Number &right, const ArithmeticContext &context) {
  return compare_with(left, right, context, false);
}

bool is_whole(const Number &number, int digits) {
  if (number.is_zero()) return true;
  const long long length = length_of(number);
  const long long exponent = number.exponent();
  const long long integer_digits = length + exponent;
  // Rounded to DIGITS, a whole number of more digits than that needs an exponent.
  if (integer_digits < 1 || integer_digits > digits) return false;
  if (exponent >= 0) return true;
  // The digits after the point must all be zeros.
  if (NumberAccess::is_small(number))
    return divisible_by_power(NumberAccess::small(number), -exponent);
  return all_zeros(std::string_view(NumberAccess::large(number))
                       .substr(static_cast<std::size_t>(integer_digits)));
}

std::optional<long long> whole_value(const Number &number, int digits) {
  if (!is_whole(number, digits)) return std::nullopt;
  if (number.is_zero()) return 0;
  const long long integer_digits = length_of(number) + number.exponent();
  if (integer_digits > 19) return std::nullopt;
  u128 magnitude = 0;
  if (NumberAccess::is_small(number)) {
    const u128 value = NumberAccess::small(number);
    magnitude = number.exponent() >= 0 ? value * ten_to(number.exponent())
                                       : divide_by_power(value, -number.exponent());
  } else {
    magnitude = value_of(std::string_view(NumberAccess::large(number))
                             .substr(0, static_cast<std::size_t>(integer_digits)));
  }
  const u128 most = number.negative() ? u128{1} << 63 : (u128{1} << 63) - 1;
  if (magnitude > most) return std::nullopt;
  if (number.negative()) return static_cast<long long>(~static_cast<std::uint64_t>(magnitude) + 1);
  return static_cast<long long>(magnitude);
}

std::optional<long long> plain_value(const Number &number) {
  if (!NumberAccess::is_small(number) || number.exponent() != 0 || length_of(number) > 18) {
    return std::nullopt;
  }
  const auto magnitude = static_cast<long long>(NumberAccess::small(number));
  return number.negative() ? -magnitude : magnitude;
}

std::string normalised(const Number &number, const ArithmeticContext &context) {
  return format(compute(Operation::add, number, Number(), context), context.settings);
}

}  // namespace ombrix::rexx
