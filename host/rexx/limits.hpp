// What a program may take: every limit stops it with Error 5, or Error 11 for nesting, and a
// detail that names the limit.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ombrix::rexx {

struct Limits {
  std::uint64_t clauses = 100'000'000;  // clauses executed, so no loop runs forever
  // Bytes of strings copied, compared or scanned, so that no loop over long strings runs for
  // days within its clauses.
  std::uint64_t work = std::uint64_t{1} << 34;
  std::size_t string_length = std::size_t{16} * 1024 * 1024;
  std::size_t variables = 1'000'000;
  // Names and values of the variables, with the arguments of a call being made.
  std::size_t variable_bytes = std::size_t{1} << 30;
  std::size_t program_bytes = std::size_t{4} * 1024 * 1024;
};

// Levels of DO groups, IF and ELSE clauses and parentheses around one clause or term.
inline constexpr int max_nesting = 200;
// Operators in one expression, prefix ones included.
inline constexpr int max_operators = 1000;

}  // namespace ombrix::rexx
