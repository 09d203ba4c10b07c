// The ombrix command as a user meets it: what it makes of its command line and environment,
// where its program comes from, and where its output goes.
#include <gtest/gtest.h>

#include "support/case_names.hpp"
#include "support/rexx_cases.hpp"
#include "support/run_ombrix.hpp"

namespace qalpik_test {
namespace {

using qalpik_test::PrintTo;

// A command line or environment that ombrix refuses before the program starts.
struct RefusalCase {
  // Part of the test's name, through LabelName(). GoogleTest wants the names within one suite to
  // differ, so give a new case a label no other case in its table has.
  const char *label;
  // Pasted unquoted in front of the command, as shell assignments, so a value with blanks would
  // need its own quotes. Empty leaves only a leading blank.
  std::string environment;  // settings before the command
  // Read by the shell first: '' reaches ombrix as an empty argument and ' 5' keeps its blank.
  std::string arguments;    // after the command name
  // The whole of standard error, final newline included, as the test compares it exactly.
  std::string err;
};

class Refusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(Refusal, StopsWithExitCode2AndNamesTheCulprit) {
  const RefusalCase &c = GetParam();
  // The program file is valid and prints a line, so empty output shows that ombrix refused before
  // running it, not that the program had nothing to say.
  const CommandRun run = run_in_fresh_directory(
      c.environment + " " + ombrix_command + " " + c.arguments, {{"prog.rexx", "say 'ran'\n"}});
  EXPECT_EQ(run.err, c.err);
  EXPECT_EQ(run.out, "");
  // The code that the help text gives for a bad command line or environment.
  EXPECT_EQ(run.code, 2);
}

// The upper end is 2^64 - 1. The text is shared by the message for a missing value and the one for
// a bad value, which goes on to quote what was found.
const std::string clause_range = "a whole number from 0 to 18446744073709551615";

// Quotes the one entry at fault, not the whole setting: for OMBRIX_FAULTS=set=A:8,set=B:999 the
// expected text names only "set=B:999". The cases with an empty entry have nothing to quote and
// spell out their message instead.
std::string fault_entry(const std::string &entry, const std::string &why) {
  return "ombrix: OMBRIX_FAULTS entry \"" + entry + "\": " + why + "\n";
}

// Numeric cases sit just past a limit where they can: 256 for a byte, 4294967296 (2^32) for 32
// bits, 0 for a count that starts at 1. An option takes the next word whatever it is, so
// "--max-clauses prog.rexx" complains of the value "prog.rexx", not of a missing program.
// "set:8=A" has both separators but in the wrong order, and gets the same message as "set" with
// neither. One bad entry refuses the whole setting, even after a good one.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, Refusal,
    ::testing::Values(
        RefusalCase{"max clauses not a number", "", "--max-clauses abc prog.rexx",
                    "ombrix: --max-clauses needs " + clause_range + "; found \"abc\"\n"},
        RefusalCase{"max clauses without a value", "", "--max-clauses",
                    "ombrix: --max-clauses needs a value: " + clause_range + "\n"},
        RefusalCase{"max clauses taking the program name for its value", "",
                    "--max-clauses prog.rexx",
                    "ombrix: --max-clauses needs " + clause_range + "; found \"prog.rexx\"\n"},
        RefusalCase{"max clauses beyond 64 bits", "",
                    "--max-clauses 99999999999999999999999 prog.rexx",
                    "ombrix: --max-clauses needs " + clause_range +
                        "; found \"99999999999999999999999\"\n"},
        RefusalCase{"max clauses empty", "", "--max-clauses '' prog.rexx",
                    "ombrix: --max-clauses needs " + clause_range + "; found \"\"\n"},
        RefusalCase{"max clauses negative", "", "--max-clauses -1 prog.rexx",
                    "ombrix: --max-clauses needs " + clause_range + "; found \"-1\"\n"},
        RefusalCase{"max clauses with a leading blank", "", "--max-clauses ' 5' prog.rexx",
                    "ombrix: --max-clauses needs " + clause_range + "; found \" 5\"\n"},
        RefusalCase{"max clauses with a trailing character", "", "--max-clauses 5x prog.rexx",
                    "ombrix: --max-clauses needs " + clause_range + "; found \"5x\"\n"},
        RefusalCase{"SET code beyond a byte", "OMBRIX_FAULTS=set=A:256", "prog.rexx",
                    fault_entry("set=A:256", "CODE must be a whole number from 0 to 255")},
        RefusalCase{"SET code not a number", "OMBRIX_FAULTS=set=A:x8", "prog.rexx",
                    fault_entry("set=A:x8", "CODE must be a whole number from 0 to 255")},
        RefusalCase{"SET code missing", "OMBRIX_FAULTS=set=A:", "prog.rexx",
                    fault_entry("set=A:", "CODE must be a whole number from 0 to 255")},
        RefusalCase{"nth SET code negative", "OMBRIX_FAULTS=nth-set=1:-1", "prog.rexx",
                    fault_entry("nth-set=1:-1", "CODE must be a whole number from 0 to 255")},
        RefusalCase{"nth SET count zero", "OMBRIX_FAULTS=nth-set=0:8", "prog.rexx",
                    fault_entry("nth-set=0:8", "K must be a whole number from 1 to 4294967295")},
        RefusalCase{
            "nth SET count beyond 32 bits", "OMBRIX_FAULTS=nth-set=4294967296:8", "prog.rexx",
            fault_entry("nth-set=4294967296:8", "K must be a whole number from 1 to 4294967295")},
        RefusalCase{"nth SET count not a number", "OMBRIX_FAULTS=nth-set=two:8", "prog.rexx",
                    fault_entry("nth-set=two:8", "K must be a whole number from 1 to 4294967295")},
        RefusalCase{"registration code beyond 32 bits", "OMBRIX_FAULTS=register=F:4294967296",
                    "prog.rexx",
                    fault_entry("register=F:4294967296",
                                "CODE must be a whole number from 0 to 4294967295")},
        RefusalCase{
            "deregistration code not a number", "OMBRIX_FAULTS=deregister=F:1e3", "prog.rexx",
            fault_entry("deregister=F:1e3", "CODE must be a whole number from 0 to 4294967295")},
        RefusalCase{"unknown kind", "OMBRIX_FAULTS=next=A:8", "prog.rexx",
                    fault_entry("next=A:8",
                                "unknown kind \"next\"; the kinds are set, fetch, drop, syset, "
                                "syfetch, sydrop, priv, nth-set, nth-fetch, nth-drop, nth-syset, "
                                "nth-syfetch, nth-sydrop, nth-next, nth-priv, register, deregister "
                                "and alloc")},
        RefusalCase{"empty target", "OMBRIX_FAULTS=register=:40", "prog.rexx",
                    fault_entry("register=:40", "the target is empty")},
        RefusalCase{"SET of a name the pool never sees", "OMBRIX_FAULTS=set=a.1:8", "prog.rexx",
                    fault_entry("set=a.1:8",
                                "NAME must be a variable name in capitals, as the variable "
                                "pool sees it")},
        RefusalCase{"entry without its parts", "OMBRIX_FAULTS=set", "prog.rexx",
                    fault_entry("set", "not KIND=TARGET:CODE")},
        RefusalCase{"colon before the equals sign", "OMBRIX_FAULTS=set:8=A", "prog.rexx",
                    fault_entry("set:8=A", "not KIND=TARGET:CODE")},
        RefusalCase{"bad entry after a good one", "OMBRIX_FAULTS=set=A:8,set=B:999", "prog.rexx",
                    fault_entry("set=B:999", "CODE must be a whole number from 0 to 255")},
        RefusalCase{"empty entry at the end", "OMBRIX_FAULTS=set=A:8,", "prog.rexx",
                    "ombrix: OMBRIX_FAULTS has an empty entry; entries are separated by single "
                    "commas\n"},
        RefusalCase{"empty entry between two", "OMBRIX_FAULTS=set=A:8,,set=B:8", "prog.rexx",
                    "ombrix: OMBRIX_FAULTS has an empty entry; entries are separated by single "
                    "commas\n"}),
    LabelName());

// Settings ombrix accepts, seen working in the program's output.
struct AcceptedCase {
  const char *label;
  // Further assignments, placed after OMBRIX_PATH on the same command line.
  std::string environment;
  // Goes between the command and prog.rexx, since words after the program name are the program's
  // own arguments.
  std::string options;
  std::string program;
  std::string out;
};

class Accepted : public ::testing::TestWithParam<AcceptedCase> {};

TEST_P(Accepted, RunsWithTheSettings) {
  const AcceptedCase &c = GetParam();
  // The adjacent literals around POOL_PROBE_DIR join into one before any + applies. The single
  // quotes keep a directory with blanks in one shell word.
  const CommandRun run =
      run_in_fresh_directory("OMBRIX_PATH='" POOL_PROBE_DIR "' " + c.environment + " " +
                                 ombrix_command + " " + c.options + " prog.rexx",
                             {{"prog.rexx", c.program}});
  EXPECT_EQ(run.out, c.out);
  // Accepted settings must also be silent: a warning would fail the case even if the program's
  // output were right.
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.code, 0);
}

