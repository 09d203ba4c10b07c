// What a program may take. Each limit is a row of one table, which gives its option, its
// default and its description for --help and the manual page, and every limit is checked by
// one function that words its error: Error 5.1 naming the limit, or Error 11 for nesting.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace ombrix::rexx {

struct Limits {
  std::uint64_t clauses = 100'000'000;  // clauses executed, so no loop runs forever
  // Units of work (docs/ombrix.md says what one is), so that no loop over long strings or
  // many digits runs for long within its clauses.
  std::uint64_t work = std::uint64_t{1} << 34;
  std::uint64_t string_length = std::uint64_t{16} * 1024 * 1024;
  std::uint64_t variables = 1'000'000;
  // Names and values of the variables, with everything else a program holds while it runs:
  // the arguments of calls being made, the queue, registrations.
  std::uint64_t variable_bytes = std::uint64_t{1} << 30;
  std::uint64_t program_bytes = std::uint64_t{4} * 1024 * 1024;
  std::uint64_t seconds = 0;    // of processor time; 0 for none
  std::uint64_t streams = 100;  // streams open at once
};

// Levels of DO, IF, SELECT and parentheses in one clause or group, and of INTERPRET.
inline constexpr int max_nesting = 200;
// Operators in one expression, prefix ones included.
inline constexpr int max_operators = 1000;

enum class Limit {
  clauses,
  work,
  string_length,
  variables,
  variable_bytes,
  program_bytes,
  seconds,
  streams
};

struct LimitRow {
  Limit limit;
  std::string_view option;  // "--max-clauses"
  std::uint64_t Limits::*field;
  // For --help: what N bounds, as "stop after N clauses".
  std::string_view help;
  // For the error: what was passed, as "more than N clauses"; N is the limit. With the
  // option after it, it fits the 50 characters of a message's insert.
  std::string_view passed;
};

std::span<const LimitRow> limit_rows();
const LimitRow &limit_row(Limit limit);

// Stops the program with Error 5.1, naming the limit and its option.
[[noreturn]] void limit_passed(Limit limit, const Limits &limits);

}  // namespace ombrix::rexx
