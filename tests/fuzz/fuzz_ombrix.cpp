// libFuzzer target: ombrix on arbitrary program text. No crash and no hang: loops, nesting
// and memory are bounded by limits that report an error. Commands and named files are
// turned off, so that what the fuzzer writes reaches nothing outside.
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "ombrix.hpp"
#include "rexx/interpreter.hpp"

namespace {

ombrix::Host &prepared_host() {
  static ombrix::Host &host = []() -> ombrix::Host & {
    // What programs say is not looked at; it only must not fill the disk (scripts/fuzz has
    // libFuzzer close standard error too). What they read is nothing.
    const int null = open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    close(null);
    ombrix::Host &h = ombrix::Host::instance();
    h.add_module_directory(QALPIK_MODULE_DIR);
    // Only our packages: an arbitrary library's function called as a REXX one would crash
    // any host.
    h.use_loader_search(false);
    return h;
  }();
  return host;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  ombrix::Host &host = prepared_host();
  host.reset();
  ombrix::rexx::RunOptions options;
  ombrix::rexx::Limits &limits = options.limits;
  limits.clauses = 20'000;
  limits.string_length = 64 * 1024;
  limits.variables = 1'000;
  limits.variable_bytes = 16 * 1024 * 1024;
  // Enough for the demo and the conformance program, little enough that every input ends
  // well within a second under the sanitizers.
  limits.work = 4 * 1024 * 1024;
  options.commands = false;
  options.program_name = "fuzz";
  options.arguments.emplace_back("fuzz");
  ombrix::rexx::Interpreter interpreter(host, options);
  // An error message is a proper end: run() reports it and returns.
  interpreter.run(std::string_view(reinterpret_cast<const char *>(data), size));
  return 0;
}
