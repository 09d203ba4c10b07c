// Every code a host can answer, handled as the packages promise: printed where they print,
// never fatal, return code 0 and result text as given.
#include <gtest/gtest.h>

#include "support/packages.hpp"

namespace qalpik_test {
namespace {

class PoolFaults : public ::testing::TestWithParam<unsigned char> {
 protected:
  void SetUp() override { host_with_packages().reset(); }
  void TearDown() override { host_with_packages().reset(); }
};

TEST_P(PoolFaults, RefusedArgumentSetPrintsTheVariableErrorLine) {
  host_with_packages().fail_sets_of("TEST1FUNCTION1.2", GetParam());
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
  host_with_packages().fail_sets_of("TEST2FUNCTION2.0", GetParam());
  ombrix::VariablePool pool;
  const Outcome outcome = invoke(pool, "Test2Function2", "Test2Function2", {});
  EXPECT_EQ(outcome.output,
            "qalpik2(Test12unction2): Error setting stem index.\n"
            "   qalpik2(static): *** No parameters passed ***\n"
            "   qalpik2(global): *** No parameters passed ***\n");
  EXPECT_EQ(outcome.call.return_code, 0u);
  EXPECT_EQ(outcome.call.value, "0");
}

INSTANTIATE_TEST_SUITE_P(EveryFailureCode, PoolFaults,
                         ::testing::Values(RXSHV_LVAR, RXSHV_TRUNC, RXSHV_BADN, RXSHV_MEMFL,
                                           RXSHV_BADF, RXSHV_NOAVL),
                         [](const auto &row) { return "code" + std::to_string(row.param); });

struct RegistrationFault {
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
                         ::testing::Values(RegistrationFault{10, "10"}, RegistrationFault{20, "20"},
                                           RegistrationFault{30, "30"}, RegistrationFault{40, "40"},
                                           RegistrationFault{50, "50"},
                                           RegistrationFault{4294967295u, "-1"}),
                         [](const auto &row) { return "code" + std::to_string(row.param.code); });

}  // namespace
}  // namespace qalpik_test
