// Tables of REXX programs run by ombrix: a program and the output standard REXX gives it, or
// the error it stops with. A test file instantiates Construct and ErrorReport with its rows.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/case_names.hpp"
#include "support/run_ombrix.hpp"

namespace qalpik_test {

struct ProgramCase {
  const char *label;
  std::string program;
  std::string out{};
  std::string args{};
};

class Construct : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(Construct, PrintsWhatStandardRexxPrints) {
  const CommandRun run = run_ombrix(GetParam().program, GetParam().args);
  EXPECT_EQ(masked_build_stamps(run.out), GetParam().out);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.code, 0);
}

struct ErrorCase {
  const char *label;
  std::string program;
  std::string err;
  int code;
  std::string out{};
  // A loop that should have ended stops soon.
  std::string options{"--max-clauses 1000"};
};

class ErrorReport : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ErrorReport, StopsWithTheStandardMessage) {
  const CommandRun run = run_ombrix(GetParam().program, "", GetParam().options);
  EXPECT_EQ(run.err, GetParam().err);
  EXPECT_EQ(run.code, GetParam().code);
  EXPECT_EQ(run.out, GetParam().out);
}

// The two lines of an error in "prog.rexx", as ombrix writes them to standard error.
inline std::string error(int number, int line, const std::string &text, const std::string &detail) {
  return "Error " + std::to_string(number) + " running \"prog.rexx\", line " +
         std::to_string(line) + ": " + text + "\nError " + std::to_string(number) + ": " + detail +
         "\n";
}

inline std::string outside(int line, const std::string &what) {
  return error(49, line, "Interpretation error",
               what + " is outside the subset of REXX that ombrix runs (see docs/ombrix.md)");
}

}  // namespace qalpik_test
