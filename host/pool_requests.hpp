// Serving RexxVariablePool requests against a Pool; internal to libombrix.
#pragma once

#include "fault_plan.hpp"
#include "ombrix.hpp"

namespace ombrix::detail {

// Whether name is a direct variable name: a stem in capitals and, after its first dot, any
// tail.
bool is_direct_name(std::string_view name);

// Serves one request against pool and returns its result flags. The host's part is done
// here: the code and the name's form are checked, the fault plan consulted (a failed request
// does nothing and answers the planned code, but counts as made, so that every request but
// NEXTV starts the NEXTV walk again either way), values copied out.
unsigned char serve_request(Pool &pool, SHVBLOCK &request, FaultState &faults,
                            NullValueSet null_value);

// Whether following shvnext from first comes back to a block already passed, which a
// caller's bug can make and serving would never end.
bool is_cyclic(const SHVBLOCK *first);

}  // namespace ombrix::detail
