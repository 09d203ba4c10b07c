// The packages take no heap memory: malloc and its kin are counted while every exported
// function runs, once stdout's own buffer exists and the host's steady state is reached
// (variables that exist already, registration answers that need no new entries). ombrix's
// whole-number arithmetic, which its loops run on, takes none either.
#include <gtest/gtest.h>

#include <atomic>

#include "rexx/numbers.hpp"
#include "support/entry_points.hpp"
#include "support/packages.hpp"

extern "C" {
void *__libc_malloc(std::size_t size);
void *__libc_calloc(std::size_t count, std::size_t size);
void *__libc_realloc(void *pointer, std::size_t size);
void __libc_free(void *pointer);
}

namespace {
std::atomic<bool> counting{false};
std::atomic<int> allocations{0};

void count_one() {
  if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1);
}
}  // namespace

// Interposed for the whole process; they only count while counting is on.
extern "C" {
void *malloc(std::size_t size) {
  count_one();
  return __libc_malloc(size);
}
void *calloc(std::size_t count, std::size_t size) {
  count_one();
  return __libc_calloc(count, size);
}
void *realloc(void *pointer, std::size_t size) {
  count_one();
  return __libc_realloc(pointer, size);
}
void free(void *pointer) {
  count_one();
  __libc_free(pointer);
}
}

namespace qalpik_test {
namespace {

int allocations_during(const std::function<void()> &work) {
  allocations = 0;
  counting = true;
  work();
  counting = false;
  return allocations;
}

struct Call {
  const char *entry;
  std::vector<std::string> arguments;
};

TEST(Allocations, NoneInAnyExportedFunction) {
  ombrix::Host &host = host_with_packages();
  host.reset();
  // Answered registrations: the host then needs no new entries, and the names fit in place.
  for (const char *prefix : {"Test1", "Test2"}) {
    for (const char *suffix : {"Function1", "Function2", "DropFuncs"}) {
      host.answer_registration(std::string(prefix) + suffix, RXFUNC_OK);
      host.answer_deregistration(std::string(prefix) + suffix, RXFUNC_OK);
    }
  }
  const std::vector<Call> calls = {{"Test1Function1", {"Test1Function1", "abc"}},
                                   {"Test1Function2", {"mismatch", ""}},
                                   {"Test2Function1", {}},
                                   {"Test2Function2", {"Test2Function2", "x"}},
                                   {"Test1LoadFuncs", {}},
                                   {"Test1DropFuncs", {}},
                                   {"Test2LoadFuncs", {}},
                                   {"Test2DropFuncs", {}}};
  ombrix::VariablePool pool;
  StdoutCapture capture;
  for (const Call &call : calls) {
    std::vector<RXSTRING> argv;
    for (const std::string &argument : call.arguments) {
      argv.push_back({argument.size(), const_cast<char *>(argument.c_str())});
    }
    RexxFunctionHandler *entry = entry_point(call.entry);
    char result[RXAUTOBUFLEN];
    RXSTRING retstr{sizeof result, result};
    ombrix::ActiveVariables active(pool);
    auto run = [&] {
      entry(call.entry, argv.size(), argv.empty() ? nullptr : argv.data(), "SESSION", &retstr);
    };
    run();  // the first call creates the variables and stdout's buffer
    EXPECT_EQ(allocations_during(run), 0) << call.entry;
  }
  capture.finish();
  host.reset();
}

// Numbers of up to 38 digits are kept without heap memory: parsing, every operator, the
// comparison and the formatting of a result into a string with room for it.
TEST(Allocations, NoneInArithmeticOnShortNumbers) {
  using ombrix::rexx::Operation;
  ombrix::rexx::ArithmeticContext context;
  std::string result;
  result.reserve(64);
  int order = 0;
  const auto work = [&] {
    ombrix::rexx::Number left;
    ombrix::rexx::Number right;
    ombrix::rexx::parse_number(" -12.5 ", left);
    ombrix::rexx::parse_number("3", right);
    for (const Operation op :
         {Operation::add, Operation::subtract, Operation::multiply, Operation::divide,
          Operation::integer_divide, Operation::remainder, Operation::power}) {
      result.clear();
      ombrix::rexx::format_to(result, ombrix::rexx::compute(op, left, right, context),
                              context.settings);
    }
    order = ombrix::rexx::compare(left, right, context);
  };
  EXPECT_EQ(allocations_during(work), 0);
  EXPECT_EQ(result, "-1953.125");
  EXPECT_EQ(order, -1);
}

}  // namespace
}  // namespace qalpik_test
