// ombrix's limits: each stops a program with Error 5 (or 11 for nesting) and a detail that
// names it, at the point the docs give, and no sooner.
#include <gtest/gtest.h>

#include "support/case_names.hpp"
#include "support/rexx_cases.hpp"
#include "support/run_ombrix.hpp"

namespace qalpik_test {
namespace {

using qalpik_test::PrintTo;

// The cases fill this by position, and four neighbouring fields are strings, so swapping out and
// err still compiles and only shows up when the test runs.
struct LimitCase {
  const char *label;
  // Empty for the nesting and operator cases, which therefore test the limits in force when no
  // option is given. The other cases lower a limit so that a short program reaches it.
  std::string options;
  // Line numbers in err count from the first line of this text, including any lines that megabyte
  // or load_package1 put in front.
  std::string program;
  // The whole output has to match, so an empty string also asserts that nothing was printed before
  // the stop. The case of the overlong literal relies on this: its valid first SAY must print
  // nothing.
  std::string out;
  // Holds what message_lines makes of the error stream, not the raw stream. Empty where the
  // program is expected to run to its end.
  std::string err;
  // Not only 5 or 11: it is 40 or 30 where another error is the right one, and 0 where the program
  // stays within the limit or goes on after a refusal.
  int code;
};

class Limit : public ::testing::TestWithParam<LimitCase> {};

// The three checks are EXPECTs, so one failing case reports its output, messages and exit code
// together.
TEST_P(Limit, StopsWhereItSays) {
  const LimitCase &c = GetParam();
  const CommandRun run = run_ombrix(c.program, "", c.options);
  // A package prints when it was built, which changes between builds; masking turns that into the
  // fixed word STAMP that the expected text contains.
  EXPECT_EQ(masked_build_stamps(run.out), c.out);
  // The unprocessed error stream is added to a failure, since the compared text has already been
  // through message_lines.
  EXPECT_EQ(message_lines(run.err), c.err) << run.err;
  EXPECT_EQ(run.code, c.code);
}

std::string exhausted(int line, const std::string &detail) {
  std::string where = line > 0 ? ", line " + std::to_string(line) : "";
  return "Error 5 running \"prog.rexx\"" + where +
         ": System resources exhausted\nError 5.1: System resources exhausted: " + detail + "\n";
}

// Error 11 is expected as a single line, without the second, numbered detail line that exhausted
// adds. The line is the one where nesting goes one too far: 201 for 201 DOs on a line each, 1 when
// everything stands in one expression.
std::string too_deep(int line) {
  return "Error 11 running \"prog.rexx\", line " + std::to_string(line) + ": Control stack full\n";
}

// A string of 2^20 characters, made in twenty doublings.
const std::string megabyte = "s = 'x'; do 20; s = s || s; end\n";

const std::string load_package1 =
    "call RxFuncAdd 'Test1LoadFuncs', 'qalpik1', 'Test1LoadFuncs'\n"
    "call Test1LoadFuncs\n";

INSTANTIATE_TEST_SUITE_P(
    Limits, Limit,
    ::testing::Values(
        LimitCase{"copying a long string in a loop stops at the work limit", "--max-work 100000000",
                  megabyte + "do 100000000\n  t = s\nend\n", "",
                  exhausted(3, "more than 100000000 units of work (--max-work)"), 5},
        LimitCase{"comparing long strings in a loop stops at the work limit",
                  "--max-work 100000000", megabyte + "do 100000000; if s == s then nop; end\n", "",
                  exhausted(2, "more than 100000000 units of work (--max-work)"), 5},
        // Each pass copies a few bytes only, but divides to a thousand digits.
        LimitCase{"arithmetic on decimals counts against the work limit by what it costs",
                  "--max-work 1000000", "numeric digits 1000\ndo 1000\n  x = 1 / 3\nend\n", "",
                  exhausted(3, "more than 1000000 units of work (--max-work)"), 5},
        // Each pass parses an empty string, but with 3000 patterns and placeholders.
        LimitCase{"every piece of a parsing template counts against the work limit",
                  "--max-work 1000000 --max-clauses 2000",
                  "do forever\n  parse value '' with" + repeated(" . 1", 1500) + "\nend\n", "",
                  exhausted(2, "more than 1000000 units of work (--max-work)"), 5},
        LimitCase{"RESULT and SIGL are variables like any other", "--max-variables 1",
                  "call f\nsay result\nexit\nf: return 'v'\n", "",
                  exhausted(1, "more than 1 variables (--max-variables)"), 5},
        // Thirty thousand names exposed by each level of a recursion: entries of their own.
        LimitCase{"the names a procedure exposes are held against the variable bytes",
                  "--max-variable-bytes 10000000",
                  "list = ''\ndo i = 1 to 30000; list = list 'V'i; end\ncall f\n"
                  "f: procedure expose (list)\n  call f\n",
                  "", exhausted(4, "over 10000000 bytes held (--max-variable-bytes)"), 5},
        LimitCase{"a call's arguments count against the variable bytes",
                  "--max-variable-bytes 5000000",
                  megabyte + "say nosuch(s, s, s, s, s, s, s, s, s, s)\n", "",
                  exhausted(2, "over 5000000 bytes held (--max-variable-bytes)"), 5},
        // Without the count, a deep recursion with long arguments, or in a program of many
        // names, would take gigabytes within the stack's limit.
        LimitCase{"a routine's arguments are held against the variable bytes while it runs",
                  "--max-variable-bytes 20000000",
                  megabyte + "call f s\nf: procedure\n  call f arg(1)\n", "",
                  exhausted(4, "over 20000000 bytes held (--max-variable-bytes)"), 5},
        // The arguments are evaluated first, as section 7.5.2 orders it; a variable's value is
        // read where it is, which holds nothing.
        LimitCase{"a built-in's argument count is checked once its arguments are evaluated",
                  "--max-variable-bytes 3000000", megabyte + "say length(s, s, s, s)\n", "",
                  "Error 40 running \"prog.rexx\", line 2: Incorrect call to routine\n"
                  "Error 40.4: Too many arguments in invocation of LENGTH; maximum expected is 1\n",
                  40},
        LimitCase{"a package's SETs count against the variable limit", "--max-variables 3",
                  load_package1 + "call Test1Function1 'Test1Function1', 'b', 'c'\n",
                  "qalpik1 built STAMP\n"
                  "qalpik1(Test1Function1): Arg: 0 <Test1Function1>\n"
                  "qalpik1(Test1Function1): Arg: 1 <b>\n"
                  "qalpik1(Test1Function1): Arg: 2 <c>\n"
                  "qalpik1(Test1Function1): Error setting variable for Arg: 3 <c.3>\n"
                  "qalpik1(Test1Function1): Error setting stem index.\n",
                  "", 0},
        LimitCase{"a program longer than its limit", "--max-program-bytes 10",
                  "say 'hello, world'\n", "",
                  exhausted(0, "program text over 10 bytes (--max-program-bytes)"), 5},
        LimitCase{"a program as long as its limit", "--max-program-bytes 19",
                  "say 'hello, world'\n", "hello, world\n", "", 0},
        LimitCase{"a string literal longer than the string limit", "--max-string 5",
                  "say 'abcde'\nsay 'abcdef'\n", "",
                  "Error 30 running \"prog.rexx\", line 2: Name or string too long\n"
                  "Error 30.2: Literal string exceeds 5 characters\n",
                  30},
        LimitCase{"at the variable limit an existing variable is still assigned",
                  "--max-variables 1", "a = 1\na = 2\nsay a\n", "2\n", "", 0},
        LimitCase{"at the variable limit a new one is refused", "--max-variables 1",
                  "a = 1\nb = 2\n", "", exhausted(2, "more than 1 variables (--max-variables)"), 5},
        LimitCase{"a loop's control variable at the variable limit steps to its end",
                  "--max-variables 2", "a = 1\ndo i = 1 to 3; end\nsay i a\n", "4 1\n", "", 0},
        LimitCase{"200 levels of parentheses", "",
                  "say " + repeated("(", 200) + "7" + repeated(")", 200) + "\n", "7\n", "", 0},
        LimitCase{"201 levels of parentheses", "",
                  "say " + repeated("(", 201) + "7" + repeated(")", 201) + "\n", "", too_deep(1),
                  11},
        LimitCase{"200 nested DO groups", "",
                  repeated("do\n", 200) + "say 'in'\n" + repeated("end\n", 200), "in\n", "", 0},
        LimitCase{"201 nested DO groups", "",
                  repeated("do\n", 201) + "say 'in'\n" + repeated("end\n", 201), "", too_deep(201),
                  11},
        LimitCase{"1000 operators in one expression", "", "say 0" + repeated("+1", 1000) + "\n",
                  "1000\n", "", 0},
        LimitCase{"1001 operators in one expression", "", "say 0" + repeated("+1", 1001) + "\n", "",
                  too_deep(1), 11},
        LimitCase{"a long chain of prefix operators ends with the operator limit", "",
                  "say " + repeated("- ", 100000) + "1\n", "", too_deep(1), 11}),
    LabelName());

}  // namespace
}  // namespace qalpik_test
