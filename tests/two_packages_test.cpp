// Both packages in one process, loaded the way this executable was built for: with local
// symbols, or with global ones as some hosts load modules. Each line must name the module
// that printed it, and each package must run its own copy of global_show_parameter.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "support/packages.hpp"

#ifndef QALPIK_LOAD_GLOBAL
#error "QALPIK_LOAD_GLOBAL must be 0 or 1"
#endif

namespace qalpik_test {
namespace {

// Checks that two packages loaded into one process stay apart, in the one load scope fixed when
// this executable is built. The suite's setup sets that scope, registers and calls both load
// functions, and keeps their output for the tests. No reset runs between tests, so registrations
// carry over from one to the next.
constexpr bool load_global = QALPIK_LOAD_GLOBAL != 0;

class TwoPackages : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ombrix::Host &host = host_with_packages();
    // The scope is set before anything is registered or called, so that it is in place when the
    // modules are loaded.
    host.set_load_scope(load_global ? ombrix::LoadScope::global : ombrix::LoadScope::local);
    host.register_function("Test1LoadFuncs", "qalpik1", "Test1LoadFuncs");
    host.register_function("Test2LoadFuncs", "qalpik2", "Test2LoadFuncs");
    ombrix::VariablePool pool;
    load_output = invoke(pool, "Test1LoadFuncs", "Test1LoadFuncs", {}).output +
                  invoke(pool, "Test2LoadFuncs", "Test2LoadFuncs", {}).output;
  }
  static inline std::string load_output;
};

TEST_F(TwoPackages, ModulesAreLoadedWithTheScopeAsked) {
  // RTLD_DEFAULT does not search modules opened with local scope, so the entry points must be
  // found in the global build and be absent in the local one.
  EXPECT_EQ(dlsym(RTLD_DEFAULT, "Test2Function1") != nullptr, load_global);
  EXPECT_EQ(dlsym(RTLD_DEFAULT, "Test1LoadFuncs") != nullptr, load_global);
  // If both modules exported this name, global scope could bind one package's calls to the other's
  // copy.
  EXPECT_EQ(dlsym(RTLD_DEFAULT, "global_show_parameter"), nullptr)
      << "the same-named routine is hidden in both modules";
}

TEST_F(TwoPackages, BothBuildLinesNameTheirModules) {
  EXPECT_TRUE(load_output.starts_with("qalpik1 built ")) << load_output;
  // The build stamps vary, so only the start of each line is compared; package 2 indents its line
  // by three spaces.
  EXPECT_NE(load_output.find("\n   qalpik2 built "), std::string::npos) << load_output;
}

TEST_F(TwoPackages, EachMismatchLineComesFromTheRunningPackage) {
  ombrix::VariablePool pool;
  // Each invoke captures its own output, so the joined text follows the written order whichever
  // call runs first.
  const std::string output = invoke(pool, "Test2Function1", "Test2Function1", {"wrong"}).output +
                             invoke(pool, "Test1Function2", "Test1Function2", {"wrong"}).output +
                             invoke(pool, "Test2Function2", "Test2Function2", {}).output;
  EXPECT_EQ(output,
            "   qalpik2(Test2Function1): Arg: 0 <wrong>\n"
            "   qalpik2(static): *** Mismatch of parameters: wrong is NOT expected: "
            "Test2Function1 ***\n"
            "   qalpik2(global): *** Mismatch of parameters: wrong is NOT expected: "
            "Test2Function1 ***\n"
            "qalpik1(Test1Function2): Arg: 0 <wrong>\n"
            "qalpik1(static): *** Mismatch of parameters: wrong is NOT expected: "
            "Test1Function2 ***\n"
            "qalpik1(global): *** Mismatch of parameters: wrong is NOT expected: "
            "Test1Function2 ***\n"
            "   qalpik2(static): *** No parameters passed ***\n"
            "   qalpik2(global): *** No parameters passed ***\n");
  // All three calls share one pool. A call without arguments still sets its count, to 0. The extra
  // parentheses keep the macro from splitting the list at its commas.
  EXPECT_EQ(pool.variables(), (Variables{{"TEST1FUNCTION2.0", "1"},
                                         {"TEST1FUNCTION2.1", "wrong"},
                                         {"TEST2FUNCTION1.0", "1"},
                                         {"TEST2FUNCTION1.1", "wrong"},
                                         {"TEST2FUNCTION2.0", "0"}}));
}

TEST_F(TwoPackages, DroppingOnePackageLeavesTheOtherRegistered) {
  ombrix::VariablePool pool;
  EXPECT_EQ(invoke(pool, "Test1DropFuncs", "Test1DropFuncs", {}).call.value, "0");
  ombrix::Host &host = host_with_packages();
  // These checks must precede the next invoke, which would itself register a missing
  // Test2Function1 and hide its loss.
  EXPECT_FALSE(host.is_registered("Test1Function1"));
  EXPECT_TRUE(host.is_registered("Test2Function1"));
  EXPECT_EQ(invoke(pool, "Test2Function1", "Test2Function1", {"Test2Function1"}).output,
            "   qalpik2(Test2Function1): Arg: 0 <Test2Function1>\n");
  // Loading package 1 again after its drop must succeed too.
  EXPECT_EQ(invoke(pool, "Test1LoadFuncs", "Test1LoadFuncs", {}).call.value, "0");
}

}  // namespace
}  // namespace qalpik_test
