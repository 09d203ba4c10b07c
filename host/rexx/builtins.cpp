// The standard's argument checking for every built-in function, and the finder over every
// file's table.
#include "builtins.hpp"

#include <array>
#include <string>

#include "error.hpp"
#include "internals.hpp"
#include "text.hpp"

namespace ombrix::rexx {

namespace {

std::string position_text(std::size_t n) {
  return std::to_string(n);
}

// A whole number as the built-ins take it: at the built-ins' own nine digits.
std::optional<long long> bif_whole(std::string_view text) {
  // Short whole numbers, read without making a Number.
  long long value = 0;
  if (read_integer(text, value) && fits_digits(value, default_digits)) return value;
  Number number;
  if (parse_number(text, number) != NumberSyntax::number) return std::nullopt;
  return whole_value(number, default_digits);
}

bool is_hex_string(std::string_view text) {
  return is_grouped(text, 2, is_hex_digit);
}

bool is_binary_string(std::string_view text) {
  return is_grouped(text, 4, is_binary_digit);
}

}  // namespace

void BuiltinCall::raise(int subcode, std::initializer_list<std::string_view> inserts) const {
  std::vector<std::string> all{std::string(name_)};
  for (std::string_view insert : inserts) all.emplace_back(insert);
  throw RexxError(40, subcode, std::move(all));
}

void BuiltinCall::too_long() const {
  limit_passed(Limit::string_length, context.limits());
}

long long BuiltinCall::whole(std::size_t n) const {
  if (n >= 1 && n <= wholes_.size() && (wholes_read_ >> (n - 1) & 1U) != 0) return wholes_[n - 1];
  return bif_whole(text(n)).value_or(0);
}

Number BuiltinCall::number(std::size_t n) const {
  ArithmeticContext arithmetic = context.arithmetic();
  Number value;
  parse_number(text(n), value, arithmetic.settings.form);
  // The check has raised LOSTDIGITS for it already.
  arithmetic.lost_digits = nullptr;
  return compute(Operation::add, value, Number(), arithmetic);
}

Number BuiltinCall::checked_number(std::size_t n) const {
  if (!exists(n)) raise_at(5, n);
  const std::string_view value = text(n);
  const ArithmeticContext arithmetic = context.arithmetic();
  Number number;
  const NumberSyntax syntax = parse_number(value, number, arithmetic.settings.form);
  if (syntax == NumberSyntax::exponent_out_of_range) raise_at(9, n, value);
  if (syntax != NumberSyntax::number) raise_at(11, n, value);
  return compute(Operation::add, number, Number(), arithmetic);
}

char BuiltinCall::option(std::size_t n, char absent) const {
  if (!exists(n) || text(n).empty()) return absent;
  return upper_case(text(n).front());
}

void BuiltinCall::check(const Checklist &checklist) {
  // The errors are raised out of line, so that the common path keeps a small frame.
  if (count() < checklist.required) raise_at(3, checklist.required);
  if (count() > checklist.positions) raise_at(4, checklist.positions);
  wholes_read_ = 0;
  for (std::size_t n = 1; n <= count(); ++n) {
    const ArgumentView &argument = arguments_[n - 1];
    if (!argument) {
      if (n <= checklist.required) raise_at(5, n);
      continue;
    }
    const ChecklistItem &item = checklist.items[n - 1];
    const std::string_view value = *argument;
    if (item.type == ArgumentType::any) continue;  // the commonest, before the jump
    switch (item.type) {
      case ArgumentType::any:  // taken above
        break;
      case ArgumentType::number:
      case ArgumentType::whole_number:
      case ArgumentType::whole_number_not_negative:
        check_number(n, item.type, value);
        break;
      case ArgumentType::whole:
      case ArgumentType::whole_not_negative:
      case ArgumentType::whole_positive: {
        const std::optional<long long> whole = bif_whole(value);
        if (!whole) raise_at(12, n, value);
        if (item.type == ArgumentType::whole_not_negative && *whole < 0) raise_at(13, n, value);
        if (item.type == ArgumentType::whole_positive && *whole <= 0) raise_at(14, n, value);
        // Kept for the handler, which would otherwise read the text again.
        if (n <= wholes_.size()) {
          wholes_[n - 1] = *whole;
          wholes_read_ |= 1U << (n - 1);
        }
        break;
      }
      case ArgumentType::error_number:
        check_error_number(n, value);
        break;
      case ArgumentType::pad:
        if (value.size() != 1) raise_at(23, n, value);
        break;
      case ArgumentType::hex:
        if (!is_hex_string(value)) raise(25, {value});
        break;
      case ArgumentType::binary:
        if (!is_binary_string(value)) raise(24, {value});
        break;
      case ArgumentType::symbol:
        if (!is_symbol(value)) raise(26, {value});
        break;
      case ArgumentType::stream:
        // Any name a file may have: not empty of everything but blanks... and no NUL.
        if (value.find('\0') != std::string_view::npos) raise(27, {value});
        break;
      case ArgumentType::trace_setting: {
        std::string_view setting = value;
        while (!setting.empty() && setting.front() == '?') setting.remove_prefix(1);
        if (setting.empty() ||
            item.text.find(upper_case(setting.front())) == std::string_view::npos) {
          raise_option(n, item.text, setting);
        }
        break;
      }
      case ArgumentType::option:
        // The letters its first character may be.
        if (value.empty()) raise_at(21, n);
        if (item.text.find(upper_case(value.front())) == std::string_view::npos) {
          raise_option(n, item.text, value);
        }
        break;
    }
  }
}

// NUM, WHOLENUM and WHOLENUM>=0, at the caller's settings. DATATYPE's test for a whole number
// fails alike for text that is not a number and for an exponent out of range: 40.9 is NUM's
// alone.
void BuiltinCall::check_number(std::size_t n, ArgumentType type, std::string_view value) {
  const bool num = type == ArgumentType::number;
  const ArithmeticContext arithmetic = context.arithmetic();
  Number number;
  const NumberSyntax syntax = parse_number(value, number, arithmetic.settings.form);
  if (num && syntax == NumberSyntax::exponent_out_of_range) raise_at(9, n, value);
  if (syntax != NumberSyntax::number) raise_at(num ? 11 : 12, n, value);
  // The number is made 0 + it, which may raise LOSTDIGITS or overflow.
  (void)compute(Operation::add, number, Number(), arithmetic);
  if (num) return;
  if (!is_whole(number, arithmetic.settings.digits)) raise_at(12, n, value);
  if (type == ArgumentType::whole_number_not_negative && number.negative() && !number.is_zero()) {
    raise_at(13, n, value);
  }
}

void BuiltinCall::raise_at(int subcode, std::size_t n) const {
  raise(subcode, {position_text(n)});
}

void BuiltinCall::raise_at(int subcode, std::size_t n, std::string_view value) const {
  raise(subcode, {position_text(n), value});
}

void BuiltinCall::raise_option(std::size_t n, std::string_view letters,
                               std::string_view value) const {
  raise(28, {position_text(n), letters, value});
}

// An error number: a whole part from 0 to 90 and a fraction of at most .9, written without
// exponent, at the built-ins' own settings. The standard's code raises 40.16 here, whose text
// is about DIGITS; 40.17's is this check's. A value that needs an exponent fails first, before
// % could need one too.
void BuiltinCall::check_error_number(std::size_t n, std::string_view value) const {
  Number number;
  if (parse_number(value, number) != NumberSyntax::number) raise_at(11, n, value);
  ArithmeticContext arithmetic;
  const Number normal = compute(Operation::add, number, Number(), arithmetic);
  const std::string shown = format(normal, arithmetic.settings);
  if (shown.find('E') != std::string::npos) raise(17, {shown});
  const Number major =
      compute(Operation::integer_divide, normal, Number::from_integer(1), arithmetic);
  const Number minor = compute(Operation::subtract, normal, major, arithmetic);
  const Number nine_tenths =
      compute(Operation::divide, Number::from_integer(9), Number::from_integer(10), arithmetic);
  if (compare(major, Number(), arithmetic) < 0 ||
      compare(major, Number::from_integer(90), arithmetic) > 0 ||
      compare(minor, nine_tenths, arithmetic) > 0) {
    raise(17, {shown});
  }
}

}  // namespace ombrix::rexx
