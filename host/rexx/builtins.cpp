// The standard's argument checking for every built-in function, and the finder over every
// file's table.
#include "builtins.hpp"

#include <algorithm>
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
  // Most are short whole numbers: read without making a Number.
  long long value = 0;
  if (plain_integer(text, value) && fits_digits(value, default_digits)) return value;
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

void BuiltinCall::check_length(std::uint64_t length) const {
  if (length > context.limits().string_length) {
    limit_passed(Limit::string_length, context.limits());
  }
}

long long BuiltinCall::whole(std::size_t n) const {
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
  if (!exists(n)) raise(5, {position_text(n)});
  const std::string_view value = text(n);
  const ArithmeticContext arithmetic = context.arithmetic();
  Number number;
  const NumberSyntax syntax = parse_number(value, number, arithmetic.settings.form);
  if (syntax == NumberSyntax::exponent_out_of_range) raise(9, {position_text(n), value});
  if (syntax != NumberSyntax::number) raise(11, {position_text(n), value});
  return compute(Operation::add, number, Number(), arithmetic);
}

char BuiltinCall::option(std::size_t n, char absent) const {
  if (!exists(n) || text(n).empty()) return absent;
  return upper_case(text(n).front());
}

void BuiltinCall::check(std::string_view checklist) {
  // The items: a required or optional flag and a type each, separated by single blanks.
  std::size_t required = 0;
  std::size_t positions = 0;
  std::array<std::string_view, 16> types{};
  for (std::string_view rest = checklist; !rest.empty();) {
    const auto blank = rest.find(' ');
    const std::string_view item = rest.substr(0, blank);
    if (item.front() == 'r') ++required;
    if (positions < types.size()) types[positions] = item.substr(1);
    ++positions;
    rest.remove_prefix(blank == std::string_view::npos ? rest.size() : blank + 1);
  }
  if (count() < required) raise(3, {position_text(required)});
  if (count() > positions) raise(4, {position_text(positions)});
  for (std::size_t n = 1; n <= count(); ++n) {
    if (!exists(n)) {
      if (n <= required) raise(5, {position_text(n)});
      continue;
    }
    const std::string_view type = types[std::min(n, types.size()) - 1];
    const std::string_view value = text(n);
    if (type == "ANY") continue;
    if (type == "NUM" || type.starts_with("WHOLENUM")) {
      // At the caller's settings. DATATYPE's test for a whole number fails alike for text
      // that is not a number and for an exponent out of range: 40.9 is NUM's alone.
      const ArithmeticContext arithmetic = context.arithmetic();
      Number number;
      const NumberSyntax syntax = parse_number(value, number, arithmetic.settings.form);
      if (type == "NUM" && syntax == NumberSyntax::exponent_out_of_range) {
        raise(9, {position_text(n), value});
      }
      if (syntax != NumberSyntax::number) raise(type == "NUM" ? 11 : 12, {position_text(n), value});
      // The number is made 0 + it, which may raise LOSTDIGITS or overflow.
      (void)compute(Operation::add, number, Number(), arithmetic);
      if (type == "NUM") continue;
      if (!is_whole(number, arithmetic.settings.digits)) raise(12, {position_text(n), value});
      if (type == "WHOLENUM>=0" && number.negative() && !number.is_zero()) {
        raise(13, {position_text(n), value});
      }
      continue;
    }
    if (type.starts_with("WHOLE")) {
      const std::optional<long long> whole = bif_whole(value);
      if (!whole) raise(12, {position_text(n), value});
      if (type == "WHOLE>=0" && *whole < 0) raise(13, {position_text(n), value});
      if (type == "WHOLE>0" && *whole <= 0) raise(14, {position_text(n), value});
      continue;
    }
    if (type == "0_90") {
      // An error number: a whole part from 0 to 90 and a fraction of at most .9, written
      // without exponent, at the built-ins' own settings. The standard's code raises 40.16
      // here, whose text is about DIGITS; 40.17's is this check's. A value that needs an
      // exponent fails first, before % could need one too.
      Number number;
      if (parse_number(value, number) != NumberSyntax::number) raise(11, {position_text(n), value});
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
      continue;
    }
    if (type == "PAD") {
      if (value.size() != 1) raise(23, {position_text(n), value});
      continue;
    }
    if (type == "HEX") {
      if (!is_hex_string(value)) raise(25, {value});
      continue;
    }
    if (type == "BIN") {
      if (!is_binary_string(value)) raise(24, {value});
      continue;
    }
    if (type == "SYM") {
      if (!is_symbol(value)) raise(26, {value});
      continue;
    }
    if (type == "STREAM") {
      // Any name a file may have: not empty of everything but blanks... and no NUL.
      if (value.find('\0') != std::string_view::npos) raise(27, {value});
      continue;
    }
    if (type == "ACEFILNOR") {
      std::string_view setting = value;
      while (!setting.empty() && setting.front() == '?') setting.remove_prefix(1);
      if (setting.empty() || type.find(upper_case(setting.front())) == std::string_view::npos) {
        raise(28, {position_text(n), type, setting});
      }
      continue;
    }
    // An option: the letters its first character may be.
    if (value.empty()) raise(21, {position_text(n)});
    if (type.find(upper_case(value.front())) == std::string_view::npos) {
      raise(28, {position_text(n), type, value});
    }
  }
}

std::string call_builtin(const BuiltinRow &row, BuiltinCall &call) {
  if (row.checklist != "*") call.check(row.checklist);
  return row.handler(call);
}

}  // namespace ombrix::rexx
