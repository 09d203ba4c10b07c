// The test functions of both packages, called through the host: their lines on stdout byte
// for byte, the variables they leave in the caller, their result and return code.
#include <gtest/gtest.h>

#include "support/case_names.hpp"
#include "support/packages.hpp"

namespace qalpik_test {
namespace {

using qalpik_test::PrintTo;

using namespace std::string_literals;

struct EchoCase {
  const char *label;
  const char *entry;
  std::string invoked;
  std::vector<Argument> arguments;
  std::string output;
  Variables variables;
};

class TestFunctions : public ::testing::TestWithParam<EchoCase> {
 protected:
  void SetUp() override { host_with_packages().reset(); }
};

TEST_P(TestFunctions, EchoArgumentsSetStemAndCheckFirstArgument) {
  const EchoCase &c = GetParam();
  ombrix::VariablePool pool;
  const Outcome outcome = invoke(pool, c.entry, c.invoked, c.arguments);
  EXPECT_EQ(outcome.call.status, RXFUNC_OK);
  EXPECT_EQ(outcome.call.return_code, 0u);
  EXPECT_EQ(outcome.call.value, "0");
  EXPECT_EQ(outcome.output, c.output);
  EXPECT_EQ(pool.variables(), c.variables);
}

const std::string first_argument_of_120 = std::string(60, 'a') + std::string(60, 'b');
const std::string first_99 = std::string(60, 'a') + std::string(39, 'b');

INSTANTIATE_TEST_SUITE_P(
    ArgumentEchoAndStems, TestFunctions,
    ::testing::Values(
        EchoCase{"matching first argument, package 1",
                 "Test1Function1",
                 "Test1Function1",
                 {"Test1Function1", "abc"},
                 "qalpik1(Test1Function1): Arg: 0 <Test1Function1>\n"
                 "qalpik1(Test1Function1): Arg: 1 <abc>\n",
                 {{"TEST1FUNCTION1.0", "2"},
                  {"TEST1FUNCTION1.1", "Test1Function1"},
                  {"TEST1FUNCTION1.2", "abc"}}},
        EchoCase{"mixed-case invoked name is upper-cased for the stem",
                 "Test2Function1",
                 "Test2Function1",
                 {"x", "y"},
                 "   qalpik2(Test2Function1): Arg: 0 <x>\n"
                 "   qalpik2(Test2Function1): Arg: 1 <y>\n"
                 "   qalpik2(static): *** Mismatch of parameters: x is NOT expected: "
                 "Test2Function1 ***\n"
                 "   qalpik2(global): *** Mismatch of parameters: x is NOT expected: "
                 "Test2Function1 ***\n",
                 {{"TEST2FUNCTION1.0", "2"}, {"TEST2FUNCTION1.1", "x"}, {"TEST2FUNCTION1.2", "y"}}},
        EchoCase{"NUL inside an argument: whole value stored, text shown up to the NUL",
                 "Test1Function2",
                 "test1function2",
                 {"Test1Function2", "ab\0cd"s},
                 "qalpik1(Test1Function2): Arg: 0 <Test1Function2>\n"
                 "qalpik1(Test1Function2): Arg: 1 <ab>\n",
                 {{"TEST1FUNCTION2.0", "2"},
                  {"TEST1FUNCTION2.1", "Test1Function2"},
                  {"TEST1FUNCTION2.2", "ab\0cd"s}}},
        EchoCase{"empty and omitted arguments are stored empty",
                 "Test2Function2",
                 "TEST2FUNCTION2",
                 {"Test2Function2", "", std::nullopt},
                 "   qalpik2(Test2Function2): Arg: 0 <Test2Function2>\n"
                 "   qalpik2(Test2Function2): Arg: 1 <>\n"
                 "   qalpik2(Test2Function2): Arg: 2 <>\n",
                 {{"TEST2FUNCTION2.0", "3"},
                  {"TEST2FUNCTION2.1", "Test2Function2"},
                  {"TEST2FUNCTION2.2", ""},
                  {"TEST2FUNCTION2.3", ""}}},
        EchoCase{"no arguments, package 1",
                 "Test1Function1",
                 "Test1Function1",
                 {},
                 "qalpik1(static): *** No parameters passed ***\n"
                 "qalpik1(global): *** No parameters passed ***\n",
                 {{"TEST1FUNCTION1.0", "0"}}},
        EchoCase{"no arguments, package 2",
                 "Test2Function2",
                 "Test2Function2",
                 {},
                 "   qalpik2(static): *** No parameters passed ***\n"
                 "   qalpik2(global): *** No parameters passed ***\n",
                 {{"TEST2FUNCTION2.0", "0"}}},
        EchoCase{"first argument differing only in case",
                 "Test1Function2",
                 "Test1Function2",
                 {"TEST1FUNCTION2"},
                 "qalpik1(Test1Function2): Arg: 0 <TEST1FUNCTION2>\n"
                 "qalpik1(static): *** Mismatch of parameters: TEST1FUNCTION2 is NOT expected: "
                 "Test1Function2 ***\n"
                 "qalpik1(global): *** Mismatch of parameters: TEST1FUNCTION2 is NOT expected: "
                 "Test1Function2 ***\n",
                 {{"TEST1FUNCTION2.0", "1"}, {"TEST1FUNCTION2.1", "TEST1FUNCTION2"}}},
        EchoCase{"the other function's name is a mismatch",
                 "Test2Function2",
                 "Test2Function2",
                 {"Test2Function1", "z"},
                 "   qalpik2(Test2Function2): Arg: 0 <Test2Function1>\n"
                 "   qalpik2(Test2Function2): Arg: 1 <z>\n"
                 "   qalpik2(static): *** Mismatch of parameters: Test2Function1 is NOT "
                 "expected: Test2Function2 ***\n"
                 "   qalpik2(global): *** Mismatch of parameters: Test2Function1 is NOT "
                 "expected: Test2Function2 ***\n",
                 {{"TEST2FUNCTION2.0", "2"},
                  {"TEST2FUNCTION2.1", "Test2Function1"},
                  {"TEST2FUNCTION2.2", "z"}}},
        EchoCase{"empty first argument compares as the empty text",
                 "Test1Function1",
                 "Test1Function1",
                 {""},
                 "qalpik1(Test1Function1): Arg: 0 <>\n"
                 "qalpik1(static): *** Mismatch of parameters:  is NOT expected: Test1Function1 "
                 "***\n"
                 "qalpik1(global): *** Mismatch of parameters:  is NOT expected: Test1Function1 "
                 "***\n",
                 {{"TEST1FUNCTION1.0", "1"}, {"TEST1FUNCTION1.1", ""}}},
        EchoCase{"omitted first argument compares as the empty text",
                 "Test2Function1",
                 "Test2Function1",
                 {std::nullopt},
                 "   qalpik2(Test2Function1): Arg: 0 <>\n"
                 "   qalpik2(static): *** Mismatch of parameters:  is NOT expected: "
                 "Test2Function1 ***\n"
                 "   qalpik2(global): *** Mismatch of parameters:  is NOT expected: "
                 "Test2Function1 ***\n",
                 {{"TEST2FUNCTION1.0", "1"}, {"TEST2FUNCTION1.1", ""}}},
        EchoCase{"only the text before a NUL in the first argument is compared",
                 "Test1Function1",
                 "Test1Function1",
                 {"Test1Function1\0tail"s},
                 "qalpik1(Test1Function1): Arg: 0 <Test1Function1>\n",
                 {{"TEST1FUNCTION1.0", "1"}, {"TEST1FUNCTION1.1", "Test1Function1\0tail"s}}},
        EchoCase{"first argument of 120 characters: its first 99 are compared and shown",
                 "Test1Function2",
                 "Test1Function2",
                 {first_argument_of_120},
                 "qalpik1(Test1Function2): Arg: 0 <" + first_argument_of_120 +
                     ">\n"
                     "qalpik1(static): *** Mismatch of parameters: " +
                     first_99 +
                     " is NOT expected: Test1Function2 ***\n"
                     "qalpik1(global): *** Mismatch of parameters: " +
                     first_99 + " is NOT expected: Test1Function2 ***\n",
                 {{"TEST1FUNCTION2.0", "1"}, {"TEST1FUNCTION2.1", first_argument_of_120}}},
        EchoCase{"a longer first argument is compared and shown by its first 99 characters",
                 "Test2Function1",
                 "Test2Function1",
                 {std::string(99, 'q') + "Test2Function1"},
                 "   qalpik2(Test2Function1): Arg: 0 <" + std::string(99, 'q') +
                     "Test2Function1>\n"
                     "   qalpik2(static): *** Mismatch of parameters: " +
                     std::string(99, 'q') +
                     " is NOT expected: Test2Function1 ***\n"
                     "   qalpik2(global): *** Mismatch of parameters: " +
                     std::string(99, 'q') + " is NOT expected: Test2Function1 ***\n",
                 {{"TEST2FUNCTION1.0", "1"},
                  {"TEST2FUNCTION1.1", std::string(99, 'q') + "Test2Function1"}}}),
    LabelName());

// Failure lines: every SET refused because the invoked name is no valid symbol.
INSTANTIATE_TEST_SUITE_P(
    RefusedAssignments, TestFunctions,
    ::testing::Values(
        EchoCase{"invoked name with a blank, package 1",
                 "Test1Function1",
                 "bad name",
                 {"a", "abc"},
                 "qalpik1(Test1Function1): Arg: 0 <a>\n"
                 "qalpik1(Test1Function1): Error setting variable for Arg: 1 <a.1>\n"
                 "qalpik1(Test1Function1): Arg: 1 <abc>\n"
                 "qalpik1(Test1Function1): Error setting variable for Arg: 2 <abc.2>\n"
                 "qalpik1(Test1Function1): Error setting stem index.\n"
                 "qalpik1(static): *** Mismatch of parameters: a is NOT expected: Test1Function1 "
                 "***\n"
                 "qalpik1(global): *** Mismatch of parameters: a is NOT expected: Test1Function1 "
                 "***\n",
                 {}},
        EchoCase{"invoked name with a blank, package 2: error lines have no indent",
                 "Test2Function2",
                 "bad name",
                 {"Test2Function2"},
                 "   qalpik2(Test2Function2): Arg: 0 <Test2Function2>\n"
                 "qalpik2(Test2Function2): Error setting variable for Arg: 1 <Test2Function2.1>\n"
                 "qalpik2(Test12unction2): Error setting stem index.\n",
                 {}},
        EchoCase{"package 2 Function1 keeps its own stem index text",
                 "Test2Function1",
                 "9lives",
                 {},
                 "qalpik2(Test2Function1): Error setting stem index.\n"
                 "   qalpik2(static): *** No parameters passed ***\n"
                 "   qalpik2(global): *** No parameters passed ***\n",
                 {}},
        // "NAME.1" fills the 250-character buffer exactly with a name of 247; one more does not
        // fit, and a truncated name would be someone else's variable.
        EchoCase{"invoked name of 247 characters still fits",
                 "Test1Function1",
                 std::string(247, 'N'),
                 {"v"},
                 "qalpik1(Test1Function1): Arg: 0 <v>\n"
                 "qalpik1(static): *** Mismatch of parameters: v is NOT expected: Test1Function1 "
                 "***\n"
                 "qalpik1(global): *** Mismatch of parameters: v is NOT expected: Test1Function1 "
                 "***\n",
                 {{std::string(247, 'N') + ".0", "1"}, {std::string(247, 'N') + ".1", "v"}}},
        EchoCase{"invoked name of 248 characters sets nothing",
                 "Test1Function1",
                 std::string(248, 'N'),
                 {"Test1Function1"},
                 "qalpik1(Test1Function1): Arg: 0 <Test1Function1>\n"
                 "qalpik1(Test1Function1): Error setting variable for Arg: 1 <Test1Function1.1>\n"
                 "qalpik1(Test1Function1): Error setting stem index.\n",
                 {}},
        EchoCase{"invoked name of 600 characters sets nothing",
                 "Test2Function1",
                 std::string(600, 'n'),
                 {"Test2Function1"},
                 "   qalpik2(Test2Function1): Arg: 0 <Test2Function1>\n"
                 "qalpik2(Test2Function1): Error setting variable for Arg: 1 <Test2Function1.1>\n"
                 "qalpik2(Test2Function1): Error setting stem index.\n",
                 {}}),
    LabelName());

// The tenth argument's name, 247 characters and ".10", is one character too long.
TEST_F(TestFunctions, OnlyTheNamesThatFitAreSet) {
  const std::string stem(247, 'L');
  std::vector<Argument> arguments;
  for (int i = 1; i <= 10; ++i) arguments.emplace_back(std::to_string(i * 11));
  ombrix::VariablePool pool;
  const Outcome outcome = invoke(pool, "Test2Function1", stem, arguments);
  EXPECT_NE(outcome.output.find("   qalpik2(Test2Function1): Arg: 9 <110>\n"
                                "qalpik2(Test2Function1): Error setting variable for Arg: 10 "
                                "<110.10>\n"),
            std::string::npos)
      << outcome.output;
  EXPECT_EQ(outcome.output.find("Error setting stem index"), std::string::npos);
  Variables expected{{stem + ".0", "10"}};
  for (int i = 1; i <= 9; ++i) expected[stem + "." + std::to_string(i)] = std::to_string(i * 11);
  EXPECT_EQ(pool.variables(), expected);
}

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
  void TearDown() override { host_with_packages().reset(); }
};

TEST_P(InjectedFailures, OneRefusedSetPrintsItsLineAndTheRestGoesOn) {
  const InjectedFailureCase &c = GetParam();
  ombrix::Host &host = host_with_packages();
  host.register_function(c.entry, module_of(c.entry), c.entry);
  if (c.nth_set != 0) host.fail_nth_set(c.nth_set, c.code);
  if (!c.failing_name.empty()) host.fail_sets_of(c.failing_name, c.code);
  ombrix::VariablePool pool;
  const Outcome outcome = invoke(pool, c.entry, c.entry, {std::string(c.entry), "two", "three"});
  EXPECT_EQ(outcome.call.return_code, 0u);
  EXPECT_EQ(outcome.call.value, "0");
  EXPECT_EQ(outcome.output, c.output);
  EXPECT_EQ(pool.variables(), c.variables);
}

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
