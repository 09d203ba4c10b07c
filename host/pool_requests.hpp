// Serving single variable-pool requests; internal to libombrix.
#pragma once

#include <optional>

#include "ombrix.hpp"

namespace ombrix::detail {

// Serves one request against pool and returns its result flags. An answer, when given, stands
// in for the request's own work (the host's fault plan supplies it); the request still counts
// as made, so a SET, FETCH or DROPV starts the NEXTV walk again either way.
unsigned char serve_request(VariablePool &pool, SHVBLOCK &request,
                            std::optional<unsigned char> answer, NullValueSet null_value);

// Whether following shvnext from first comes back to a block already passed, which a
// caller's bug can make and serving would never end.
bool is_cyclic(const SHVBLOCK *first);

}  // namespace ombrix::detail
