// Serving single variable-pool requests; internal to libombrix.
#pragma once

#include <string_view>

#include "ombrix.hpp"

namespace ombrix::detail {

std::string_view set_name(const SHVBLOCK &request);
// A SET, unless an injected failure code stands in for it.
unsigned char serve_set(VariablePool &pool, const SHVBLOCK &request, unsigned char injected,
                        NullValueSet null_value);
unsigned char serve_other(VariablePool &pool, SHVBLOCK &request);

}  // namespace ombrix::detail
