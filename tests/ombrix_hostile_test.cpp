// Programs of a hostile-input campaign against ombrix, each with what a sound ombrix does with
// it: answers that were once silently wrong, memory and time that were once unbounded, and
// crashes and hangs. Each row runs the ombrix command on its program; the limits are set low
// so that each stops soon, and a CPU-time bound catches what takes long before it stops.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdint>
#include <string>

#include "support/case_names.hpp"
#include "support/rexx_cases.hpp"
#include "support/run_ombrix.hpp"

namespace qalpik_test {
namespace {

using qalpik_test::PrintTo;

// A sanitizer's runtime reserves far more address space than any ulimit -v lets through.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool sanitized = true;
#elif defined(__has_feature)
constexpr bool sanitized = __has_feature(address_sanitizer) || __has_feature(thread_sanitizer);
#else
constexpr bool sanitized = false;
#endif

// Every row stops well within this, in a debug build too; the faults it guards against took
// tens of seconds or more.
constexpr double most_cpu_seconds = 3.0;

double children_cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct TimedRun {
  CommandRun run;
  double cpu_seconds;  // of the shell and ombrix
};

// Runs "SETUP ENVIRONMENT ombrix OPTIONS prog.rexx ARGS" in a fresh directory holding the
// program, with the probe packages on OMBRIX_PATH unless ENVIRONMENT sets it otherwise.
TimedRun run_program(const std::string &program, const std::string &options,
                     const std::string &environment = "", const std::string &setup = "",
                     const std::string &args = "") {
  const double before = children_cpu_seconds();
  CommandRun run = run_in_fresh_directory(setup + " OMBRIX_PATH='" POOL_PROBE_DIR "' " +
                                              environment + " " + ombrix_command + " " + options +
                                              " prog.rexx " + args + " </dev/null",
                                          {{"prog.rexx", program}});
  return {std::move(run), children_cpu_seconds() - before};
}

// The lines of standard error that report: REXX errors, and the host's reports of a package.
std::string report_lines(const std::string &err) {
  return lines_starting(err, {"Error ", "ombrix: "});
}

std::string exhausted(int line, const std::string &detail) {
  return error("5.1", line, "System resources exhausted", "System resources exhausted: " + detail);
}

const std::string pool_request = "call rxfuncadd 'PoolRequest', 'pool_probe', 'PoolRequest'\n";
const std::string repeat_request =
    "call rxfuncadd 'RepeatRequest', 'pool_probe', 'RepeatRequest'\n";

struct HostileCase {
  const char *label;
  std::string program;
  std::string out;
  std::string err;  // its reporting lines
  int code;
  std::string options{};
  std::string environment{};
  std::string setup{};  // shell commands run first, each ended by "&&"
};

class Hostile : public ::testing::TestWithParam<HostileCase> {};

TEST_P(Hostile, EndsAsASoundOmbrixEndsIt) {
  const HostileCase &c = GetParam();
  const TimedRun timed = run_program(c.program, c.options, c.environment, c.setup);
  EXPECT_EQ(masked_build_stamps(timed.run.out), c.out);
  EXPECT_EQ(report_lines(timed.run.err), c.err) << timed.run.err;
  EXPECT_EQ(timed.run.code, c.code);
  EXPECT_LT(timed.cpu_seconds, most_cpu_seconds);
}

// ---- answers that were silently wrong ------------------------------------------------------

INSTANTIATE_TEST_SUITE_P(
    SilentlyWrong, Hostile,
    ::testing::Values(
        // Once a walk had ended, every later call's first NEXTV said it was the last.
        HostileCase{"each external call starts the NEXTV walk afresh",
                    pool_request +
                        "call walk\nexit\nwalk: procedure\n  a = 1\n  say PoolRequest(6, '', 40)\n"
                        "  say PoolRequest(6, '', 40, 6, '', 40)\n"
                        "  say PoolRequest(6, '', 40, 6, '', 40)\n",
                    "0 0:A=1\n2 0:A=1 2:=\n2 0:A=1 2:=\n", "", 0},
        HostileCase{"SIGL of a CALL over several lines is the line its clause starts on",
                    "say 'start'\ncall where 'a',,\n  'b'\nsay 'back' sigl\nexit\n"
                    "where: say 'called from' sigl arg()\n  return\n",
                    "start\ncalled from 2 2\nback 2\n", "", 0},
        HostileCase{"SIGL of a function called on a continuation line is its clause's first line",
                    "say 'start'\nx = 0 +,\n  f()\nsay x\nexit\nf: return sigl\n", "start\n2\n", "",
                    0},
        HostileCase{"an error after a function returned is on its clause's first line",
                    "call rxfuncadd 'NoValue', 'pool_probe', 'NoValue'\nx = 0 +,\n  NoValue()\n",
                    "",
                    error("44.1", 2, "Function did not return data",
                          "No data returned from function \"NOVALUE\""),
                    44},
        HostileCase{"every entry of a fault list by count acts",
                    pool_request + "say PoolRequest(0, 'A', 1, 0, 'B', 2, 0, 'C', 3)\n"
                                   "say symbol('A') symbol('B') symbol('C')\n",
                    "9 8:A= 8:B= 1:C=\nLIT LIT VAR\n", "", 0, "",
                    "OMBRIX_FAULTS=nth-set=1:8,nth-set=2:8"},
        HostileCase{"entries of a fault list act in whatever order they come",
                    pool_request + "say PoolRequest(0, 'A', 1, 0, 'B', 2, 0, 'C', 3)\n",
                    "25 16:A= 8:B= 1:C=\n", "", 0, "", "OMBRIX_FAULTS=nth-set=2:8,nth-set=1:16"}),
    LabelName());

// The traceback of an error in a routine shows the call's clause from its first line.
TEST(SilentlyWrong, TracebackShowsTheCallFromItsFirstLine) {
  const TimedRun timed = run_program(
      "say 'start'\ncall f,\n  1\nexit\nf: say 'in f'\n"
      "  return 1 + 'a'\n",
      "");
  EXPECT_EQ(timed.run.out, "start\nin f\n");
  EXPECT_EQ(timed.run.err,
            "6 *-*   return 1 + 'a'\n"
            "2 +++ call f,\n"
            "3 *,*   1\n" +
                error("41.2", 6, "Bad arithmetic conversion",
                      "Non-numeric value (\"a\") to right of arithmetic operation \"+\""));
  EXPECT_EQ(timed.run.code, 41);
}

// ---- memory --------------------------------------------------------------------------------

const std::string long_tail = "t = copies('x', 400000)\n";
const std::string string_limit = "--max-string 1000000";

INSTANTIATE_TEST_SUITE_P(
    Memory, Hostile,
    ::testing::Values(
        // Each such DROP leaves an entry that marks the compound dropped; i keeps its length,
        // so that no assignment of it meets the limit instead.
        HostileCase{"DROP of never-set compounds of an assigned stem meets the variable bytes",
                    "s. = 0\ndo i = 1000000 to 1999999\n  drop s.i\nend\nsay 'all dropped'\n", "",
                    exhausted(3, "over 1000000 bytes held (--max-variable-bytes)"), 5,
                    "--max-variable-bytes 1000000"},
        HostileCase{"DROP of a list of never-set compounds of stems that do not exist takes "
                    "nothing",
                    "do i = 1000000 to 1000999\n  name = 'S'i'.A'\n  drop (name)\nend\n"
                    "say 'all dropped'\n",
                    "all dropped\n", "", 0, "--max-variable-bytes 2000"},
        HostileCase{"reading compounds of stems that do not exist takes nothing",
                    "do i = 1000000 to 1000999\n  x = value('S'i'.A') symbol('S'i'.A')\nend\n"
                    "say x\n",
                    "S1000999.A LIT\n", "", 0, "--max-variable-bytes 2000"},
        // Each entry takes its name and more: fewer than 100000 fit in 1000000 bytes. K and
        // ANSWER are made first, as long as they will be, for they could not be made after.
        HostileCase{"a package's DROPV of never-set compounds is answered MEMFL at the limit",
                    repeat_request +
                        "s. = 0\nk = 1000000; answer = 16\n"
                        "parse value RepeatRequest(2, 'S.', 1000000, 0) with k answer\n"
                        "say answer symbol('S.'k) symbol('S.'k + 1) (k < 100000)\n",
                    "16 LIT VAR 1\n", "", 0, "--max-variable-bytes 1000000"},
        // A registration takes its names' bytes at the least: 10000 for each here.
        HostileCase{"registrations are refused at the variable bytes",
                    "m = copies('m', 10000)\ndo i = 1 to 1000 until r \\= 0\n"
                    "  r = rxfuncadd('F'i, m, 'E')\nend\nsay r (i <= 100)\n",
                    "20 1\n", "", 0, "--max-variable-bytes 1000000"},
        HostileCase{"registrations and variables share the variable bytes, and a dropped "
                    "registration gives its bytes back",
                    "big = copies('b', 600000)\nm = copies('m', 10000)\n"
                    "do i = 1 to 1000 until r \\= 0\n  r = rxfuncadd('F'i, m, 'E')\nend\n"
                    "say r (i <= 40)\ndo j = 1 to i - 1\n  call rxfuncdrop 'F'j\nend\n"
                    "big = big || copies('c', 300000)\nsay rxfuncadd('G', m, 'E') length(big)\n",
                    "20 1\n0 900000\n", "", 0, "--max-variable-bytes 1000000"},
        HostileCase{"a compound's derived name is held to the string limit when assigned",
                    long_tail + "s.t.t.t = 1\n", "",
                    exhausted(2, "a string over 1000000 characters (--max-string)"), 5,
                    string_limit},
        HostileCase{"a compound's derived name is held to the string limit when read",
                    long_tail + "say length(s.t.t.t)\n", "",
                    exhausted(2, "a string over 1000000 characters (--max-string)"), 5,
                    string_limit},
        HostileCase{"a compound's derived name is held to the string limit when dropped",
                    long_tail + "drop s.t.t.t\n", "",
                    exhausted(2, "a string over 1000000 characters (--max-string)"), 5,
                    string_limit},
        HostileCase{"a compound's derived name is held to the string limit in VALUE",
                    long_tail + "say length(value('s.t.t.t'))\n", "",
                    exhausted(2, "a string over 1000000 characters (--max-string)"), 5,
                    string_limit},
        HostileCase{"a compound's derived name is held to the string limit when exposed",
                    long_tail + "call f\nexit\nf: procedure expose t s.t.t.t\n  return\n", "",
                    exhausted(4, "a string over 1000000 characters (--max-string)"), 5,
                    string_limit},
        HostileCase{"a package's symbolic requests of a long derived name are answered MEMFL",
                    pool_request + long_tail +
                        "say PoolRequest(3, 'S.T.T.T', 'v', 4, 'S.T.T.T', 10, 5, 'S.T.T.T', 0)\n",
                    "16 16:S.T.T.T= 16:S.T.T.T= 16:S.T.T.T=\n", "", 0, string_limit},
        // The existing names exposed at each level of a recursion are the limits test's.
        HostileCase{"a PROCEDURE exposing many new names meets the variable bytes",
                    "list = ''\ndo i = 1 to 20000\n  list = list 'V'i\nend\ncall f\nsay 'back'\n"
                    "exit\nf: procedure expose (list)\n  return\n",
                    "", exhausted(8, "over 1000000 bytes held (--max-variable-bytes)"), 5,
                    "--max-variable-bytes 1000000"},
        HostileCase{"a package's SET of a value longer than the string limit is answered MEMFL",
                    repeat_request + "say RepeatRequest(0, 'V', 1, 2000) symbol('V1')\n",
                    "0 16 LIT\n", "", 0, "--max-string 1000"},
        // Each SET takes its 1000 bytes and more: fewer than 1000 fit in 1000000 bytes.
        HostileCase{"a package's SETs past the variable bytes are answered MEMFL",
                    repeat_request +
                        "k = 10000; answer = 16\n"
                        "parse value RepeatRequest(0, 'V', 10000, 1000) with k answer\n"
                        "say answer symbol('V'k) symbol('V'k + 1) (k < 1000)\n",
                    "16 VAR LIT 1\n", "", 0, "--max-variable-bytes 1000000"},
        // RESULT (of CALL RXFUNCADD), K and ANSWER are variables already: 97 more make 100.
        HostileCase{"a package's SETs past the number of variables are answered MEMFL",
                    repeat_request + "k = 0\nanswer = 0\n"
                                     "parse value RepeatRequest(0, 'V', 10000, 1) with k answer\n"
                                     "say k answer\n",
                    "97 16\n", "", 0, "--max-variables 100"},
        HostileCase{
            "a function's result in its buffer longer than the string limit is Error 52",
            "call rxfuncadd 'LongResult', 'pool_probe', 'LongResult'\n"
            "say length(LongResult(200))\n",
            "", error("52", 2, "Result returned by \"LONGRESULT\" is longer than 100 characters"),
            52, "--max-string 100"},
        HostileCase{
            "a function's result in a block longer than the string limit is Error 52",
            "call rxfuncadd 'LongResult', 'pool_probe', 'LongResult'\n"
            "say length(LongResult(2000))\n",
            "", error("52", 2, "Result returned by \"LONGRESULT\" is longer than 1000 characters"),
            52, "--max-string 1000"}),
    LabelName());

// Each row's text parses to about a hundred bytes for each of its own; once, a label took
// five times that, and a parse out of memory ended ombrix with an uncaught exception.
TEST(Memory, ManyLabelsParseInMemoryInProportionToTheText) {
  if (sanitized) GTEST_SKIP() << "no address-space limit under a sanitizer";
  const TimedRun fits =
      run_program(repeated("a:", 200000) + "\nsay 'parsed'\n", "", "", "ulimit -v 100000 &&");
  EXPECT_EQ(fits.run.out, "parsed\n");
  EXPECT_EQ(fits.run.err, "");
  EXPECT_EQ(fits.run.code, 0);
  const TimedRun too_many =
      run_program(repeated("a:", 2000000) + "\nsay 'parsed'\n", "", "", "ulimit -v 40000 &&");
  EXPECT_EQ(too_many.run.out, "");
  EXPECT_EQ(too_many.run.err,
            "Error 5 running \"prog.rexx\": System resources exhausted\n"
            "Error 5.1: System resources exhausted: out of memory\n");
  EXPECT_EQ(too_many.run.code, 5);
}

// A walk's first NEXTV once copied every value of the pool: 40 MB more here, which the
// address-space limit does not let through.
TEST(Memory, NextvCopiesOneValueAtATime) {
  if (sanitized) GTEST_SKIP() << "no address-space limit under a sanitizer";
  const TimedRun timed =
      run_program(pool_request +
                      "v = copies('x', 1000000)\ndo i = 1 to 40\n  call value 'V'i, v\nend\n"
                      "drop v\nparse value PoolRequest(6, '', 10) with rc ret ':' name '=' value\n"
                      "say rc ret left(name, 1) value\n",
                  "", "", "ulimit -v 70000 &&");
  EXPECT_EQ(timed.run.out, "4 4 V xxxxxxxxxx\n");
  EXPECT_EQ(timed.run.err, "");
  EXPECT_EQ(timed.run.code, 0);
}

// ---- time ----------------------------------------------------------------------------------

struct WorkCase {
  const char *label;
  std::string program;
  int line;  // where the work limit stops it
  std::string environment{};
  // Larger where an operation charged a tenth of what it costs would still stop soon.
  std::uint64_t work = 20'000'000;
};

class WorkLimit : public ::testing::TestWithParam<WorkCase> {};

// The clause limit is left at its default: an operation not charged what it costs runs on
// to it, or to the time limit, which say so, or past the CPU bound.
TEST_P(WorkLimit, StopsEachOperationSoon) {
  const WorkCase &c = GetParam();
  const std::string work = std::to_string(c.work);
  const TimedRun timed =
      run_program(c.program, "--max-work " + work + " --max-seconds 20", c.environment);
  EXPECT_EQ(message_lines(timed.run.err),
            exhausted(c.line, "more than " + work + " units of work (--max-work)"))
      << timed.run.err;
  EXPECT_EQ(timed.run.code, 5);
  EXPECT_LT(timed.cpu_seconds, most_cpu_seconds);
}

std::string max_of_many_decimals() {
  std::string list = "1.5";
  for (int i = 2; i <= 50000; ++i) list += ", 1." + std::to_string(i);
  return "interpret 'do forever; x = max(" + list + "); end'\n";
}

// A program that names very many variables, and calls a procedure over and over.
std::string procedure_among_many_symbols() {
  std::string names;
  for (int i = 0; i < 20000; ++i) names += " V" + std::to_string(i);
  return "do forever\n  call f\nend\nf: procedure\n  return\nnames: drop" + names + "\n";
}

INSTANTIATE_TEST_SUITE_P(
    Time, WorkLimit,
    ::testing::Values(
        WorkCase{"COPIES of the null string a billion times",
                 "do forever\n  x = copies('', 999999999)\nend\n", 2},
        WorkCase{"MAX of fifty thousand decimal arguments", max_of_many_decimals(), 1},
        WorkCase{"WORDPOS in a string of three million words",
                 "s = copies('a ', 3000000)\ndo forever\n  x = wordpos('b', s)\nend\n", 3},
        WorkCase{"D2C of -1 in sixteen million characters",
                 "do forever\n  x = d2c(-1, 16000000)\nend\n", 2},
        WorkCase{"many decimal comparisons in one clause",
                 "do forever\n  x = 1.5 < 2.5" + repeated(" & 1.5 < 2.5", 200) + "\nend\n", 2},
        WorkCase{"a division of decimals in a loop", "do forever\n  x = 2 / 3\nend\n", 2},
        // Whole numbers but for the compound at the chain's end: each operator once tried
        // all the operators below it before taking the general path.
        WorkCase{"a chain of a thousand additions to a compound",
                 "s.1 = 1\ndo forever\n  x = s.1" + repeated(" + 1", 999) + "\nend\n", 3, "",
                 100'000'000},
        WorkCase{"an empty loop stepping by 0.5", "do i = 1 by 0.5\nend\n", 2, "", 200'000'000},
        WorkCase{"a power with an exponent of nearly a billion",
                 "do forever\n  x = 1.1 ** 999999999\nend\n", 2},
        WorkCase{"a procedure called over and over in a program of many names",
                 procedure_among_many_symbols(), 4},
        WorkCase{"an external function called over and over",
                 pool_request + "do forever\n  x = PoolRequest()\nend\n", 3},
        WorkCase{"RXFUNCADD of a missing module searched at registration",
                 "do forever\n  call rxfuncadd 'F', 'nosuchmodule', 'F'\nend\n", 2,
                 "OMBRIX_VARIANTS=missing-routine=at-registration"},
        // The limit ends the program, trap or no trap: a trap would run on past it.
        WorkCase{"a function of a missing module called again by a SYNTAX trap",
                 "call rxfuncadd 'F', 'nosuchmodule', 'F'\nsignal on syntax\n"
                 "syntax: signal on syntax; x = f()\n",
                 3}),
    LabelName());

struct SecondsCase {
  const char *label;
  std::string program;
  int line;
};

class SecondsLimit : public ::testing::TestWithParam<SecondsCase> {};

TEST_P(SecondsLimit, StopsAfterTheProcessorTime) {
  const SecondsCase &c = GetParam();
  const TimedRun timed = run_program(
      c.program, "--max-seconds 1 --max-clauses 100000000000 --max-work 100000000000000");
  EXPECT_EQ(message_lines(timed.run.err),
            exhausted(c.line, "over 1 seconds of processor time (--max-seconds)"))
      << timed.run.err;
  EXPECT_EQ(timed.run.code, 5);
  EXPECT_GE(timed.cpu_seconds, 1.0);
  EXPECT_LT(timed.cpu_seconds, most_cpu_seconds);
}

INSTANTIATE_TEST_SUITE_P(
    Time, SecondsLimit,
    ::testing::Values(SecondsCase{"an endless empty loop", "do forever\nend\n", 2},
                      // Each clause takes milliseconds: a thousand of them, many seconds.
                      SecondsCase{"an endless loop of long clauses",
                                  "s = copies('x', 10000000)\ndo forever\n  x = reverse(s)\nend\n",
                                  3},
                      SecondsCase{"an endless loop that a SYNTAX trap would go back to",
                                  "signal on syntax\nsyntax: signal on syntax\ndo forever\nend\n",
                                  4}),
    LabelName());

// Joined one by one, each argument copied all before it: seconds for these.
TEST(Time, CommandLineArgumentsAreJoinedInLinearTime) {
  const TimedRun timed =
      run_program("say length(arg(1)) words(arg(1))\n", "", "", "", "$(seq 1 115000)");
  // The digits of 1 to 115000, and a blank between each two.
  EXPECT_EQ(timed.run.out,
            std::to_string(9 * 1 + 90 * 2 + 900 * 3 + 9000 * 4 + 90000 * 5 + 15001 * 6 + 114999) +
                " 115000\n");
  EXPECT_EQ(timed.run.err, "");
  EXPECT_LT(timed.cpu_seconds, most_cpu_seconds);
}

// ---- crashes and hangs ---------------------------------------------------------------------

struct StackCase {
  const char *label;
  std::string program;
  int line;
  int stack_kilobytes;
};

class SmallStack : public ::testing::TestWithParam<StackCase> {};

TEST_P(SmallStack, DeepRecursionIsError11) {
  const StackCase &c = GetParam();
  const TimedRun timed =
      run_program(c.program, "", "", "ulimit -s " + std::to_string(c.stack_kilobytes) + " &&");
  EXPECT_EQ(message_lines(timed.run.err), error("11", c.line, "Control stack full"))
      << timed.run.err.substr(timed.run.err.size() > 2000 ? timed.run.err.size() - 2000 : 0);
  EXPECT_EQ(timed.run.code, 11);
  EXPECT_LT(timed.cpu_seconds, most_cpu_seconds);
}

const std::string call_recursion = "call f 1\nf: procedure\n  call f arg(1) + 1\n";
const std::string function_recursion = "say f(1)\nf: procedure\n  return f(arg(1) + 1)\n";
const std::string interpret_recursion = "call f 1\nf: procedure\n  interpret 'call f arg(1) + 1'\n";

INSTANTIATE_TEST_SUITE_P(
    Crashes, SmallStack,
    ::testing::Values(StackCase{"CALL in a 1 MB stack", call_recursion, 3, 1024},
                      StackCase{"CALL in a 2 MB stack", call_recursion, 3, 2048},
                      StackCase{"a function in a 1 MB stack", function_recursion, 3, 1024},
                      StackCase{"a function in a 2 MB stack", function_recursion, 3, 2048},
                      StackCase{"INTERPRET in a 1 MB stack", interpret_recursion, 3, 1024},
                      StackCase{"INTERPRET in a 2 MB stack", interpret_recursion, 3, 2048}),
    LabelName());

// The host frees only its own memory, and catches what a C++ package throws: either ends the
// program with the package's fault by name, never an abort.
INSTANTIATE_TEST_SUITE_P(
    Crashes, Hostile,
    ::testing::Values(
        HostileCase{"a result in a package's static buffer",
                    "call rxfuncadd 'ForeignResult', 'faulty_probe', 'ForeignResult'\n"
                    "say 'before'\nsay ForeignResult()\nsay 'after'\n",
                    "before\n",
                    "ombrix: package faulty_probe, function ForeignResult: returned a result "
                    "pointer that is neither its result buffer nor memory from "
                    "RexxAllocateMemory\n",
                    70},
        HostileCase{"a package that throws what is no std::exception",
                    "call rxfuncadd 'ThrowInt', 'faulty_probe', 'ThrowInt'\n"
                    "say 'before'\nsay ThrowInt()\nsay 'after'\n",
                    "before\n",
                    "ombrix: package faulty_probe, function ThrowInt: threw an exception that is "
                    "not a std::exception\n",
                    70}),
    LabelName());

// A FIFO would block the loader for ever: only regular files are tried as modules. timeout
// ends the run of an ombrix that hangs all the same.
const std::string fifo_setup =
    "mkdir modules && mkfifo modules/libqalpik1.so && "
    "mkfifo modules/libfifo_probe.so &&";

TEST(Hangs, AFifoNamedAsAModuleIsPassedOver) {
  const TimedRun timed = run_program(
      "call RxFuncAdd 'Test1LoadFuncs', 'qalpik1', 'Test1LoadFuncs'\ncall Test1LoadFuncs\n"
      "say 'loaded'\n",
      "", "OMBRIX_PATH=modules:'" QALPIK_MODULE_DIR "' timeout 10", fifo_setup);
  EXPECT_EQ(masked_build_stamps(timed.run.out), "qalpik1 built STAMP\nloaded\n");
  EXPECT_EQ(timed.run.err, "");
  EXPECT_EQ(timed.run.code, 0);
}

TEST(Hangs, AFifoThatIsTheOnlyModuleIsNamedInError43) {
  const TimedRun timed = run_program("call RxFuncAdd 'F', 'fifo_probe', 'F'\nsay f()\n", "",
                                     "OMBRIX_PATH=modules timeout 10", fifo_setup);
  EXPECT_EQ(timed.run.out, "");
  // Where else the module was looked for follows.
  EXPECT_TRUE(message_lines(timed.run.err)
                  .starts_with("Error 43 running \"prog.rexx\", line 2: Routine not found\n"
                               "Error 43.1: Could not find routine \"F\": module \"fifo_probe\" "
                               "could not be loaded: modules/libfifo_probe.so: is a FIFO, not a "
                               "regular file; "))
      << timed.run.err;
  EXPECT_EQ(timed.run.code, 43);
}

}  // namespace
}  // namespace qalpik_test
