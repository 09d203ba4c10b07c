// LoadFuncs and DropFuncs of both packages through the host: what they register, print
// and answer, whatever codes the host gives back.
#include <gtest/gtest.h>

#include <regex>

#include "support/build_stamp.hpp"
#include "support/case_names.hpp"
#include "support/packages.hpp"

namespace qalpik_test {
namespace {

using qalpik_test::PrintTo;

// One package under test. Its registered names are made from the prefix: with Test1,
// entry("Function1") gives Test1Function1.
struct Package {
  const char *label;
  const char *prefix;  // Test1 or Test2
  const char *module;
  const char *indent;
  std::string entry(const char *suffix) const { return std::string(prefix) + suffix; }
};

const Package package1{"qalpik1", "Test1", "qalpik1", ""};
// The indent belongs to the build line: this package is expected to print three spaces before its
// module name, the first package none.
const Package package2{"qalpik2", "Test2", "qalpik2", "   "};

class Registration : public ::testing::TestWithParam<Package> {
 protected:
  void SetUp() override {
    host.reset();
    // A program registers LoadFuncs by the host's own means, and here DropFuncs under a
    // name of its own, so that the package's own registrations can be told apart.
    host.register_function(package().entry("LoadFuncs"), package().module,
                           package().entry("LoadFuncs"));
    // DropAlias leads to the same entry point as the package's own DropFuncs name, so the tests
    // can call DropFuncs before LoadFuncs has registered it and again after it has dropped its own
    // name.
    host.register_function("DropAlias", package().module, package().entry("DropFuncs"));
  }
  void TearDown() override { host.reset(); }

  const Package &package() const { return GetParam(); }
  Outcome call(const std::string &name) { return call_registered(pool, name, {}); }
  Outcome load() { return call(package().entry("LoadFuncs")); }

  bool functions_registered() const {
    return host.is_registered(package().entry("Function1")) &&
           host.is_registered(package().entry("Function2")) &&
           host.is_registered(package().entry("DropFuncs"));
  }
  // Not the negation of functions_registered: when some of the three names are registered and
  // others are not, both answer false, so a partial drop fails the test.
  bool no_function_registered() const {
    return !host.is_registered(package().entry("Function1")) &&
           !host.is_registered(package().entry("Function2")) &&
           !host.is_registered(package().entry("DropFuncs"));
  }

  // Held by reference, so registrations can outlive a test; that is why SetUp and TearDown both
  // reset the host.
  ombrix::Host &host = host_with_packages();
  ombrix::VariablePool pool;
};

// With regex_match the whole output has to fit the pattern, so a second line or text before the
// indent fails the test.
std::regex build_line_of(const Package &package) {
  return std::regex(std::string("^") + package.indent + package.module + " built " +
                    build_stamp_pattern + "\n$");
}

TEST_P(Registration, LoadFuncsRegistersEverythingAndPrintsItsBuildLine) {
  const Outcome loaded = load();
  EXPECT_EQ(loaded.call.return_code, 0u);
  EXPECT_EQ(loaded.call.value, "0");
  EXPECT_TRUE(std::regex_match(loaded.output, build_line_of(package()))) << loaded.output;
  EXPECT_TRUE(functions_registered());
  EXPECT_TRUE(pool.variables().empty()) << "LoadFuncs sets no variables";

  const Outcome function1 = invoke(pool, package().entry("Function1"), package().entry("Function1"),
                                   {package().entry("Function1")});
  EXPECT_EQ(function1.call.status, RXFUNC_OK);
  EXPECT_EQ(function1.call.value, "0");
  const Outcome function2 = invoke(pool, package().entry("Function2"), package().entry("Function2"),
                                   {package().entry("Function2")});
  EXPECT_EQ(function2.call.value, "0");
}

TEST_P(Registration, LoadFuncsTwiceAnswersDefinedAndPrintsAgain) {
  load();
  const Outcome again = load();
  EXPECT_EQ(again.call.value, "10");
  EXPECT_EQ(again.call.return_code, 0u);
  EXPECT_TRUE(std::regex_match(again.output, build_line_of(package()))) << again.output;
}

// Function1's refusal is hidden by the later registrations that succeed, so the answer is 0.
// DropFuncs is the last name registered, so its code is the one that shows.
TEST_P(Registration, OnlyTheLastRegistrationCodeIsReported) {
  host.answer_registration(package().entry("Function1"), RXFUNC_NOMEM);
  EXPECT_EQ(load().call.value, "0");
  EXPECT_FALSE(host.is_registered(package().entry("Function1")));
  EXPECT_TRUE(host.is_registered(package().entry("Function2")));

  host.reset();
  // The reset also removed LoadFuncs, which has to be registered again before load can call it.
  host.register_function(package().entry("LoadFuncs"), package().module,
                         package().entry("LoadFuncs"));
  // 4294967295 is 2^32 - 1, which read as a signed 32-bit number is -1.
  host.answer_registration(package().entry("DropFuncs"), 4294967295u);
  const Outcome loaded = load();
  EXPECT_EQ(loaded.call.value, "-1") << "codes are shown as signed decimals";
  EXPECT_EQ(loaded.call.return_code, 0u);
  EXPECT_TRUE(std::regex_match(loaded.output, build_line_of(package())));
}

TEST_P(Registration, DropFuncsBeforeLoadFuncsAnswersNotRegistered) {
  const Outcome dropped = call("DropAlias");
  // The code travels in the function's value, while the return code stays 0: the call itself
  // succeeded.
  EXPECT_EQ(dropped.call.value, "30");
  EXPECT_EQ(dropped.call.return_code, 0u);
  EXPECT_EQ(dropped.output, "");
}

TEST_P(Registration, DropFuncsDropsItselfDuringItsOwnCallAndLoadFuncsRegistersAnew) {
  load();
  const Outcome dropped = call(package().entry("DropFuncs"));
  EXPECT_EQ(dropped.call.status, RXFUNC_OK);
  EXPECT_EQ(dropped.call.value, "0");
  EXPECT_EQ(dropped.output, "") << "DropFuncs prints nothing";
  EXPECT_TRUE(no_function_registered());
  EXPECT_TRUE(host.is_registered(package().entry("LoadFuncs")))
      << "LoadFuncs stays under the program's own registration";

  const Outcome gone = call(package().entry("Function1"));
  EXPECT_EQ(gone.call.status, RXFUNC_NOTREG);
  EXPECT_EQ(gone.output, "");

  EXPECT_EQ(load().call.value, "0");
  EXPECT_TRUE(functions_registered());
}

TEST_P(Registration, DropFuncsReportsTheLastDeregistrationOnly) {
  load();
  host.answer_deregistration(package().entry("Function2"), RXFUNC_NOMEM);
  EXPECT_EQ(call("DropAlias").call.value, "0");
  host.answer_deregistration(package().entry("DropFuncs"), 4294967295u);
  // The first call has already dropped the DropFuncs name, but DropAlias still reaches the entry.
  // The forced code for DropFuncs, the last name dropped, is then answered as -1.
  EXPECT_EQ(call("DropAlias").call.value, "-1");
}

INSTANTIATE_TEST_SUITE_P(BothPackages, Registration, ::testing::Values(package1, package2),
                         LabelName());

}  // namespace
}  // namespace qalpik_test