const std::string pool_request = "call RxFuncAdd 'PoolRequest', 'pool_probe', 'PoolRequest'\n";

// PoolRequest takes triples of 0, name and value; its answer is a combined code, then CODE:NAME=
// for each. The expected totals are the codes ORed together: 1 and 1 give 1, 16 and 1 give 17, 1
// and 255 give 255. With nth-set=3:16, A and B are SETs 1 and 2, so C gets 16 although it comes
// first in its own call. In the first case nth-set=4294967295 is never reached and only shows that
// the number is accepted.
INSTANTIATE_TEST_SUITE_P(
    Settings, Accepted,
    ::testing::Values(
        AcceptedCase{"every kind of fault at its largest code",
                     "OMBRIX_FAULTS=register=F:4294967295,deregister=F:4294967295,set=B:255,"
                     "nth-set=4294967295:255",
                     "",
                     pool_request + "say rxfuncadd('f', 'm', 'e') rxfuncdrop('F')\n"
                                    "say poolrequest(0, 'A', 'x', 0, 'B', 'y')\n",
                     "4294967295 4294967295\n255 1:A= 255:B=\n"},
        AcceptedCase{"the K-th SET fails, counted over the whole run", "OMBRIX_FAULTS=nth-set=3:16",
                     "",
                     pool_request + "say poolrequest(0, 'A', 'x', 0, 'B', 'y')\n"
                                    "say poolrequest(0, 'C', 'x', 0, 'D', 'y')\n",
                     "1 1:A= 1:B=\n17 16:C= 1:D=\n"},
        AcceptedCase{"code 0 lets the request through", "OMBRIX_FAULTS=set=A:0,register=F:0", "",
                     pool_request + "say poolrequest(0, 'A', 'x') rxfuncadd('f', 'm', 'e')\n",
                     "1 1:A= 0\n"},
        AcceptedCase{"an empty OMBRIX_FAULTS injects nothing", "OMBRIX_FAULTS=", "",
                     pool_request + "say poolrequest(0, 'A', 'x')\n", "1 1:A=\n"},
        AcceptedCase{"max clauses at zero and at its largest", "",
                     "--max-clauses 0 --max-clauses 18446744073709551615", "say 'ran'\n", "ran\n"}),
    LabelName());

