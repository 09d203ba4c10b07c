// qalpik_instructions KIND FUNCTION COUNT REPEATS: makes REPEATS calls of one kind inside
// measured_calls(), for callgrind to count instructions there alone:
//   valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*measured_calls*' ...
// KIND is package or baseline (FUNCTION Test1Function1 or Test2Function2, COUNT arguments),
// or pool-set and pool-fetch (COUNT variables in the pool).
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <iostream>

#include "call_cost.hpp"

namespace {

void calls(const std::string &kind, qalpik_bench::CallSetup *call, RexxFunctionHandler *entry,
           qalpik_bench::FilledPool *filled, long repeats) {
  for (long i = 0; i < repeats; ++i) {
    const auto k = static_cast<std::size_t>(i);
    if (kind == "package") call->call_package(entry);
    if (kind == "baseline") call->call_baseline();
    if (kind == "pool-set") filled->set(k);
    if (kind == "pool-fetch") filled->fetch(k);
  }
}

// The only calls counted.
[[gnu::noinline]] void measured_calls(const std::string &kind, qalpik_bench::CallSetup *call,
                                      RexxFunctionHandler *entry, qalpik_bench::FilledPool *filled,
                                      long repeats) {
  calls(kind, call, entry, filled, repeats);
}

}  // namespace

static int run(int argc, char **argv) {
  if (argc != 5) {
    std::cerr << "usage: qalpik_instructions KIND FUNCTION COUNT REPEATS\n";
    return 2;
  }
  const std::string kind = argv[1];
  const std::string name = argv[2];
  const auto count = static_cast<std::size_t>(std::strtoul(argv[3], nullptr, 10));
  const long repeats = std::strtol(argv[4], nullptr, 10);
  const int null = open("/dev/null", O_WRONLY);
  dup2(null, STDOUT_FILENO);

  const qalpik_bench::TestFunction &function =
      name == "Test2Function2" ? qalpik_bench::test2_function2 : qalpik_bench::test1_function1;
  const bool pool_kind = kind.starts_with("pool");
  qalpik_bench::CallSetup call(function, pool_kind ? 0 : count);
  RexxFunctionHandler *entry = qalpik_bench::entry_point(function.module, function.name);
  qalpik_bench::FilledPool filled(pool_kind ? count : 1);
  ombrix::VariablePool pool;
  ombrix::ActiveVariables active(pool_kind ? filled.pool() : pool);
  // One call first, uncounted, so that stdout's buffer and the variables exist and the
  // dynamic linker has bound every function the calls use.
  calls(kind, &call, entry, &filled, 1);
  measured_calls(kind, &call, entry, &filled, repeats);
  std::fflush(stdout);
  return 0;
}

int main(int argc, char **argv) {
  try {
    return run(argc, argv);
  } catch (const std::exception &failure) {
    std::cerr << "qalpik_instructions: " << failure.what() << "\n";
    return 1;
  }
}
