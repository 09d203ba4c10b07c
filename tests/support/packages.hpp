// Calls into the built packages through libombrix, as a host's program would.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ombrix.hpp"
#include "package_names.hpp"
#include "stdout_capture.hpp"

namespace qalpik_test {

using ombrix::Argument;
using Variables = std::map<std::string, std::string, std::less<>>;

inline ombrix::Host &host_with_packages() {
  static ombrix::Host &host = []() -> ombrix::Host & {
    ombrix::Host::instance().add_module_directory(QALPIK_MODULE_DIR);
    return ombrix::Host::instance();
  }();
  return host;
}

struct Outcome {
  ombrix::CallResult call;
  std::string output;
};

// Calls the function registered as name with the program's variables in pool.
inline Outcome call_registered(ombrix::VariablePool &pool, std::string_view name,
                               const std::vector<Argument> &arguments) {
  StdoutCapture capture;
  ombrix::CallResult call = host_with_packages().call(pool, name, arguments);
  return {std::move(call), capture.finish()};
}

// Invokes entry under the name invoked, registering that name for it first if need be.
inline Outcome invoke(ombrix::VariablePool &pool, std::string_view entry, std::string_view invoked,
                      const std::vector<Argument> &arguments) {
  ombrix::Host &host = host_with_packages();
  if (!host.is_registered(invoked)) host.register_function(invoked, module_of(entry), entry);
  return call_registered(pool, invoked, arguments);
}

}  // namespace qalpik_test
