// Every buffer a package reads or writes is placed right before an inaccessible page, so a
// read or write one byte outside it crashes the test: arguments with and without their
// terminating NUL, invoked names, and the 12-byte result buffer.
#include <gtest/gtest.h>

#include "support/entry_points.hpp"
#include "support/packages.hpp"

namespace qalpik_test {
namespace {

constexpr std::size_t result_bytes = 12;  // what a package may rely on

std::string text_of_length(std::size_t length, char first) {
  std::string text;
  for (std::size_t i = 0; i < length; ++i)
    text += static_cast<char>(static_cast<std::size_t>(first) + i % 26);
  return text;
}

// Calls entry with a guarded invoked name, guarded arguments and a guarded result buffer;
// the result must be the one-character "0".
void call_guarded(const char *entry, const std::string &name,
                  const std::vector<const GuardedText *> &arguments) {
  static ombrix::VariablePool pool;
  ombrix::ActiveVariables active(pool);
  const GuardedText invoked(name, true);
  std::vector<RXSTRING> argv;
  argv.reserve(arguments.size());
  for (const GuardedText *argument : arguments) argv.push_back(argument->rxstring());
  GuardedBuffer result(result_bytes);
  RXSTRING retstr{result_bytes, result.data()};
  const std::size_t rc = entry_point(entry)(
      invoked.c_str(), argv.size(), argv.empty() ? nullptr : argv.data(), "SESSION", &retstr);
  ASSERT_EQ(rc, 0u);
  ASSERT_EQ(std::string(retstr.strptr, retstr.strlength), "0");
}

TEST(GuardPages, ArgumentsOfEveryLengthWithAndWithoutTheirNul) {
  StdoutCapture capture;
  for (bool terminated : {true, false}) {
    for (std::size_t length = 0; length <= 300; ++length) {
      const GuardedText first(text_of_length(length, 'a'), terminated);
      const GuardedText second(text_of_length(300 - length, 'A'), terminated);
      for (const char *entry : test_functions) {
        call_guarded(entry, entry, {&first, &second});
        // The function's own name as first argument, cut right before the guard page.
        const GuardedText own(entry, terminated);
        call_guarded(entry, entry, {&own, &first});
      }
    }
  }
  EXPECT_FALSE(capture.finish().empty());
}

TEST(GuardPages, InvokedNamesOfEveryLength) {
  StdoutCapture capture;
  const GuardedText argument("v", false);
  for (std::size_t length = 0; length <= 600; ++length) {
    const std::string name = text_of_length(length, 'A');
    for (const char *entry : test_functions) {
      call_guarded(entry, name, {&argument});
      call_guarded(entry, name, {});
    }
  }
  EXPECT_FALSE(capture.finish().empty());
}

TEST(GuardPages, RegistrationResultsFillTheTwelveBytesAtMost) {
  ombrix::Host &host = host_with_packages();
  StdoutCapture capture;
  // "-2147483648" and its NUL are the twelve bytes exactly.
  for (std::uint32_t code : {0u, 10u, 4294967295u, 2147483648u}) {
    for (const char *prefix : {"Test1", "Test2"}) {
      host.reset();
      host.answer_registration(std::string(prefix) + "DropFuncs", code);
      host.answer_deregistration(std::string(prefix) + "DropFuncs", code);
      for (const char *suffix : {"LoadFuncs", "DropFuncs"}) {
        GuardedBuffer result(result_bytes);
        RXSTRING retstr{result_bytes, result.data()};
        const std::string entry = std::string(prefix) + suffix;
        ASSERT_EQ(entry_point(entry)(entry.c_str(), 0, nullptr, "SESSION", &retstr), 0u);
        EXPECT_EQ(std::string(retstr.strptr, retstr.strlength),
                  std::to_string(static_cast<std::int32_t>(code)));
      }
    }
  }
  host.reset();
  capture.finish();
}

}  // namespace
}  // namespace qalpik_test
