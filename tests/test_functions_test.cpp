// The test functions of both packages, called through the host: their lines on stdout byte
// for byte, the variables they leave in the caller, their result and return code.
#include <gtest/gtest.h>

#include "support/case_names.hpp"
#include "support/echo_cases.hpp"
#include "support/packages.hpp"

// The rows live in the namespace the Windows check shares; gtest finds their printer there,
// so that a test's name shows the row's label, not its bytes.
namespace qalpik_cases {
// Runs functions of both packages through the shared host and compares what they print, what they
// return and the whole variable pool with the expected rows. Each test makes a fresh pool and
// hands it to invoke, which registers the name if need be, captures stdout around the call and
// returns the result with the text. TestFunctions covers plain calls and names the pool refuses,
// while InjectedFailures first gives the host a plan of SETs to refuse. The host is one static
// object, so both fixtures reset it before each test.
void PrintTo(const EchoCase &row, std::ostream *os) {
  *os << row.label;
}
}  // namespace qalpik_cases

namespace qalpik_test {
namespace {

using qalpik_test::PrintTo;

using namespace std::string_literals;

using qalpik_cases::EchoCase;

class TestFunctions : public ::testing::TestWithParam<EchoCase> {
 protected:
  void SetUp() override { host_with_packages().reset(); }
};

TEST_P(TestFunctions, EchoArgumentsSetStemAndCheckFirstArgument) {
  const EchoCase &c = GetParam();
  ombrix::VariablePool pool;
  const Outcome outcome = invoke(pool, c.entry, c.invoked, c.arguments);
  EXPECT_EQ(outcome.call.status, RXFUNC_OK);
  // The refused-assignment rows pass here too: a refused SET shows in the output and the pool,
  // while the call still returns 0 with the value "0".
  EXPECT_EQ(outcome.call.return_code, 0u);
  EXPECT_EQ(outcome.call.value, "0");
  EXPECT_EQ(outcome.output, c.output);
  // The whole map is compared, so a variable set by mistake fails the row just as a missing one
  // does.
  EXPECT_EQ(pool.variables(), c.variables);
}

INSTANTIATE_TEST_SUITE_P(ArgumentEchoAndStems, TestFunctions,
                         ::testing::ValuesIn(qalpik_cases::argument_echo_cases()), LabelName());

// Failure lines: every SET refused because the invoked name is no valid symbol.
INSTANTIATE_TEST_SUITE_P(RefusedAssignments, TestFunctions,
                         ::testing::ValuesIn(qalpik_cases::refused_assignment_cases()),
                         LabelName());

// The tenth argument's name, 247 characters and ".10", is one character too long.
TEST_F(TestFunctions, OnlyTheNamesThatFitAreSet) {
  // With 247 characters, the names ending in .0 to .9 come to 249 and are set, while the one
  // ending in .10 comes to 250 and is refused. The letter is already upper-case, so the expected
  // names need no conversion.
  const std::string stem(247, 'L');
  std::vector<Argument> arguments;
  for (int i = 1; i <= 10; ++i) arguments.emplace_back(std::to_string(i * 11));
  ombrix::VariablePool pool;
  const Outcome outcome = invoke(pool, "Test2Function1", stem, arguments);
  // Echo lines count from 0 and failure lines from 1: the tenth argument, 10 * 11 = 110, is Arg: 9
  // in the first and Arg: 10 in the second, which also appends that index to the value.
  EXPECT_NE(outcome.output.find("   qalpik2(Test2Function1): Arg: 9 <110>\n"
                                "qalpik2(Test2Function1): Error setting variable for Arg: 10 "
                                "<110.10>\n"),
            std::string::npos)
      << outcome.output;
  // The name ending in .0 still fits, so it is set despite the refusal, and it holds the 10
  // arguments passed, not the 9 stored.
  EXPECT_EQ(outcome.output.find("Error setting stem index"), std::string::npos);
  Variables expected{{stem + ".0", "10"}};
  for (int i = 1; i <= 9; ++i) expected[stem + "." + std::to_string(i)] = std::to_string(i * 11);
  EXPECT_EQ(pool.variables(), expected);
}

// nth_set picks a SET by its place in the call and failing_name by its variable. A row may use
// both, and code is then the answer to each.
struct InjectedFailureCase {
  const char *label;
  const char *entry;
  unsigned nth_set;          // 0: none
  std::string failing_name;  // empty: none
  unsigned char code;
  std::string output;
  Variables variables;
};

class InjectedFailures : public ::testing::TestWithParam<InjectedFailureCase> {
 protected:
  void SetUp() override { host_with_packages().reset(); }
  // The fault plan sits in the host that all tests share, so a reset also follows the test, lest
  // the plan reach the next one.
  void TearDown() override { host_with_packages().reset(); }
};

TEST_P(InjectedFailures, OneRefusedSetPrintsItsLineAndTheRestGoesOn) {
  const InjectedFailureCase &c = GetParam();
  ombrix::Host &host = host_with_packages();
  // Registering before the plan is set means invoke finds the name known and goes straight to the
  // call.
  host.register_function(c.entry, module_of(c.entry), c.entry);
  ombrix::FaultPlan plan;
  // A fault by place leaves the name empty and a fault by name leaves the place 0, so each entry
  // selects by one of them.
  if (c.nth_set != 0) plan.pool_faults.push_back({ombrix::PoolRequest::set, "", c.nth_set, c.code});
  if (!c.failing_name.empty()) {
    plan.pool_faults.push_back({ombrix::PoolRequest::set, c.failing_name, 0, c.code});
  }
  host.set_fault_plan(plan);
  ombrix::VariablePool pool;
  // The first argument is the function's own name, which keeps mismatch lines out of the expected
  // output.
  const Outcome outcome = invoke(pool, c.entry, c.entry, {std::string(c.entry), "two", "three"});
  EXPECT_EQ(outcome.call.return_code, 0u);
  EXPECT_EQ(outcome.call.value, "0");
  EXPECT_EQ(outcome.output, c.output);
  EXPECT_EQ(pool.variables(), c.variables);
}

// In the first row the SET for .1 comes first, so place 2 hits .2: that name is missing from the
// pool, yet .3 and the count 3 are there. A failure line follows the echo of its own argument,
// hence Arg: 2 <two.2> right after Arg: 1 <two>. The last row uses both selectors, losing .1 by
// place and .0 by name.
INSTANTIATE_TEST_SUITE_P(
    FailureLines, InjectedFailures,
    ::testing::Values(
        InjectedFailureCase{"second SET refused with MEMFL",
                            "Test1Function2",
                            2,
                            "",
                            RXSHV_MEMFL,
                            "qalpik1(Test1Function2): Arg: 0 <Test1Function2>\n"
                            "qalpik1(Test1Function2): Arg: 1 <two>\n"
                            "qalpik1(Test1Function2): Error setting variable for Arg: 2 <two.2>\n"
                            "qalpik1(Test1Function2): Arg: 2 <three>\n",
                            {{"TEST1FUNCTION2.0", "3"},
                             {"TEST1FUNCTION2.1", "Test1Function2"},
                             {"TEST1FUNCTION2.3", "three"}}},
        InjectedFailureCase{"NAME.0 refused in package 2 Function2",
                            "Test2Function2",
                            0,
                            "TEST2FUNCTION2.0",
                            RXSHV_BADN,
                            "   qalpik2(Test2Function2): Arg: 0 <Test2Function2>\n"
                            "   qalpik2(Test2Function2): Arg: 1 <two>\n"
                            "   qalpik2(Test2Function2): Arg: 2 <three>\n"
                            "qalpik2(Test12unction2): Error setting stem index.\n",
                            {{"TEST2FUNCTION2.1", "Test2Function2"},
                             {"TEST2FUNCTION2.2", "two"},
                             {"TEST2FUNCTION2.3", "three"}}},
        InjectedFailureCase{"LVAR alone is a failure too",
                            "Test2Function1",
                            1,
                            "TEST2FUNCTION1.0",
                            RXSHV_LVAR,
                            "   qalpik2(Test2Function1): Arg: 0 <Test2Function1>\n"
                            "qalpik2(Test2Function1): Error setting variable for Arg: 1 "
                            "<Test2Function1.1>\n"
                            "   qalpik2(Test2Function1): Arg: 1 <two>\n"
                            "   qalpik2(Test2Function1): Arg: 2 <three>\n"
                            "qalpik2(Test2Function1): Error setting stem index.\n",
                            {{"TEST2FUNCTION1.2", "two"}, {"TEST2FUNCTION1.3", "three"}}}),
    LabelName());

}  // namespace
}  // namespace qalpik_test