// Programs and packages that misuse the host, and broken libraries where it looks for
// modules: each stops with a message that says what happened, never a crash or a hang.
// Broken libraries lie below the current directory, which the loader's own search may
// include.
struct MisuseCase {
  const char *label;
  // Because each step ends in &&, a failing step keeps ombrix from running, and the case fails on
  // its output or exit code.
  std::string setup;        // shell commands run first, each followed by &&
  // Stands before timeout, which hands its environment on to ombrix.
  std::string environment;  // settings before the command
  // Written next to prog.rexx before the setup runs, so the setup can move them: "mv text
  // lib/libbroken.so" makes a text file pose as a library.
  std::vector<std::pair<std::string, std::string>> files;
  std::string program;
  std::string out;
  // Only the start of the message, unless empty: then standard error must be empty too.
  std::string err;
  // An uncaught error ends with its own number, here 43. A run that timeout cuts off ends with
  // 124, which no case expects.
  int code;
};

class Misuse : public ::testing::TestWithParam<MisuseCase> {};

TEST_P(Misuse, EndsWithTheWhyInItsMessage) {
  const MisuseCase &c = GetParam();
  // A copy, because GetParam() gives a const reference and the program still has to be added to
  // the list.
  std::vector<std::pair<std::string, std::string>> files = c.files;
  files.emplace_back("prog.rexx", c.program);
  // A hang fails the test instead of stopping the suite.
  const CommandRun run = run_in_fresh_directory(
      c.setup + " " + c.environment + " timeout 60 " + ombrix_command + " prog.rexx", files);
  EXPECT_EQ(run.out, c.out);
  // The message says why; the search's own account of every file tried comes after it.
  if (c.err.empty()) {
    // Needs a check of its own: starts_with("") holds for any text, so the prefix test below would
    // let unexpected messages pass.
    EXPECT_EQ(run.err, "");
  } else {
    // The expected text starts at "Error", while standard error can have a trace line such as "2
    // *-* say nosuch()" ahead of it, as the LostOutput cases show. The raw text is printed on
    // failure, to show what was really written.
    EXPECT_TRUE(message_lines(run.err).starts_with(c.err)) << run.err;
  }
  EXPECT_EQ(run.code, c.code);
}

