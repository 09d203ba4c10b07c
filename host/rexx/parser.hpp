// Parses program text into the subset's instructions and expressions.
#pragma once

#include <string_view>

#include "ast.hpp"

namespace ombrix::rexx {

// Throws RexxError for a syntax error, or for standard REXX outside the subset.
Program parse(std::string_view source);

}  // namespace ombrix::rexx
