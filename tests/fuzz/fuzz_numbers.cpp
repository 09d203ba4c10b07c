// libFuzzer target: REXX arithmetic and the numeric built-in functions on arbitrary operands.
// Input: one byte choosing the operator, then the left operand, a newline and the right one.
// Besides not crashing, every result must be a number that adding 0 leaves as it is, and
// comparison must be antisymmetric.
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "rexx/error.hpp"
#include "rexx/functions.hpp"
#include "rexx/numbers.hpp"

namespace {

using ombrix::rexx::Arithmetic;

void check(bool holds) {
  if (!holds) std::abort();
}

void try_arithmetic(Arithmetic op, std::string_view left, std::string_view right) {
  try {
    const std::string result = ombrix::rexx::arithmetic(op, left, right, 1);
    check(ombrix::rexx::is_number(result));
    check(ombrix::rexx::arithmetic(Arithmetic::add, result, "0", 1) == result);
  } catch (const ombrix::rexx::RexxError &) {
    // An error is a proper end.
  }
}

void try_functions(std::string_view left, std::string_view right) {
  const std::vector<std::optional<std::string>> one = {std::string(left)};
  const std::vector<std::optional<std::string>> two = {std::string(left), std::string(right)};
  // A result length past 64 KiB, the string limit ombrix is fuzzed with, only times memset.
  const auto length = ombrix::rexx::whole_number(right);
  const bool long_result = length && *length > 64 * 1024;
  for (const auto &row : ombrix::rexx::number_functions()) {
    for (const auto *arguments : {&one, &two}) {
      if (arguments->size() > row.max_arguments || (arguments == &two && long_result)) continue;
      try {
        (void)row.handler(*arguments, 1);
      } catch (const ombrix::rexx::RexxError &) {
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size == 0) return 0;
  const auto op = static_cast<Arithmetic>(data[0] % 7);
  const std::string_view text(reinterpret_cast<const char *>(data + 1), size - 1);
  const auto split = text.find('\n');
  const std::string_view left = text.substr(0, split);
  const std::string_view right = split == std::string_view::npos ? "" : text.substr(split + 1);
  try_arithmetic(op, left, right);
  try {
    (void)ombrix::rexx::prefix_arithmetic((data[0] & 0x80) != 0, left, 1);
  } catch (const ombrix::rexx::RexxError &) {
  }
  if (const auto whole = ombrix::rexx::whole_number(left)) {
    check(*whole >= -ombrix::rexx::largest_whole && *whole <= ombrix::rexx::largest_whole);
  }
  if (ombrix::rexx::is_number(left) && ombrix::rexx::is_number(right)) {
    check(ombrix::rexx::compare_numbers(left, right) ==
          -ombrix::rexx::compare_numbers(right, left));
  }
  try_functions(left, right);
  return 0;
}
