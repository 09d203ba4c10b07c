// Where an interpreter written from memory of the book goes wrong and the standard's own
// definitions decide: PARSE's positions after a pattern, arithmetic by its ArithOp rules,
// operators spelt with blanks, the order of a built-in's checks. Each output is the one
// the standard's pseudo-code gives.
#include <gtest/gtest.h>

#include <string>

#include "support/rexx_cases.hpp"

namespace qalpik_test {
namespace {

using qalpik_test::PrintTo;

INSTANTIATE_TEST_SUITE_P(
    RelativePositions, Construct,
    ::testing::Values(
        // A relative position counts from where the pattern matched, not from its end.
        ProgramCase{"after a string pattern, from the start of the match",
                    "s = 'abcdefghij'\n"
                    "parse var s 'e' t1 +2 t2\n"
                    "say t1 '/' t2\n"
                    "parse var s 'cd' x +1 y\n"
                    "say x '/' y\n"
                    "parse var s a 'f' b +1 c\n"
                    "say a '/' b '/' c\n",
                    "ef / ghij\nc / defghij\nabcde / f / ghij\n"},
        ProgramCase{"the classic example spells REXX",
                    "parse value 'REstructured eXtended eXecutor' with v1 3 junk 'X' v2 +1 junk "
                    "'X' v3 +1 junk\n"
                    "say v1 || v2 || v3\n",
                    "REXX\n"},
        ProgramCase{"after a pattern in a variable, the same",
                    "s = 'abcdefghij'; p = 'e'\n"
                    "parse var s (p) t1 +2 t2\n"
                    "say t1 '/' t2\n",
                    "ef / ghij\n"},
        // A negative position before the match's start takes the rest of the data.
        ProgramCase{"a position backwards from the match",
                    "parse value 'abcdefghij' with 'f' -2 x +3 y\n"
                    "say x '/' y\n",
                    "def / ghij\n"}),
    LabelName());

INSTANTIATE_TEST_SUITE_P(
    Arithmetic, Construct,
    ::testing::Values(
        ProgramCase{"a guard digit, and sums rounded from the operands' first digit",
                    "say 1e9 - 2\n"
                    "say 1000000000 - 999999999\n"
                    "say 100000000.5 - 0.5\n"
                    "say 1.000000005 * 3\n",
                    "1.00000000E+9\n0\n100000000\n3.00000002\n"},
        ProgramCase{"% and // exact wherever the integer division is",
                    "say 1000000005 % 5\n"
                    "say 1000000005 // 10\n"
                    "say 999999999.9 // 1\n"
                    "say (-7 // 2) (-7 % 2) (7.5 // -2)\n",
                    "200000001\n5\n0.9\n-1 -3 1.5\n"},
        ProgramCase{"/ and ** lose their insignificant trailing zeros",
                    "say 2.0**2 1.10**2 10.0**3 1/4 6/2.0 2**-2\n", "4 1.21 1000 0.25 3 0.25\n"},
        ProgramCase{"exponential notation only past five zeros after the point",
                    "say 1e-7 + 0 0.000001 + 0 1e-6 * 1\n", "1E-7 0.000001 0.000001\n"},
        ProgramCase{"a loop's start value is such a result too",
                    "do j = 1e9 - 2 for 1\n"
                    "  say j\n"
                    "end\n",
                    "1.00000000E+9\n"},
        ProgramCase{"more digits on request, and the integer path agrees",
                    "numeric digits 20\n"
                    "say 2**64 12345678901234567890 + 1 99999999999999999999 + 1\n",
                    "18446744073709551616 12345678901234567891 1.0000000000000000000E+20\n"}),
    LabelName());

INSTANTIATE_TEST_SUITE_P(
    Lexical, Construct,
    ::testing::Values(
        // Blanks may stand between the characters of an operator.
        ProgramCase{"operators with blanks inside",
                    "say 'a' | | 'b'\n"
                    "say (1 > = 1) (2 < > 2) (3 \\ = 3) (1 > > = 2)\n"
                    "say 6 / / 4\n",
                    "ab\n1 0 0 0\n2\n"},
        ProgramCase{"a number is a constant symbol",
                    "say symbol('1e+3') symbol('1E3') symbol('.5') symbol('x') symbol('+1')\n",
                    "LIT LIT LIT LIT BAD\n"}),
    LabelName());

INSTANTIATE_TEST_SUITE_P(
    BuiltinOrder, Construct,
    ::testing::Values(
        // The arguments are evaluated, left to right, before the count is checked.
        ProgramCase{"arguments evaluated before their count is checked",
                    "signal on syntax\n"
                    "say length(note(1), note(2))\n"
                    "exit\n"
                    "note: say 'evaluated' arg(1); return arg(1)\n"
                    "syntax: say rc\n",
                    "evaluated 1\nevaluated 2\n40\n"},
        ProgramCase{"TRANSLATE with a pad and no tables pads nothing and upper-cases",
                    "say translate('abc', , , '*') translate('abc', 'x', , '*')\n", "ABC ***\n"}),
    LabelName());

// With a larger string limit, the built-ins take it too.
TEST(StringLimit, ReachesTheBuiltins) {
  const CommandRun run = run_ombrix(
      "y = copies('ab', 15000000)\n"
      "say length(copies(y, 1)) length(y || 'c') length(substr(y, 2))\n",
      "", "--max-string 100000000");
  EXPECT_EQ(run.out, "30000000 30000001 29999999\n");
  EXPECT_EQ(run.err, "");
  const CommandRun small =
      run_ombrix("y = copies('ab', 600)\nsay length(copies(y, 1))\n", "", "--max-string 1000");
  EXPECT_EQ(message_lines(small.err),
            error("5.1", 1, "System resources exhausted",
                  "System resources exhausted: a string over 1000 characters (--max-string)"));
  EXPECT_EQ(small.code, 5);
}

}  // namespace
}  // namespace qalpik_test
