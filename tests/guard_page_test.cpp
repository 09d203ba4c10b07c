// Every buffer a package reads or writes is placed right before an inaccessible page, so a
// read or write one byte outside it crashes the test: arguments with and without their
// terminating NUL, invoked names, and result buffers from 12 bytes down to none.
#include <gtest/gtest.h>

#include "support/case_names.hpp"
#include "support/entry_points.hpp"
#include "support/packages.hpp"

namespace qalpik_test {
namespace {

using qalpik_test::PrintTo;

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

// A host that claims more characters than it allocated, with a NUL in between: the
// self-checks read no further than the NUL. Without an active variable pool the host
// refuses the SETs before it reads a value, so only the package reads the argument.
TEST(GuardPages, FirstArgumentIsReadNoFurtherThanItsNul) {
  const GuardedText abc("abc", true);  // four bytes, the NUL last
  for (const char *entry : test_functions) {
    RXSTRING argv[] = {{100, const_cast<char *>(abc.c_str())}};
    char result[result_bytes];
    RXSTRING retstr{sizeof result, result};
    StdoutCapture capture;
    ASSERT_EQ(entry_point(entry)(entry, 1, argv, "SESSION", &retstr), 0u);
    const std::string output = capture.finish();
    for (const char *check : {"(static)", "(global)"}) {
      const std::string line = std::string(check) + ": *** Mismatch of parameters: abc is NOT " +
                               "expected: " + entry + " ***\n";
      EXPECT_NE(output.find(line), std::string::npos) << output;
    }
  }
}

struct ResultBufferCase {
  const char *label;
  const char *entry;
  std::uint32_t code;  // what the host answers LoadFuncs' and DropFuncs' last request with
  std::size_t size;    // of the guarded buffer, and the size the host gives in strlength
  const char *result;  // nullptr: refused, nothing written
};

class ResultBuffers : public ::testing::TestWithParam<ResultBufferCase> {
 protected:
  void SetUp() override { host_with_packages().reset(); }
  void TearDown() override { host_with_packages().reset(); }
};

// A result must fit the host's buffer with its NUL; one that does not is an invalid call,
// with the buffer and the result string left as they were.
TEST_P(ResultBuffers, ResultFitsWithItsNulOrTheCallIsRefused) {
  const ResultBufferCase &c = GetParam();
  const std::string drop = std::string(c.entry).substr(0, 5) + "DropFuncs";
  host_with_packages().answer_registration(drop, c.code);
  host_with_packages().answer_deregistration(drop, c.code);
  GuardedBuffer result(c.size);
  std::memset(result.data(), '#', c.size);
  RXSTRING retstr{c.size, result.data()};
  RXSTRING argv[] = {{std::strlen(c.entry), const_cast<char *>(c.entry)}};
  StdoutCapture capture;
  const std::size_t rc = entry_point(c.entry)(c.entry, 1, argv, "SESSION", &retstr);
  capture.finish();
  if (c.result == nullptr) {
    EXPECT_NE(rc, 0u);
    EXPECT_EQ(retstr.strptr, result.data());
    EXPECT_EQ(retstr.strlength, c.size);
    EXPECT_EQ(std::string(result.data(), c.size), std::string(c.size, '#'));
  } else {
    EXPECT_EQ(rc, 0u);
    EXPECT_EQ(std::string(retstr.strptr, retstr.strlength), c.result);
    EXPECT_EQ(retstr.strptr[retstr.strlength], '\0');
  }
}

INSTANTIATE_TEST_SUITE_P(
    FromNoneToJustEnough, ResultBuffers,
    ::testing::Values(
        ResultBufferCase{"Test1Function1, no byte", "Test1Function1", 0, 0, nullptr},
        ResultBufferCase{"Test1Function2, 1 byte has no room for the NUL", "Test1Function2", 0, 1,
                         nullptr},
        ResultBufferCase{"Test2Function1, 2 bytes hold 0 and its NUL", "Test2Function1", 0, 2, "0"},
        ResultBufferCase{"Test2Function2, 1 byte", "Test2Function2", 0, 1, nullptr},
        ResultBufferCase{"Test1LoadFuncs, 0 in 2 bytes", "Test1LoadFuncs", 0, 2, "0"},
        ResultBufferCase{"Test1DropFuncs, 10 in 2 bytes", "Test1DropFuncs", 10, 2, nullptr},
        ResultBufferCase{"Test2LoadFuncs, -1 in 2 bytes", "Test2LoadFuncs", 4294967295u, 2,
                         nullptr},
        ResultBufferCase{"Test2DropFuncs, -1 in 3 bytes", "Test2DropFuncs", 4294967295u, 3, "-1"},
        ResultBufferCase{"Test2LoadFuncs, -2147483648 in 11 bytes", "Test2LoadFuncs", 2147483648u,
                         11, nullptr}),
    LabelName());

}  // namespace
}  // namespace qalpik_test
