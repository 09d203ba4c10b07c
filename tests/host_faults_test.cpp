// Every code a host can answer, handled as the packages promise: printed where they print,
// never fatal, return code 0 and result text as given. And a host that passes null where a
// name, an argument array or a result buffer belongs.
#include <gtest/gtest.h>

#include "support/case_names.hpp"
#include "support/entry_points.hpp"
#include "support/packages.hpp"

namespace qalpik_test {
namespace {

using qalpik_test::PrintTo;

struct PoolFault {
  const char *label;
  unsigned char code;
};

class PoolFaults : public ::testing::TestWithParam<PoolFault> {
 protected:
  void SetUp() override { host_with_packages().reset(); }
  void TearDown() override { host_with_packages().reset(); }
};

TEST_P(PoolFaults, RefusedArgumentSetPrintsTheVariableErrorLine) {
  host_with_packages().fail_sets_of("TEST1FUNCTION1.2", GetParam().code);
  ombrix::VariablePool pool;
  const Outcome outcome = invoke(pool, "Test1Function1", "Test1Function1", {"Test1Function1", "b"});
  EXPECT_EQ(outcome.output,
            "qalpik1(Test1Function1): Arg: 0 <Test1Function1>\n"
            "qalpik1(Test1Function1): Arg: 1 <b>\n"
            "qalpik1(Test1Function1): Error setting variable for Arg: 2 <b.2>\n");
  EXPECT_EQ(outcome.call.return_code, 0u);
  EXPECT_EQ(outcome.call.value, "0");
  EXPECT_EQ(pool.variables(),
            (Variables{{"TEST1FUNCTION1.0", "2"}, {"TEST1FUNCTION1.1", "Test1Function1"}}));
}

TEST_P(PoolFaults, RefusedCountSetPrintsTheStemIndexErrorLine) {
  host_with_packages().fail_sets_of("TEST2FUNCTION2.0", GetParam().code);
  ombrix::VariablePool pool;
  const Outcome outcome = invoke(pool, "Test2Function2", "Test2Function2", {});
  EXPECT_EQ(outcome.output,
            "qalpik2(Test12unction2): Error setting stem index.\n"
            "   qalpik2(static): *** No parameters passed ***\n"
            "   qalpik2(global): *** No parameters passed ***\n");
  EXPECT_EQ(outcome.call.return_code, 0u);
  EXPECT_EQ(outcome.call.value, "0");
}

INSTANTIATE_TEST_SUITE_P(
    EveryFailureCode, PoolFaults,
    ::testing::Values(PoolFault{"LVAR", RXSHV_LVAR}, PoolFault{"TRUNC", RXSHV_TRUNC},
                      PoolFault{"BADN", RXSHV_BADN}, PoolFault{"MEMFL", RXSHV_MEMFL},
                      PoolFault{"BADF", RXSHV_BADF}, PoolFault{"NOAVL", RXSHV_NOAVL}),
    LabelName());

struct RegistrationFault {
  const char *label;
  std::uint32_t code;
  const char *text;
};

class RegistrationFaults : public ::testing::TestWithParam<RegistrationFault> {
 protected:
  void SetUp() override { host_with_packages().reset(); }
  void TearDown() override { host_with_packages().reset(); }
};

TEST_P(RegistrationFaults, LastCodeBecomesTheResultText) {
  ombrix::Host &host = host_with_packages();
  for (const char *prefix : {"Test1", "Test2"}) {
    const std::string drop = std::string(prefix) + "DropFuncs";
    host.answer_registration(drop, GetParam().code);
    host.answer_deregistration(drop, GetParam().code);
    ombrix::VariablePool pool;
    const Outcome loaded = invoke(pool, std::string(prefix) + "LoadFuncs", "Load", {});
    EXPECT_EQ(loaded.call.return_code, 0u);
    EXPECT_EQ(loaded.call.value, GetParam().text);
    EXPECT_NE(loaded.output.find(" built "), std::string::npos) << loaded.output;
    const Outcome dropped = invoke(pool, drop, "Drop" + std::string(prefix), {});
    EXPECT_EQ(dropped.call.return_code, 0u);
    EXPECT_EQ(dropped.call.value, GetParam().text);
    EXPECT_EQ(dropped.output, "");
    host.reset();
  }
}

INSTANTIATE_TEST_SUITE_P(EveryCode, RegistrationFaults,
                         ::testing::Values(RegistrationFault{"DEFINED", 10, "10"},
                                           RegistrationFault{"NOMEM", 20, "20"},
                                           RegistrationFault{"NOTREG", 30, "30"},
                                           RegistrationFault{"MODNOTFND", 40, "40"},
                                           RegistrationFault{"ENTNOTFND", 50, "50"},
                                           RegistrationFault{"all ones", 4294967295u, "-1"}),
                         LabelName());

struct NullCase {
  const char *label;
  const char *entry;
  const char *invoked;  // may be null
  bool null_arguments;  // a null array of argc arguments, or else argc times the own name
  std::size_t argc;
  std::string output;
  Variables variables;
};

class NullNameOrArguments : public ::testing::TestWithParam<NullCase> {};

// A null invoked name reads as the empty name, whose variable names the host refuses; a null
// argument array reads as no arguments, whatever the count says.
TEST_P(NullNameOrArguments, ReadAsTheEmptyNameAndAsNoArguments) {
  const NullCase &c = GetParam();
  std::vector<RXSTRING> own_names(c.argc, {std::strlen(c.entry), const_cast<char *>(c.entry)});
  RXSTRING *argv = c.null_arguments ? nullptr : own_names.data();
  ombrix::VariablePool pool;
  char result[RXAUTOBUFLEN];
  RXSTRING retstr{sizeof result, result};
  StdoutCapture capture;
  std::size_t rc = 0;
  {
    ombrix::ActiveVariables active(pool);
    rc = entry_point(c.entry)(c.invoked, c.argc, argv, "SESSION", &retstr);
  }
  EXPECT_EQ(capture.finish(), c.output);
  EXPECT_EQ(rc, 0u);
  EXPECT_EQ(std::string(retstr.strptr, retstr.strlength), "0");
  EXPECT_EQ(pool.variables(), c.variables);
}

INSTANTIATE_TEST_SUITE_P(
    HostPassesNull, NullNameOrArguments,
    ::testing::Values(
        NullCase{"Test1Function1, null name",
                 "Test1Function1",
                 nullptr,
                 false,
                 1,
                 "qalpik1(Test1Function1): Arg: 0 <Test1Function1>\n"
                 "qalpik1(Test1Function1): Error setting variable for Arg: 1 <Test1Function1.1>\n"
                 "qalpik1(Test1Function1): Error setting stem index.\n",
                 {}},
        NullCase{"Test1Function2, null arguments, count 3",
                 "Test1Function2",
                 "Test1Function2",
                 true,
                 3,
                 "qalpik1(static): *** No parameters passed ***\n"
                 "qalpik1(global): *** No parameters passed ***\n",
                 {{"TEST1FUNCTION2.0", "0"}}},
        NullCase{"Test2Function1, null name and null arguments, count 1",
                 "Test2Function1",
                 nullptr,
                 true,
                 1,
                 "qalpik2(Test2Function1): Error setting stem index.\n"
                 "   qalpik2(static): *** No parameters passed ***\n"
                 "   qalpik2(global): *** No parameters passed ***\n",
                 {}},
        NullCase{"Test2Function2, null arguments, count 2",
                 "Test2Function2",
                 "test2function2",
                 true,
                 2,
                 "   qalpik2(static): *** No parameters passed ***\n"
                 "   qalpik2(global): *** No parameters passed ***\n",
                 {{"TEST2FUNCTION2.0", "0"}}}),
    LabelName());

class NoResultBuffer : public ::testing::Test {
 protected:
  void SetUp() override { host_with_packages().reset(); }
  void TearDown() override { host_with_packages().reset(); }
};

// Without a result string, or with one that points nowhere, no result can be given: every
// entry point refuses the call as invalid and leaves the result string as it was.
TEST_F(NoResultBuffer, EveryEntryPointRefusesTheCall) {
  ombrix::VariablePool pool;
  ombrix::ActiveVariables active(pool);
  StdoutCapture capture;
  for (const char *prefix : {"Test1", "Test2"}) {
    for (const char *suffix : {"Function1", "Function2", "LoadFuncs", "DropFuncs"}) {
      const std::string entry = std::string(prefix) + suffix;
      RXSTRING argv[] = {{entry.size(), const_cast<char *>(entry.c_str())}};
      EXPECT_NE(entry_point(entry)(entry.c_str(), 1, argv, "SESSION", nullptr), 0u) << entry;
      RXSTRING retstr{RXAUTOBUFLEN, nullptr};
      EXPECT_NE(entry_point(entry)(entry.c_str(), 1, argv, "SESSION", &retstr), 0u) << entry;
      EXPECT_EQ(retstr.strptr, nullptr);
      EXPECT_EQ(retstr.strlength, RXAUTOBUFLEN);
    }
  }
  capture.finish();
}

}  // namespace
}  // namespace qalpik_test
