// Tables of REXX programs run by ombrix: a program and the output standard REXX gives it, or
// the error it stops with, or what it traces. A test file instantiates Construct,
// ErrorReport and Traced with its rows.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>

#include "support/case_names.hpp"
#include "support/run_ombrix.hpp"

namespace qalpik_test {

struct ProgramCase {
  const char *label;
  std::string program;
  std::string out{};
  std::string args{};
  std::string input{};  // its standard input
};

class Construct : public ::testing::TestWithParam<ProgramCase> {};
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Construct);

TEST_P(Construct, PrintsWhatStandardRexxPrints) {
  const CommandRun run = run_ombrix(GetParam().program, GetParam().args, "", GetParam().input);
  EXPECT_EQ(masked_build_stamps(run.out), GetParam().out);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.code, 0);
}

struct ErrorCase {
  const char *label;
  std::string program;
  std::string err;  // the error's message lines; the trace of the clause in error is not here
  int code;
  std::string out{};
  // A loop that should have ended stops soon.
  std::string options{"--max-clauses 1000"};
};

// The lines of err that start with one of the prefixes.
inline std::string lines_starting(const std::string &err,
                                  std::initializer_list<std::string_view> prefixes) {
  std::string lines;
  std::size_t start = 0;
  while (start < err.size()) {
    std::size_t end = err.find('\n', start);
    if (end == std::string::npos) end = err.size() - 1;
    const std::string_view line = std::string_view(err).substr(start, end + 1 - start);
    for (const std::string_view prefix : prefixes) {
      if (!line.starts_with(prefix)) continue;
      lines += line;
      break;
    }
    start = end + 1;
  }
  return lines;
}

// The lines of standard error that are an error's message, "Error ..."; a traceback's lines
// are the Traced tests' to check.
inline std::string message_lines(const std::string &err) {
  return lines_starting(err, {"Error "});
}

// text, times times over.
inline std::string repeated(const std::string &text, int times) {
  std::string result;
  for (int i = 0; i < times; ++i) result += text;
  return result;
}

class ErrorReport : public ::testing::TestWithParam<ErrorCase> {};
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ErrorReport);

TEST_P(ErrorReport, StopsWithTheStandardMessage) {
  const CommandRun run = run_ombrix(GetParam().program, "", GetParam().options);
  EXPECT_EQ(message_lines(run.err), GetParam().err) << run.err;
  EXPECT_EQ(run.code, GetParam().code);
  EXPECT_EQ(run.out, GetParam().out);
}

// A program and all it writes to standard error: its trace, or its error with traceback.
struct TraceCase {
  const char *label;
  std::string program;
  std::string err;
  std::string out{};
  int code = 0;
};

class Traced : public ::testing::TestWithParam<TraceCase> {};
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Traced);

TEST_P(Traced, WritesTheStandardTrace) {
  const CommandRun run = run_ombrix(GetParam().program);
  EXPECT_EQ(run.err, GetParam().err);
  EXPECT_EQ(run.out, GetParam().out);
  EXPECT_EQ(run.code, GetParam().code);
}

// The message of an error in "prog.rexx", as ombrix writes it to standard error: the code's
// text, then the subcode's message when the number has a subcode ("43.1").
inline std::string error(const std::string &number, int line, const std::string &text,
                         const std::string &message = "") {
  const std::string code = number.substr(0, number.find('.'));
  std::string lines =
      "Error " + code + " running \"prog.rexx\", line " + std::to_string(line) + ": " + text + "\n";
  if (number.find('.') != std::string::npos) lines += "Error " + number + ": " + message + "\n";
  return lines;
}

}  // namespace qalpik_test