std::string error_lines(int number, int line, const std::string &text, const std::string &detail) {
  return "Error " + std::to_string(number) + " running \"prog.rexx\", line " +
         std::to_string(line) + ": " + text + "\nError " + std::to_string(number) + ".1: " + detail;
}

std::string not_found(int line, const std::string &name, const std::string &why) {
  return error_lines(43, line, "Routine not found",
                     "Could not find routine \"" + name + "\": " + why);
}

const std::string probe_path = "OMBRIX_PATH='" POOL_PROBE_DIR "'";
const std::string call_broken = "call RxFuncAdd 'F', 'broken', 'F'\ncall F\n";
// Long enough for the loader to read an ELF header's worth before it gives up.
const std::string text_file =
    "This is a text file, not a shared library, whatever its name says.\n"
    "A loader that reads its first 64 bytes finds no ELF header there.\n";
// The same reason is expected whether the program or a package did the registering, and whether or
// not OMBRIX_PATH leads to the library.
const std::string own_library = "module \"ombrix\" is the host's own library, not a package";

// The reason starts with the path tried, built from the directory, "lib", the module name and
// ".so", as in "lib/libbroken.so: file too short". Several rejected files follow one another in
// search order, joined by "; ".
std::string broken(const std::string &why) {
  return not_found(2, "F", "module \"broken\" could not be loaded: " + why);
}

