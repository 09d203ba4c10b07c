// libFuzzer target: REXX arithmetic on arbitrary operands, operators and settings.
// Input: a byte choosing the operator, one choosing DIGITS, one choosing FORM and FUZZ, then
// the left operand, a newline and the right one. Besides not crashing: a result reads back
// as the number it is, adding 0 to it changes nothing, the path through machine integers
// agrees with the general one, + and * commute and comparison is antisymmetric.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "rexx/error.hpp"
#include "rexx/limits.hpp"
#include "rexx/numbers.hpp"

namespace {

using ombrix::rexx::ArithmeticContext;
using ombrix::rexx::Number;
using ombrix::rexx::NumberSyntax;
using ombrix::rexx::Operation;
using ombrix::rexx::RexxError;

void check(bool holds) {
  if (!holds) std::abort();
}

// The result as text with its representation, or the error.
std::string outcome(Operation op, const Number &left, const Number &right,
                    const ArithmeticContext &context, bool general) {
  try {
    const Number result = general ? ombrix::rexx::compute_general(op, left, right, context)
                                  : ombrix::rexx::compute(op, left, right, context);
    const std::string text = ombrix::rexx::format(result, context.settings);
    Number read;
    check(ombrix::rexx::parse_number(text, read, context.settings.form) == NumberSyntax::number);
    check(read.digit_count() == result.digit_count() && read.exponent() == result.exponent());
    const Number again = ombrix::rexx::compute(Operation::add, read, Number(), context);
    check(ombrix::rexx::format(again, context.settings) == text);
    return text + " " + std::to_string(result.digit_count());
  } catch (const RexxError &error) {
    // An error is a proper end; the work limit ends long powers.
    return "error " + error.number() + " " + error.message();
  }
}

constexpr int digit_choices[] = {1, 2, 3, 5, 9, 12, 18, 19, 20, 36, 37, 38, 39, 50, 100};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size < 3) return 0;
  const auto op = static_cast<Operation>(data[0] % 7);
  std::uint64_t work = 0;
  ombrix::rexx::Limits limits;
  limits.work = 10'000'000;
  ArithmeticContext context;
  context.settings.digits = digit_choices[data[1] % std::size(digit_choices)];
  context.settings.form = (data[2] & 1) != 0 ? ombrix::rexx::NumericForm::engineering
                                             : ombrix::rexx::NumericForm::scientific;
  context.settings.fuzz = (data[2] >> 1) % context.settings.digits;
  context.work = &work;
  context.limits = &limits;
  const std::string_view text(reinterpret_cast<const char *>(data + 3), size - 3);
  const auto split = text.find('\n');
  const std::string_view left_text = text.substr(0, split);
  const std::string_view right_text =
      split == std::string_view::npos ? std::string_view() : text.substr(split + 1);
  Number left;
  Number right;
  if (ombrix::rexx::parse_number(left_text, left, context.settings.form) != NumberSyntax::number ||
      ombrix::rexx::parse_number(right_text, right, context.settings.form) !=
          NumberSyntax::number) {
    return 0;
  }
  const std::string fast = outcome(op, left, right, context, false);
  work = 0;
  const std::string general = outcome(op, left, right, context, true);
  // Past the work limit one path may stop where the other did not.
  if (fast.rfind("error 5.1", 0) != 0 && general.rfind("error 5.1", 0) != 0) {
    check(fast == general);
  }
  if (op == Operation::add || op == Operation::multiply) {
    work = 0;
    const std::string swapped = outcome(op, right, left, context, false);
    if (fast.rfind("error", 0) != 0 && swapped.rfind("error", 0) != 0) check(fast == swapped);
  }
  try {
    work = 0;
    check(ombrix::rexx::compare(left, right, context) ==
          -ombrix::rexx::compare(right, left, context));
    check(ombrix::rexx::compare(left, right, context) ==
          ombrix::rexx::compare_general(left, right, context));
  } catch (const RexxError &) {
  }
  return 0;
}
