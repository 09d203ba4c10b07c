// Built-in functions that need nothing but their arguments: each row names a function, the
// counts of arguments it takes, and its handler. The interpreter checks the counts and that
// required arguments are present before it calls a handler.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace ombrix::rexx {

using FunctionArguments = std::span<const std::optional<std::string>>;

struct FunctionRow {
  std::string_view name;  // upper case
  std::size_t min_arguments;
  std::size_t max_arguments;
  std::string (*handler)(FunctionArguments arguments, int line);
};

std::span<const FunctionRow> string_functions();
std::span<const FunctionRow> number_functions();

}  // namespace ombrix::rexx
