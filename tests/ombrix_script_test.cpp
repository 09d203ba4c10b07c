// ombrix running what users run: a package's test script as its author writes it for any
// host, programs stopped by SIGINT, and streams used from REXX, with their files checked
// after the program has ended.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "support/rexx_cases.hpp"

namespace qalpik_test {
namespace {

using qalpik_test::PrintTo;

const std::string packages = "OMBRIX_PATH='" POOL_PROBE_DIR ":" QALPIK_MODULE_DIR "' ";

// The script uses traps, INTERPRET, NUMERIC, the queue, a command, DATE and TIME, and a log
// it writes and reads back; it fails a check of its own if any of them goes wrong.
TEST(PackageTestScript, RunsAsUnderAFullInterpreter) {
  const CommandRun run = run_in_fresh_directory(
      "{ " + packages + ombrix_command +
          " '" QALPIK_SOURCE_DIR
          "/tests/scripts/package_check.rexx' check.log; status=$?; cat check.log; "
          "exit $status; }",
      {});
  static const std::regex clock("ran on [ 0-9]+ [A-Z][a-z][a-z] [0-9]{4} at [0-9:]{8}\n");
  EXPECT_EQ(std::regex_replace(masked_build_stamps(run.out), clock, "ran on DATE at TIME\n"),
            "qalpik1 built STAMP\n"
            "qalpik1(Test1Function1): Arg: 0 <Test1Function1>\n"
            "qalpik1(Test1Function1): Arg: 1 <abc>\n"
            "qalpik1(Test1Function1): Arg: 2 <de f>\n"
            "ran on DATE at TIME\n"
            "16 passed, 0 failed\n"
            // The log, after the program: its lines, the last written before the log check.
            "package_check started\n"
            "15 passed, 0 failed\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.code, 0);
}

// The program tells the shell it is running, by a file, before the shell interrupts it.
CommandRun interrupted(const std::string &program) {
  return run_in_fresh_directory(
      "{ " + ombrix_command +
          " prog.rexx & pid=$!; while [ ! -e started ]; do sleep 0.01; done; kill -INT $pid; "
          "wait $pid; }",
      {{"prog.rexx", "call lineout 'started', 'yes'\ncall lineout 'started'\n" + program}});
}

TEST(Halt, StopsTheProgramWithError4) {
  // One line of loop, so that the clause interrupted is on line 3 whichever it is.
  const CommandRun run = interrupted("do forever; nop; end\n");
  EXPECT_EQ(message_lines(run.err), error("4.1", 3, "Program interrupted",
                                          "Program interrupted with HALT condition: SIGINT"));
  EXPECT_EQ(run.code, 4);
}

TEST(Halt, IsTrappedBySignalOnHalt) {
  const CommandRun run = interrupted(
      "signal on halt\n"
      "do forever; nop; end\n"
      "halt: say condition('C') condition('D') sigl\n"
      "exit 7\n");
  EXPECT_EQ(run.out, "HALT SIGINT 4\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.code, 7);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, Construct,
    ::testing::Values(ProgramCase{"a file written, closed, read back and counted",
                                  "call lineout 'f', 'one'\n"
                                  "call charout 'f', 'tw'\n"
                                  "call lineout 'f', 'o'\n"
                                  "say stream('f', 'c', 'close') lines('f') chars('f')\n"
                                  "say linein('f') '/' charin('f', , 3) '/' lines('f')\n"
                                  "say linein('f', 1) stream('f', 'c', 'query size')\n",
                                  "READY: 1 8\none / two / 1\none 8\n"},
                      ProgramCase{
                          "the end of a file is NOTREADY, trapped or not",
                          "call lineout 'f', 'only'\n"
                          "call lineout 'f'\n"
                          "say linein('f') '['linein('f')']' stream('f') stream('f', 'd')\n"
                          "call on notready\n"
                          "x = linein('f')\n"
                          "say 'after' x\n"
                          "exit\n"
                          "notready: say 'NOTREADY of' condition('D') 'at line' sigl; return\n",
                          "only [] NOTREADY NOTREADY:EOF\nNOTREADY of f at line 5\nafter \n"},
                      ProgramCase{"a file that cannot be opened: NOTREADY, and a description",
                                  "say lineout('no/such/dir/f', 'x') stream('no/such/dir/f', 'd')\n"
                                  "say stream('no/such/dir/f', 'c', 'query exists') = ''\n",
                                  "1 ERROR:2 No such file or directory\n1\n"},
                      // Written with CHAROUT to the default output, a line meets SAY's in order.
                      ProgramCase{"the default streams in order with SAY",
                                  "call charout , 'a'\n"
                                  "say 'b'\n"
                                  "call lineout , 'c'\n"
                                  "say linein() || '!' lines()\n",
                                  "ab\nc\nfrom input! 0\n", "", "from input\n"}),
    LabelName());

// A program that ends with a file open has written all of it.
TEST(Streams, AreClosedWhenTheProgramEnds) {
  const CommandRun run =
      run_in_fresh_directory("{ " + ombrix_command + " prog.rexx; cat f; }",
                             {{"prog.rexx",
                               "do i = 1 to 3\n  call lineout 'f', 'line' i\nend\n"
                               "call charout 'f', 'no line end'\nexit 0\n"}});
  EXPECT_EQ(run.out, "line 1\nline 2\nline 3\nno line end");
  EXPECT_EQ(run.code, 0);
}

// With commands off, a program reaches only the standard streams.
TEST(Streams, NamedFilesAreRefusedWithCommandsOff) {
  const CommandRun run = run_ombrix(
      "say lineout('f', 'x') stream('f', 'd')\n"
      "call lineout 'STDERR', 'to the error stream'\n"
      "'echo from a command'\n"
      "say rc\n",
      "", "--no-commands");
  EXPECT_EQ(run.out, "1 ERROR:named files are turned off\n-5\n");
  EXPECT_EQ(run.err.substr(0, 20), "to the error stream\n");
}

}  // namespace
}  // namespace qalpik_test
