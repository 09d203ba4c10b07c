// The host conformance kit, run against ombrix: it passes on the real host and names the
// faults of a broken one, and nothing else.
#include <gtest/gtest.h>

#include "support/case_names.hpp"
#include "support/run_ombrix.hpp"

namespace qalpik_test {
namespace {

using qalpik_test::PrintTo;

// Runs check-host against ombrix or a small fake interpreter, and compares its report and exit
// code with texts written out here. Each HostCase is one run: its environment and options shape
// the host, and its report is the whole text expected after the first line. The string constants
// below are the building blocks of these reports, joined in the order check-host prints them. Exit
// code 0 stands for a host that passes, 1 for one that fails and 2 for packages that could not be
// found.
struct HostCase {
  const char *label;
  std::string environment;  // settings before the command
  std::string options;      // ombrix's options
  std::string report;       // check-host's report after its first line
  int code;
};

class ConformanceKit : public ::testing::TestWithParam<HostCase> {};

// Gives the empty string when there is no newline, so a one-line output compares as an empty
// report and fails against the texts expected here.
std::string after_first_line(const std::string &text) {
  const auto end = text.find('\n');
  return end == std::string::npos ? "" : text.substr(end + 1);
}

TEST_P(ConformanceKit, ReportsExactlyTheHostsFaults) {
  const HostCase &c = GetParam();
  // The environment stands before the command as shell assignments and so applies to this one run.
  // The quotes keep a source directory with spaces in one piece, and the options follow ombrix's
  // own command.
  const CommandRun run =
      run_in_fresh_directory(c.environment + " '" QALPIK_SOURCE_DIR "/conformance/check-host' " +
                                 ombrix_command + " " + c.options,
                             {});
  // An exact comparison of everything left, so one surplus line of blame fails the case as surely
  // as a missing one.
  EXPECT_EQ(after_first_line(run.out), c.report);
  EXPECT_EQ(run.code, c.code);
}

// A complete shell assignment: cases that need more settings append them after a space, as with "
// OMBRIX_VARIANTS=null-value=unset".
const std::string built_packages = "QALPIK_LIBDIR='" QALPIK_MODULE_DIR "'";
const std::string exposed_packages = "QALPIK_LIBDIR='" EXPOSED_PACKAGES_DIR "'";

// What check-host says of each reading a sound host may take, and of the call that must stop.
const std::string stored_empty =
    "check-host: host variant omitted-argument: stored empty\n"
    "             the host stores a SET whose value pointer is null as the empty string\n";
const std::string left_unset =
    "check-host: host variant omitted-argument: left unset\n"
    "             the host reads a SET whose value pointer is null as no value: the variable is "
    "left uninitialised, an earlier value dropped\n";
// Pairs with missing_call_stopped: a registration answered with 0 leaves it to the call to fail.
const std::string refused_at_call =
    "check-host: host variant missing-routine: refused at the first call\n"
    "             RXFUNCADD registers the name with 0; the module and the entry point are looked "
    "for at the first call, which fails\n";
const std::string refused_at_registration =
    "check-host: host variant missing-routine: refused at registration\n"
    "             RXFUNCADD looks for the module and the entry point at once: it answers 40 or 50 "
    "and registers nothing\n";
// Shared by both endings below, which differ in the 43.1 line behind it. The 9 is the line of the
// call in missing-call.rexx, so adding a line above that call there changes this text.
const std::string missing_call_error =
    "the interpreter wrote to standard error:\n"
    "   9 *-* call QalpikNoEntry\n"
    "  Error 43 running \"" QALPIK_SOURCE_DIR
    "/conformance/missing-call.rexx\", line 9: Routine not found\n";
// The 43.1 line can name the module and the entry point because the registration was accepted;
// after a refusal the name is simply unknown, as the next constant shows.
const std::string missing_call_stopped =
    "check-host: missing-call.rexx stopped at the call of a missing entry point (exit code 43)\n" +
    missing_call_error +
    "  Error 43.1: Could not find routine \"QALPIKNOENTRY\": module \"qalpik1\" has no entry "
    "point \"Test1Function9\"\n";
// A host that refused the registration is not held to stop at the call: the name is unknown.
const std::string missing_call_refused =
    "check-host: missing-call.rexx: RXFUNCADD refused the missing entry point with 50, so the "
    "call names an unknown routine; for information, the host then exited 43 and printed:\n"
    "  RXFUNCADD answered 50\n"
    "  calling QalpikNoEntry\n" +
    missing_call_error + "  Error 43.1: Could not find routine \"QALPIKNOENTRY\"\n";
const std::string passes = "check-host: every line matches host-check.expected\n";
// Ends the reports that go with exit code 1, as passes ends those with 0.
const std::string fails = "check-host: the host does not behave as expected\n";
// The reading of an omitted argument comes first, that of a missing routine next, then the missing
// call. These strings are built at start-up in the order written, so this one must stay below the
// three it joins.
const std::string default_variants = stored_empty + refused_at_call + missing_call_stopped;

INSTANTIATE_TEST_SUITE_P(
    Hosts, ConformanceKit,
    ::testing::Values(
        HostCase{"ombrix passes", built_packages, "", default_variants + passes, 0},
        HostCase{"ombrix leaving a SET without a value unset passes, with the variant named",
                 built_packages + " OMBRIX_VARIANTS=null-value=unset", "",
                 left_unset + refused_at_call + missing_call_stopped + passes, 0},
        HostCase{"ombrix refusing a missing routine at registration passes, with the variant named",
                 built_packages + " OMBRIX_VARIANTS=missing-routine=at-registration", "",
                 stored_empty + refused_at_registration + missing_call_refused + passes, 0},
        HostCase{
            "ombrix taking both other readings passes",
            built_packages + " OMBRIX_VARIANTS=null-value=unset,missing-routine=at-registration",
            "", left_unset + refused_at_registration + missing_call_refused + passes, 0},
        HostCase{"packages exporting everything still pass when loaded with local symbols",
                 exposed_packages, "", default_variants + passes, 0},
        HostCase{"the pool failing one SET",
                 built_packages + " OMBRIX_FAULTS=set=TEST1FUNCTION1.2:16", "",
                 "line 16: unexpected \"qalpik1(Test1Function1): Error setting variable for Arg: 2 "
                 "<abc.2>\"\n"
                 "         the host refused a stem variable: RexxVariablePool answered more than 1 "
                 "to a SET\n"
                 "line 18: expected \"PASS stem-mixed-case\"\n"
                 "         seen     \"FAIL stem-mixed-case: TEST1FUNCTION1.0 to .2 hold \"2 "
                 "Test1Function1 TEST1FUNCTION1.2\"\"\n"
                 "         the program's own check failed: stem-mixed-case: TEST1FUNCTION1.0 to "
                 ".2 hold \"2 Test1Function1 TEST1FUNCTION1.2\"\n"
                 "line 59: expected \"21 passed, 0 failed\"\n"
                 "         seen     \"20 passed, 1 failed\"\n"
                 "         the program's own count of its checks\n" +
                     default_variants + fails,
                 1},
        HostCase{"the pool failing the SET of a stem count",
                 built_packages + " OMBRIX_FAULTS=set=TEST1FUNCTION1.0:8", "",
                 "line 16: unexpected \"qalpik1(Test1Function1): Error setting stem index.\"\n"
                 "         the host refused NAME.0: RexxVariablePool answered more than 1 to its "
                 "SET\n"
                 "line 18: expected \"PASS stem-mixed-case\"\n"
                 "         seen     \"FAIL stem-mixed-case: TEST1FUNCTION1.0 to .2 hold "
                 "\"TEST1FUNCTION1.0 Test1Function1 abc\"\"\n"
                 "         the program's own check failed: stem-mixed-case: TEST1FUNCTION1.0 to "
                 ".2 hold \"TEST1FUNCTION1.0 Test1Function1 abc\"\n"
                 "line 40: unexpected \"qalpik1(Test1Function1): Error setting stem index.\"\n"
                 "         the host refused NAME.0: RexxVariablePool answered more than 1 to its "
                 "SET\n"
                 "line 43: expected \"PASS no-arguments\"\n"
                 "         seen     \"FAIL no-arguments: result \"0\", TEST1FUNCTION1.0 "
                 "\"TEST1FUNCTION1.0\"\"\n"
                 "         the program's own check failed: no-arguments: result \"0\", "
                 "TEST1FUNCTION1.0 \"TEST1FUNCTION1.0\"\n"
                 "line 46: unexpected \"qalpik1(Test1Function1): Error setting stem index.\"\n"
                 "         the host refused NAME.0: RexxVariablePool answered more than 1 to its "
                 "SET\n"
                 "line 61: expected \"21 passed, 0 failed\"\n"
                 "         seen     \"19 passed, 2 failed\"\n"
                 "         the program's own count of its checks\n" +
                     default_variants + fails,
                 1},
        HostCase{"global symbols with packages that export everything", exposed_packages,
                 "--global",
                 "line 48: expected \"   qalpik2(global): *** Mismatch of parameters: "
                 "Test1Function1 is NOT expected: Test2Function1 ***\"\n"
                 "         seen     \"qalpik1(global): *** Mismatch of parameters: Test1Function1 "
                 "is NOT expected: Test2Function1 ***\"\n"
                 "         the other package's global_show_parameter answered: the host's loader "
                 "mixes the two modules' symbols\n" +
                     default_variants + fails,
                 1},
        HostCase{"an interpreter that stops", built_packages, "--max-clauses 16",
                 "line 3: expected \"PASS rxfuncadd-qalpik2\"\n"
                 "         the output ended early: the interpreter stopped before it\n"
                 "the interpreter wrote to standard error:\n"
                 "   12 *-* call check 'rxfuncadd-qalpik2', r == 0, 'RXFUNCADD gave \"'r'\"'\n"
                 "  Error 5 running \"" QALPIK_SOURCE_DIR
                 "/conformance/host-check.rexx\", line 11: System resources exhausted\n"
                 "  Error 5.1: System resources exhausted: more than 16 clauses "
                 "(--max-clauses)\n" +
                     missing_call_stopped + fails,
                 1}),
    LabelName());

// An interpreter the kit must fail: it reads an omitted argument's SET in a way no sound host
// does, and a call of a missing entry point goes on.
TEST(ConformanceKit, FailsAnUnknownReadingAndACallThatGoesOn) {
  // The sed program turns the expected output into a host's output: & repeats the matched VARIANT
  // line and the text behind it adds the reading, giving "VARIANT omitted-argument: lost". Any
  // other script takes the second branch, which prints an accepted registration and then a call
  // that returns.
  const std::string fake_host =
      "#!/bin/sh\n"
      "case \"$1\" in\n"
      "  *host-check.rexx) sed -e 's/^VARIANT omitted-argument$/&: lost/'"
      " -e 's/^VARIANT missing-routine$/&: refused at registration/'"
      " '" QALPIK_SOURCE_DIR
      "/conformance/host-check.expected' ;;\n"
      "  *) echo 'RXFUNCADD answered 0'; echo 'calling QalpikNoEntry';"
      " echo 'QalpikNoEntry returned' ;;\n"
      "esac\n";
  // The fake host must be executable before check-host starts it; the assignment after && reaches
  // check-host and not chmod.
  const CommandRun run =
      run_in_fresh_directory("chmod +x fake-host && " + built_packages +
                                 " '" QALPIK_SOURCE_DIR "/conformance/check-host' ./fake-host",
                             {{"fake-host", fake_host}});
  // Both faults appear in one report, so an unknown reading does not end the check. The call is
  // judged by the answer 0 printed in its own run, although the first run claimed a refusal at
  // registration.
  EXPECT_EQ(after_first_line(run.out),
            "line 37: expected \"VARIANT omitted-argument\"\n"
            "         seen     \"VARIANT omitted-argument: lost\"\n"
            "         not a reading a sound host takes\n" +
                refused_at_registration +
                "check-host: missing-call.rexx did not stop at the call of a missing entry point "
                "(exit code 0); it printed:\n"
                "  RXFUNCADD answered 0\n"
                "  calling QalpikNoEntry\n"
                "  QalpikNoEntry returned\n" +
                fails);
  EXPECT_EQ(run.code, 1);
}

// A sound interpreter that refuses the registration, then runs the unknown name as a system
// command, which the shell reports, and goes on: the kit passes it, and shows what it did.
TEST(ConformanceKit, PassesAHostThatRefusedTheRegistrationAndWentOn) {
  // Differs from the fake host above in a known reading, "stored empty", and in the answer 40, a
  // refusal. The shell's complaint goes to standard error, so the kit has to collect that stream
  // too.
  const std::string fake_host =
      "#!/bin/sh\n"
      "case \"$1\" in\n"
      "  *host-check.rexx) sed -e 's/^VARIANT omitted-argument$/&: stored empty/'"
      " -e 's/^VARIANT missing-routine$/&: refused at registration/'"
      " '" QALPIK_SOURCE_DIR
      "/conformance/host-check.expected' ;;\n"
      "  *) echo 'RXFUNCADD answered 40'; echo 'calling QalpikNoEntry';"
      " echo 'sh: 1: QalpikNoEntry: not found' >&2; echo 'QalpikNoEntry returned' ;;\n"
      "esac\n";
  const CommandRun run =
      run_in_fresh_directory("chmod +x fake-host && " + built_packages +
                                 " '" QALPIK_SOURCE_DIR "/conformance/check-host' ./fake-host",
                             {{"fake-host", fake_host}});
  // Going on after the call is no fault here, since the refusal left the name unknown. What went
  // to standard error follows the whole of standard output, although the fake host wrote it before
  // its last line.
  EXPECT_EQ(after_first_line(run.out),
            stored_empty + refused_at_registration +
                "check-host: missing-call.rexx: RXFUNCADD refused the missing entry point with "
                "40, so the call names an unknown routine; for information, the host then exited "
                "0 and printed:\n"
                "  RXFUNCADD answered 40\n"
                "  calling QalpikNoEntry\n"
                "  QalpikNoEntry returned\n"
                "the interpreter wrote to standard error:\n"
                "  sh: 1: QalpikNoEntry: not found\n" +
                passes);
  EXPECT_EQ(run.code, 0);
}

TEST(ConformanceKit, RefusesWithoutBuiltPackages) {
  const CommandRun run = run_in_fresh_directory(
      "QALPIK_LIBDIR=/nonexistent '" QALPIK_SOURCE_DIR "/conformance/check-host' " + ombrix_command,
      {});
  // Not 1, which would blame the host: without the two modules nothing was learnt about it.
  EXPECT_EQ(run.code, 2);
  EXPECT_NE(run.err.find("libqalpik1.so and libqalpik2.so are not in /nonexistent"),
            std::string::npos)
      << run.err;
}

}  // namespace
}  // namespace qalpik_test