// "file too short", "invalid ELF header" and "undefined symbol" are the dynamic loader's own
// words, so these cases depend on the C library's wording. For a:nowhere:b the message accounts
// for all three directories in order. The last case puts a text file named libpool_probe.so in
// ".", ahead of the real one: the search must go on to the next directory, and since it succeeds
// there, the rejected file is not mentioned.
INSTANTIATE_TEST_SUITE_P(
    HostilePrograms, Misuse,
    ::testing::Values(
        MisuseCase{"a program registering a service of the host as a function",
                   "",
                   probe_path,
                   {},
                   "call rxfuncadd 'S', 'ombrix', 'RexxVariablePool'\ncall S\n",
                   "",
                   not_found(2, "S", own_library),
                   43},
        MisuseCase{"the host's library found through OMBRIX_PATH",
                   "",
                   "OMBRIX_PATH='" QALPIK_MODULE_DIR "'",
                   {},
                   "call rxfuncadd 'S', 'ombrix', 'RexxDeregisterFunction'\nx = s('S')\n",
                   "",
                   not_found(2, "S", own_library),
                   43},
        MisuseCase{"a package registering a service of the host as a function",
                   "",
                   probe_path,
                   {},
                   "call rxfuncadd 'Register', 'pool_probe', 'Register'\n"
                   "call Register 'S', 'ombrix', 'RexxRegisterFunctionDll'\nsay result\n"
                   "call S 'a', 'b', 'c'\n",
                   "0\n",
                   not_found(4, "S", own_library),
                   43},
        MisuseCase{"a package registering a function while it loads",
                   "",
                   probe_path,
                   {},
                   "call rxfuncadd 'LoadTimeStart', 'load_time_probe', 'LoadTimeStart'\n"
                   "call LoadTimeStart\nsay result\nsay loadtimehello()\n",
                   "registered\nhello from a function registered at load time\n",
                   "",
                   0},
        MisuseCase{"an empty file",
                   "mkdir lib && : >lib/libbroken.so &&",
                   "OMBRIX_PATH=lib",
                   {},
                   call_broken,
                   "",
                   broken("lib/libbroken.so: file too short"),
                   43},
        MisuseCase{"a text file",
                   "mkdir lib && mv text lib/libbroken.so &&",
                   "OMBRIX_PATH=lib",
                   {{"text", text_file}},
                   call_broken,
                   "",
                   broken("lib/libbroken.so: invalid ELF header"),
                   43},
        MisuseCase{"a directory",
                   "mkdir -p lib/libbroken.so &&",
                   "OMBRIX_PATH=lib",
                   {},
                   call_broken,
                   "",
                   broken("lib/libbroken.so: is a directory"),
                   43},
        MisuseCase{"one rejected file after another",
                   "mkdir a b a/libbroken.so && : >b/libbroken.so &&",
                   "OMBRIX_PATH=a:nowhere:b",
                   {},
                   call_broken,
                   "",
                   broken("a/libbroken.so: is a directory; nowhere/libbroken.so: No such file or "
                          "directory; b/libbroken.so: file too short"),
                   43},
        MisuseCase{
            "a module with a symbol nothing defines",
            "",
            "OMBRIX_PATH='" UNRESOLVED_PROBE_DIR "'",
            {},
            "call RxFuncAdd 'U', 'unresolved_probe', 'Unresolved'\ncall U\n",
            "",
            not_found(2, "U",
                      "module \"unresolved_probe\" could not be loaded: " UNRESOLVED_PROBE_DIR
                      "/libunresolved_probe.so: undefined symbol: "
                      "qalpik_test_symbol_nothing_defines"),
            43},
        MisuseCase{"a broken file passed over for the module in a later directory",
                   "",
                   "OMBRIX_PATH=.:'" POOL_PROBE_DIR "'",
                   {{"libpool_probe.so", text_file}},
                   "call RxFuncAdd 'NoValue', 'pool_probe', 'NoValue'\ncall NoValue\nsay 'ran'\n",
                   "ran\n",
                   "",
                   0}),
    LabelName());

// Standard output on a full device: what the program printed is lost, and ombrix says so.
struct LostOutputCase {
  const char *label;
  std::string program;
  std::string err;
  int code;
  // Last and with a default, so that only the help case, which runs no program, has to give it.
  std::string arguments = "prog.rexx";
};

class LostOutput : public ::testing::TestWithParam<LostOutputCase> {};

TEST_P(LostOutput, IsReportedWithANonZeroExit) {
  const LostOutputCase &c = GetParam();
  // The inner redirection wins for ombrix; the outer one catches the shell's own output.
  const CommandRun run = run_in_fresh_directory(
      "(" + ombrix_command + " " + c.arguments + " >/dev/full)", {{"prog.rexx", c.program}});
  // Standard output is not compared, as all that ombrix writes there goes to /dev/full.
  EXPECT_EQ(run.err, c.err);
  EXPECT_EQ(run.code, c.code);
}

// Every write to /dev/full fails with ENOSPC, whose system text ends this message.
const std::string cannot_write =
    "ombrix: cannot write to standard output: No space left on device\n";

INSTANTIATE_TEST_SUITE_P(
    FullDevice, LostOutput,
    ::testing::Values(
        LostOutputCase{"a line lost when the program ends", "say 'x'\n", cannot_write, 1},
        LostOutputCase{"SAY stops the program once a write fails",
                       "do 100000\n  say 'a line of output'\nend\nx = nosuch()\n", cannot_write, 1},
        LostOutputCase{"a package's line lost",
                       "call RxFuncAdd 'Test1LoadFuncs', 'qalpik1', 'Test1LoadFuncs'\n"
                       "call Test1LoadFuncs\nexit 3\n",
                       cannot_write, 1},
        LostOutputCase{
            "lost output before an error", "say 'x'\nsay nosuch()\n",
            cannot_write + "2 *-* say nosuch()\n" +
                error_lines(43, 2, "Routine not found", "Could not find routine \"NOSUCH\"\n"),
            43},
        LostOutputCase{"the help text", "", cannot_write, 1, "--help"}),
    LabelName());

