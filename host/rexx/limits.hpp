// What a program may take. Each limit is a row of one table, which gives its option, its
// default and its description for --help and the manual page, and every limit is checked by
// one function that words its error: Error 5.1 naming the limit, or Error 11 for nesting.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "ombrix.hpp"

namespace ombrix::rexx {

using ombrix::Limits;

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

using LimitRow = ombrix::LimitOption;

std::span<const LimitRow> limit_rows();
const LimitRow &limit_row(Limit limit);

// Stops the program with Error 5.1, naming the limit and its option.
[[noreturn]] void limit_passed(Limit limit, const Limits &limits);

}  // namespace ombrix::rexx
