// GoogleTest cases that run REXX snippets against rxsample in this process, through
// libombrix's C++ API: each test sees what the program said, its error and its value, and
// may give the host a plan of faults. Built by CMakeLists.txt where GoogleTest is found;
//   rxsample_test DIRECTORY-OF-librxsample.so
#include <gtest/gtest.h>
#include <ombrix/ombrix.hpp>

#include <string>
#include <string_view>

namespace {

struct Said {
  ombrix::RunOutcome outcome;
  std::string lines;   // of SAY, each ended by a newline
  std::string errors;  // error messages and trace
};

// Runs a program that first loads the package, with the settings given.
Said run(std::string_view program, ombrix::RunSettings settings = {}) {
  Said said;
  settings.io.say = [&said](std::string_view line) {
    said.lines.append(line).append("\n");
    return true;
  };
  settings.io.trace = [&said](std::string_view line) {
    said.errors.append(line).append("\n");
    return true;
  };
  const std::string source =
      "call RxFuncAdd 'SampleLoadFuncs', 'rxsample', 'SampleLoadFuncs'\n"
      "call SampleLoadFuncs\n" +
      std::string(program);
  said.outcome = ombrix::run_program(source, settings);
  return said;
}

class Rxsample : public testing::Test {
 protected:
  // Each test starts with no registration, as a fresh process would.
  void SetUp() override { ombrix::Host::instance().reset(); }
};

TEST_F(Rxsample, SetsAStemInTheCaller) {
  const Said said =
      run("say SampleStem('colours', 'red', 'green')\n"
          "say colours.0 colours.1 colours.2\n"
          "return SampleHello('test')\n");
  EXPECT_EQ(said.errors, "");
  EXPECT_EQ(said.lines, "0\n2 red green\n");
  EXPECT_EQ(said.outcome.value, "Hello, test!");
}

TEST_F(Rxsample, ReportsTheVariableTheHostRefused) {
  ombrix::RunSettings settings;
  settings.faults = ombrix::parse_fault_plan("set=COLOURS.2:8");
  const Said said = run("say SampleStem('colours', 'red', 'green')\n", settings);
  EXPECT_EQ(said.lines, "SET COLOURS.2 failed: 8\n");
}

TEST_F(Rxsample, AWrongCallIsAnErrorTheProgramCanTrap) {
  const Said said =
      run("signal on syntax\n"
          "call SampleRepeat 'ab', 'many'\n"
          "exit 0\n"
          "syntax: return 'trapped' rc\n");
  EXPECT_EQ(said.outcome.error, 0);
  EXPECT_EQ(said.outcome.value, "trapped 40");
}

}  // namespace

int main(int argc, char **argv) {
  testing::InitGoogleTest(&argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: rxsample_test DIRECTORY-OF-librxsample.so\n");
    return 2;
  }
  ombrix::Host::instance().add_module_directory(argv[1]);
  return RUN_ALL_TESTS();
}