// Where the program comes from: any stream that reads, or standard input for "-".
struct SourceCase {
  const char *label;
  // Must contain OMBRIX, as the test replaces the first one it finds. The rest is plain shell, so
  // a case can set up pipes and redirections around it.
  std::string command;  // with OMBRIX standing for the command
  std::string out;
  std::string err;
  int code;
};

class ProgramSource : public ::testing::TestWithParam<SourceCase> {};

TEST_P(ProgramSource, IsReadWhereverItReads) {
  const SourceCase &c = GetParam();
  std::string command = c.command;
  // The 6 is the length of "OMBRIX". Without that word find() returns npos and replace() throws
  // std::out_of_range. The time limit covers a pipe or FIFO that never reaches its end.
  command.replace(command.find("OMBRIX"), 6, "timeout 60 " + ombrix_command);
  // Echoing arg(1) checks two things at once: that the source was read, and that the words after
  // the program name arrive as one string, "a b" giving "read with a b".
  const CommandRun run =
      run_in_fresh_directory(command, {{"prog.rexx", "say 'read with' arg(1)\n"}});
  EXPECT_EQ(run.out, c.out);
  EXPECT_EQ(run.err, c.err);
  EXPECT_EQ(run.code, c.code);
}

// Has no line number, since no clause has run yet, so error_lines() does not fit. The name appears
// as it was given on the command line.
std::string unreadable(const std::string &name) {
  return "Error 3 running \"" + name +
         "\": Failure during initialization\nError 3.1: Failure during initialization: program \"" +
         name + "\" cannot be read\n";
}

// A pipe or FIFO has no size to ask for and cannot be rewound, so these cases fail if the reader
// relies on either. Opening a FIFO for writing waits for a reader, hence cat in the background;
// the braces limit the & to cat, so that mkfifo is done before ombrix starts. A directory can be
// opened but not read, and must end like a missing file, with 3.
INSTANTIATE_TEST_SUITE_P(
    Streams, ProgramSource,
    ::testing::Values(
        SourceCase{"standard input as -", "OMBRIX - a b <prog.rexx", "read with a b\n", "", 0},
        SourceCase{"a pipe as -", "cat prog.rexx | OMBRIX - a", "read with a\n", "", 0},
        SourceCase{"a pipe through /dev/stdin", "cat prog.rexx | OMBRIX /dev/stdin a",
                   "read with a\n", "", 0},
        SourceCase{"a FIFO", "mkfifo fifo && { cat prog.rexx >fifo & } && OMBRIX fifo a",
                   "read with a\n", "", 0},
        SourceCase{"empty standard input is an empty program", "OMBRIX - </dev/null", "", "", 0},
        SourceCase{"a directory cannot be read", "mkdir dir.rexx && OMBRIX dir.rexx", "",
                   unreadable("dir.rexx"), 3},
        SourceCase{"a missing file cannot be read", "OMBRIX missing.rexx", "",
                   unreadable("missing.rexx"), 3}),
    LabelName());

// --help names the environment ombrix reads, with the syntax of each setting.
TEST(Help, ListsTheEnvironmentWithItsSyntax) {
  const CommandRun help = run_in_fresh_directory(ombrix_command + " --help", {});
  // Stops here on failure, as searching the output of a failed run would only add noise.
  ASSERT_EQ(help.code, 0);
  // The newlines and indents are part of the match, so rewrapping or realigning the help text
  // means changing these strings as well.
  for (const char *line :
       {"\n  OMBRIX_PATH=DIR[:DIR]...\n", "\n  OMBRIX_FAULTS=FAULT[,FAULT]...\n",
        "\n        REQUEST=NAME:CODE ", "\n        nth-REQUEST=K:CODE ",
        "\n        register=NAME:CODE ", "\n        deregister=NAME:CODE ", "\n        alloc=K ",
        "; - reads the program from standard\ninput.\n",
        " 1 when standard output cannot\nbe written or the EXIT value is no whole number, 2 for ",
        "a bad command line or\nenvironment, 70 when a package wrote where it must not.\n"}) {
    // Carries on after a miss, so one run lists all the missing pieces, each with the full help
    // text.
    EXPECT_NE(help.out.find(line), std::string::npos) << line << "\nin\n" << help.out;
  }
}

}  // namespace
}  // namespace qalpik_test
