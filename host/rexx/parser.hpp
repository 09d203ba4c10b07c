// Parses program text into the subset's instructions and expressions.
#pragma once

#include <string_view>

#include "ast.hpp"
#include "limits.hpp"

namespace ombrix::rexx {

// Throws RexxError for a syntax error, for standard REXX outside the subset, or for a
// program or string literal past its limit.
Program parse(std::string_view source, const Limits &limits = {});

}  // namespace ombrix::rexx
