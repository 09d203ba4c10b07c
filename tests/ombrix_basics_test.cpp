// The basic constructs of REXX as ombrix runs them: for each a small program and its output, and
// for each error its message and exit code.
#include <gtest/gtest.h>

#include "support/rexx_cases.hpp"

namespace qalpik_test {
namespace {

using qalpik_test::PrintTo;

const std::string load_package1 =
    "call RxFuncAdd 'Test1LoadFuncs', 'qalpik1', 'Test1LoadFuncs'\n"
    "call Test1LoadFuncs\n";

// A row holds a label, the program, its exact output and, in one row, the argument: 'one ' two
// arrives as a single string with two blanks, one from inside the quotes and one between the
// words. Several rows pin edge values. In "do i = 1 to 5; i = i + 1" the body turns 1, 3 and 5
// into 2, 4 and 6, and the next value, 7, ends the loop. -7//2 is -1 and -7%2 is -3, so division
// truncates toward zero. Adding 'f' after 'F' answers 10, because registered names ignore case.
INSTANTIATE_TEST_SUITE_P(
    Basics, Construct,
    ::testing::Values(
        ProgramCase{"nested comments", "/* a /* nested */ still a comment\n */ say 'x' /* end */\n",
                    "x\n"},
        ProgramCase{"say with and without an expression", "say\nsay 'a';say 'b'", "\na\nb\n"},
        ProgramCase{"strings with doubled quotes, hex and binary strings",
                    "say 'it''s' \"a \"\"b\"\"\" '41 4243'x '0100 0001'b || '31'X\n",
                    "it's a \"b\" ABC A1\n"},
        ProgramCase{"constant symbols are their own upper-cased text", "say 12 007 1e3 .5 1E+2\n",
                    "12 007 1E3 .5 1E+2\n"},
        ProgramCase{"uninitialised symbols are their names in upper case",
                    "say hello Hello.World x.1 stem.\n", "HELLO HELLO.WORLD X.1 STEM.\n"},
        ProgramCase{"compound symbols substitute their tails",
                    "i = 2; j = 'K'; a.i.j = 'v'; k = 'none'\nsay a.2.K a.i.j a.i.k a.j.i\n",
                    "A.2.none v A.2.none A.K.2\n"},
        ProgramCase{"assigning a stem gives every compound its value",
                    "s.3 = 3; s. = 0; s.1 = 1\nsay s.1 s.2 s.3 s.x\n", "1 0 0 0\n"},
        ProgramCase{"assignment of nothing is the empty string", "x =\nsay '(' || x || ')'\n",
                    "()\n"},
        ProgramCase{"concatenation by abuttal, blank and ||",
                    "a = 'x'\nsay a'y' a 'y' a||'y' (a)(a) a   'z'\n", "xy x y xy xx x z\n"},
        ProgramCase{"arithmetic on whole numbers",
                    "say 1+2*3 (1+2)*3 7/2 7%2 7//2 (-7//2) (-7%2) 10/4 1/3 2/3 ' 5 '+1\n"
                    "say (-3+5) (- -2) (+'007') 999999999+0 100000000/7 6/3\n",
                    "7 9 3.5 3 1 -1 -3 2.5 0.333333333 0.666666667 6\n"
                    "2 2 7 999999999 14285714.3 2\n"},
        ProgramCase{
            "comparisons: numeric when both are numbers, else padded strings",
            "say (1 = '1.0') ('1' == '1.0') ('a' = ' a ') ('a' == ' a') (2 < 10)\n"
            "say ('abc' < 'abd') (3 >= 3) (1 \\= 2) ('x' \\== 'x') ('b' > 'abc')\n"
            "say (10 <= 9) ('1e1' = 10) (0.5 = .50)\n"
            "say (' +1' = '1') ('-.5' = '-0.5 ') ('E1' = ' E1') ('e1' < '1e1') ('-' = ' -')\n",
            "1 0 1 0 1\n1 1 1 0 1\n0 1 1\n1 1 1 0 1\n"},
        ProgramCase{"logical operators",
                    "say (1 & 0) (1 | 0) (\\0) (\\1 | 1) (1 & 1) (1 && 0) (1 && 1) (0 && 0)\n",
                    "0 1 1 1 1 1 0 0\n"},
        // Strict comparisons neither strip blanks nor compare numbers: ' 1' is less than '1'.
        ProgramCase{"strict comparisons and the other spellings of not-equal and not-less",
                    "say ('ab' >> 'a') ('a ' >> 'a') ('10' << '9') (' 1' <<= '1') ('b' >>= 'b')\n"
                    "say ('a' <> 'b') (2 >< 2) (1 \\> 2) (2 \\< 1) ('b' \\>> 'a') ('a' \\<< 'b')\n",
                    "1 1 1 1 1\n1 0 1 1 0 0\n"},
        ProgramCase{"controlled loops",
                    "do i = 1 to 10 by 3; say i; end; say 'after' i\n"
                    "do i = 3 to 1 by -1\n  say i\nend i\n"
                    "do i = 1 to 0; say 'never'; end; say i\n"
                    "do i = 1 to 5; i = i + 1; say i; end\n",
                    "1\n4\n7\n10\nafter 13\n3\n2\n1\n1\n2\n4\n6\n"},
        ProgramCase{"repeat counts and plain groups",
                    "do 3; say 'r'; end\ndo 0\n say 'never'\nend\ndo\n say 'once'\nend\n",
                    "r\nr\nr\nonce\n"},
        ProgramCase{"IF with THEN and ELSE across lines and semicolons",
                    "if 1 then say 'a'; else say 'b'\n"
                    "if 0\nthen say 'c'\nelse\n  say 'd'\n"
                    "if 1 then do\n  say 'e'\nend\nelse nop\n"
                    "if 0 then nop; else if 1 then say 'f'\n"
                    "if 1; then; say 'g'\n"
                    "if 1 then if 0 then say 'h'; else say 'i'\n",
                    "a\nd\ne\nf\ng\ni\n"},
        ProgramCase{"CALL sets RESULT, or drops it when the routine returns none",
                    "call length 'abcd'; say result\n"
                    "call RxFuncAdd 'NoValue', 'pool_probe', 'NoValue'\n"
                    "call NoValue; say result\n",
                    "4\nRESULT\n"},
        ProgramCase{"NOP, DROP of variables and of a stem",
                    "a = 1; nop; drop a; say a\ns.1 = 1; s.2 = 2; t = 3; drop s. t; say s.1 t\n",
                    "A\nS.1 T\n"},
        ProgramCase{"the program's argument", "say arg() '['arg(1)']' arg(1,'E') arg(2,'e')\n",
                    "1 [one  two] 1 0\n", "'one ' two"},
        ProgramCase{"no argument", "say arg() '['arg(1)']' arg(1, 'O')\n", "0 [] 1\n"},
        ProgramCase{"a comma ending a line continues the clause", "say 'a',\n  'b'\n", "a b\n"},
        ProgramCase{"LENGTH and C2X count and show every byte",
                    "x = 'a' || '00'x || 'b'\nsay length(x) c2x(x) length('')\n", "3 610062 0\n"},
        ProgramCase{"registration built-ins answer with the host's codes",
                    "say rxfuncadd('F', 'qalpik1', 'Test1Function1') rxfuncadd('f', 'm', 'e')\n"
                    "say rxfuncquery('F') rxfuncdrop('f') rxfuncdrop('F') rxfuncquery('F')\n"
                    "say rxfuncadd('', 'qalpik1', 'Test1Function1') rxfuncdrop('')\n",
                    "0 10\n0 0 30 1\n30 30\n"},
        ProgramCase{"functions get the invoked name in upper case and omitted arguments",
                    load_package1 +
                        "say test1function1('Test1Function1', , '')\n"
                        "say TEST1FUNCTION1.0 '['TEST1FUNCTION1.2']' '['Test1Function1.3']'\n",
                    "qalpik1 built STAMP\n"
                    "qalpik1(Test1Function1): Arg: 0 <Test1Function1>\n"
                    "qalpik1(Test1Function1): Arg: 1 <>\n"
                    "qalpik1(Test1Function1): Arg: 2 <>\n"
                    "0\n3 [] []\n"},
        ProgramCase{"external calls in an external call's arguments leave it its own",
                    load_package1 +
                        "say test1function1('Test1Function1', test1function2('Test1Function2',"
                        " 'x'), , 'y' || test1function2('Test1Function2'))\n"
                        "say TEST1FUNCTION1.0 TEST1FUNCTION1.2 TEST1FUNCTION1.4 TEST1FUNCTION2.0\n",
                    "qalpik1 built STAMP\n"
                    "qalpik1(Test1Function2): Arg: 0 <Test1Function2>\n"
                    "qalpik1(Test1Function2): Arg: 1 <x>\n"
                    "qalpik1(Test1Function2): Arg: 0 <Test1Function2>\n"
                    "qalpik1(Test1Function1): Arg: 0 <Test1Function1>\n"
                    "qalpik1(Test1Function1): Arg: 1 <0>\n"
                    "qalpik1(Test1Function1): Arg: 2 <>\n"
                    "qalpik1(Test1Function1): Arg: 3 <y0>\n"
                    "0\n4 0 y0 1\n"},
        ProgramCase{"a quoted function name is passed as written",
                    load_package1 + "call 'Test1Function2' 'Test1Function2'; say result\n",
                    "qalpik1 built STAMP\n"
                    "qalpik1(Test1Function2): Arg: 0 <Test1Function2>\n0\n"},
        ProgramCase{"EXIT ends the program", "say 'a'\nexit\nsay 'b'\n", "a\n"},
        ProgramCase{"arithmetic on decimals and results that need exponential notation",
                    "say 1.5 + 1 999999999 + 1 2 ** 3 2 ** -1 1.20 * 3 7 % 2.5 -'1.50'\n",
                    "2.5 1.00000000E+9 8 0.5 3.60 0.50\n"},
        // At nine digits 1.00000000E+9 + 1 is itself, and no more than 999999999: the
        // difference is rounded from the larger operand's first digit.
        ProgramCase{"a controlled loop past nine digits and over decimals",
                    "do i = 999999998 to 999999999 for 4; say i; end; say i\n"
                    "do x = 0.5 to 2 by 0.5; say x; end\n",
                    "999999998\n999999999\n1.00000000E+9\n1.00000000E+9\n1.00000000E+9\n0.5\n1.0\n"
                    "1.5\n2.0\n"},
        ProgramCase{"SYMBOL tells variables, literals and bad symbols apart, after substitution",
                    "a = 1; s.3 = 'x'; i = 3\n"
                    "say symbol('a') symbol('B') symbol('s.i') symbol('s.4') symbol('s.')"
                    " symbol('1a') symbol('a b') symbol('')\n"
                    "drop a; say symbol('a')\n",
                    "VAR LIT VAR LIT LIT LIT BAD BAD\nLIT\n"},
        ProgramCase{"string and numeric built-ins",
                    "say substr('abcdef', 2, 3) words('now is the time') d2x(255) x2d('FF'),\n"
                    "  max(1, 7, 3) copies('ab', 3) translate('abc') datatype('12', 'W')\n",
                    "bcd 4 FF 255 7 ababab ABC 1\n"},
        ProgramCase{"a compound dropped after its stem was assigned is uninitialised",
                    "s. = 0; s.2 = 2; drop s.1 s.2; say s.1 s.2 s.3\ns.1 = 'one'; say s.1\n"
                    "s. = 'new'; say s.1 s.2\n",
                    "S.1 S.2 0\none\nnew new\n"},
        ProgramCase{"a compound whose tail is empty is a variable of its own, not the stem",
                    "i = ''; s.i = 5; say s.7 s. s.i\nt. = 'stem'; t.i = 'tail'; say t. t.i t.x\n",
                    "S.7 S. 5\nstem tail stem\n"},
        ProgramCase{"trailing omitted arguments are not passed",
                    load_package1 + "say length('abc',) Test1Function1(,)\n"
                                    "call Test1Function2 'Test1Function2', ;\n"
                                    "say test1function1.0 test1function2.0\n",
                    "qalpik1 built STAMP\n"
                    "qalpik1(static): *** No parameters passed ***\n"
                    "qalpik1(global): *** No parameters passed ***\n"
                    "3 0\n"
                    "qalpik1(Test1Function2): Arg: 0 <Test1Function2>\n"
                    "0 1\n"},
        ProgramCase{"TO and BY are evaluated in the order written",
                    load_package1 + "do i = 1 by Test1Function1('Test1Function1') + 2,\n"
                                    "  to Test1Function2('Test1Function2') + 4; say i; end\n"
                                    "do i = 1 to Test1Function2('Test1Function2') + 2,\n"
                                    "  by Test1Function1('Test1Function1') + 2; say i; end\n",
                    "qalpik1 built STAMP\n"
                    "qalpik1(Test1Function1): Arg: 0 <Test1Function1>\n"
                    "qalpik1(Test1Function2): Arg: 0 <Test1Function2>\n"
                    "1\n3\n"
                    "qalpik1(Test1Function2): Arg: 0 <Test1Function2>\n"
                    "qalpik1(Test1Function1): Arg: 0 <Test1Function1>\n"
                    "1\n"}),
    LabelName());

INSTANTIATE_TEST_SUITE_P(
    Basics, ErrorReport,
    ::testing::Values(
        ErrorCase{"routine not found", "say 'before'\nsay nosuch(1)\n",
                  error("43.1", 2, "Routine not found", "Could not find routine \"NOSUCH\""), 43,
                  "before\n"},
        ErrorCase{
            "a routine that reports an incorrect call",
            "call RxFuncAdd 'Failing', 'pool_probe', 'Failing'\ncall failing 1\n",
            error("40.1", 2, "Incorrect call to routine", "External routine \"FAILING\" failed"),
            40},
        ErrorCase{"too few arguments to a built-in", "say length()\n",
                  error("40.3", 1, "Incorrect call to routine",
                        "Not enough arguments in invocation of LENGTH; minimum expected is 1"),
                  40},
        ErrorCase{"too many arguments to a built-in", "say c2x('a', 'b')\n",
                  error("40.4", 1, "Incorrect call to routine",
                        "Too many arguments in invocation of C2X; maximum expected is 1"),
                  40},
        ErrorCase{"omitted required argument", "say rxfuncadd('a', , 'c')\n",
                  error("40.5", 1, "Incorrect call to routine",
                        "Missing argument in invocation of RXFUNCADD; argument 2 is required"),
                  40},
        ErrorCase{"function without a value in an expression",
                  "call RxFuncAdd 'NoValue', 'pool_probe', 'NoValue'\nsay 'x' novalue()\n",
                  error("44.1", 2, "Function did not return data",
                        "No data returned from function \"NOVALUE\""),
                  44},
        ErrorCase{"incomplete expression", "say 1 +\n",
                  error("35.1", 1, "Invalid expression",
                        "Invalid expression detected at \"end-of-line\""),
                  35},
        ErrorCase{"operator where a term must be", "say 1 + * 2\n",
                  error("35.1", 1, "Invalid expression", "Invalid expression detected at \"*\""),
                  35},
        ErrorCase{"unmatched parenthesis", "say (1 + 2\n",
                  error("36", 1, "Unmatched \"(\" in expression"), 36},
        ErrorCase{"unexpected parenthesis", "say 1)\n",
                  error("37.2", 1, "Unexpected \",\" or \")\"", "Unmatched \")\" in expression"),
                  37},
        ErrorCase{"non-numeric operand", "x = 'a'\nsay x + 1\n",
                  error("41.1", 2, "Bad arithmetic conversion",
                        "Non-numeric value (\"a\") to left of arithmetic operation \"+\""),
                  41},
        ErrorCase{"non-numeric prefix operand", "say -'b'\n",
                  error("41.3", 1, "Bad arithmetic conversion",
                        "Non-numeric value (\"b\") used with prefix operator \"-\""),
                  41},
        ErrorCase{"division by zero", "say 1/0\n",
                  error("42.3", 1, "Arithmetic overflow/underflow",
                        "Arithmetic overflow; divisor must not be zero"),
                  42},
        ErrorCase{"unmatched quote", "say 'abc\n",
                  error("6.2", 1, "Unmatched \"/*\" or quote", "Unmatched single quote (')"), 6},
        ErrorCase{"unmatched double quote", "say \"abc\n",
                  error("6.3", 1, "Unmatched \"/*\" or quote", "Unmatched double quote (\")"), 6},
        ErrorCase{
            "unmatched comment", "say 1\n/* open\n\n",
            error("6.1", 2, "Unmatched \"/*\" or quote", "Unmatched comment delimiter (\"/*\")"),
            6},
        ErrorCase{"invalid character", "say a # b\n",
                  error("13.1", 1, "Invalid character in program",
                        "Invalid character in program \"#\" ('23'X)"),
                  13},
        ErrorCase{"invalid hexadecimal string", "say 'xyz'x\n",
                  error("15.3", 1, "Invalid hexadecimal or binary string",
                        "Only 0-9, a-f, A-F, and blank are valid in a hexadecimal string; found "
                        "\"x\""),
                  15},
        ErrorCase{"a misplaced blank in a hexadecimal string", "say '1 2'x\n",
                  error("15.1", 1, "Invalid hexadecimal or binary string",
                        "Invalid location of blank in position 2 in hexadecimal string"),
                  15},
        ErrorCase{"an invalid binary digit", "say '012'b\n",
                  error("15.4", 1, "Invalid hexadecimal or binary string",
                        "Only 0, 1, and blank are valid in a binary string; found \"2\""),
                  15},
        ErrorCase{"a misplaced blank in a binary string", "say '0 1'b\n",
                  error("15.2", 1, "Invalid hexadecimal or binary string",
                        "Invalid location of blank in position 2 in binary string"),
                  15},
        ErrorCase{
            "DO without END", "do i = 1 to 2\n  say i\n",
            error("14.1", 1, "Incomplete DO/SELECT/IF", "DO instruction requires a matching END"),
            14},
        ErrorCase{"SELECT without END", "select\nwhen 1 then nop\n",
                  error("14.2", 1, "Incomplete DO/SELECT/IF",
                        "SELECT instruction requires a matching END"),
                  14},
        ErrorCase{
            "THEN at the end of the program", "if 1 then\n",
            error("14.3", 1, "Incomplete DO/SELECT/IF", "THEN requires a following instruction"),
            14},
        ErrorCase{
            "ELSE at the end of the program", "if 1 then nop\nelse\n",
            error("14.4", 2, "Incomplete DO/SELECT/IF", "ELSE requires a following instruction"),
            14},
        ErrorCase{"END without DO", "say 1\nend\n",
                  error("10.1", 2, "Unexpected or unmatched END",
                        "END has no corresponding DO or SELECT"),
                  10},
        ErrorCase{"END naming another variable", "do i = 1 to 2\nend j\n",
                  error("10.2", 2, "Unexpected or unmatched END",
                        "END corresponding to DO on line 1 must have a symbol following that "
                        "matches the control variable (or no symbol); found \"j\""),
                  10},
        ErrorCase{"END naming a variable of a loop that has none", "do 2\nend j\n",
                  error("10.3", 2, "Unexpected or unmatched END",
                        "END corresponding to DO on line 1 must not have a symbol following it "
                        "because there is no control variable; found \"j\""),
                  10},
        ErrorCase{"END of SELECT naming a variable", "select\nwhen 1 then nop\nend x\n",
                  error("10.4", 3, "Unexpected or unmatched END",
                        "END corresponding to SELECT on line 1 must not have a symbol following; "
                        "found \"x\""),
                  10},
        ErrorCase{
            "END right after THEN", "do\nif 1 then end\n",
            error("10.5", 2, "Unexpected or unmatched END", "END must not immediately follow THEN"),
            10},
        ErrorCase{
            "END right after ELSE", "do\nif 1 then nop; else end\n",
            error("10.6", 2, "Unexpected or unmatched END", "END must not immediately follow ELSE"),
            10},
        ErrorCase{"THEN without IF", "then say 1\n",
                  error("8.1", 1, "Unexpected THEN or ELSE",
                        "THEN has no corresponding IF or WHEN clause"),
                  8},
        ErrorCase{
            "ELSE without IF", "else say 1\n",
            error("8.2", 1, "Unexpected THEN or ELSE", "ELSE has no corresponding THEN clause"), 8},
        ErrorCase{
            "WHEN without SELECT", "when 1 then nop\n",
            error("9.1", 1, "Unexpected WHEN or OTHERWISE", "WHEN has no corresponding SELECT"), 9},
        ErrorCase{"OTHERWISE without SELECT", "otherwise nop\n",
                  error("9.2", 1, "Unexpected WHEN or OTHERWISE",
                        "OTHERWISE has no corresponding SELECT"),
                  9},
        ErrorCase{"IF without THEN", "if 1\nsay 'x'\n",
                  error("18.1", 2, "THEN expected",
                        "IF keyword on line 1 requires matching THEN clause; found \"say\""),
                  18},
        // "1 say 'x'" is an expression, the concatenation of 1 and 'x'.
        ErrorCase{"WHEN without THEN", "select\nwhen 1 say 'x'\nend\n",
                  error("18.2", 3, "THEN expected",
                        "WHEN keyword on line 2 requires matching THEN clause; found \"end\""),
                  18},
        ErrorCase{"SELECT that starts with no WHEN", "select\nsay 1\nend\n",
                  error("7.1", 2, "WHEN or OTHERWISE expected",
                        "SELECT on line 1 requires WHEN; found \"say\""),
                  7},
        ErrorCase{"SELECT with something else after a WHEN",
                  "select\nwhen 1 then nop\nsay 1\nend\n",
                  error("7.2", 3, "WHEN or OTHERWISE expected",
                        "SELECT on line 1 requires WHEN, OTHERWISE, or END; found \"say\""),
                  7},
        ErrorCase{"every WHEN false and no OTHERWISE",
                  "select\nwhen 0 then nop\nwhen 1 = 2 then nop\nend\n",
                  error("7.3", 3, "WHEN or OTHERWISE expected",
                        "All WHEN expressions of SELECT on line 1 are false; OTHERWISE expected"),
                  7},
        ErrorCase{"IF condition that is not 0 or 1", "if 2 then nop\n",
                  error("34.1", 1, "Logical value not \"0\" or \"1\"",
                        "Value of expression following IF keyword must be exactly \"0\" or "
                        "\"1\"; found \"2\""),
                  34},
        ErrorCase{"repeat count that is no whole number", "do 'x'; end\n",
                  error("26.2", 1, "Invalid whole number",
                        "Value of repetition count expression in DO instruction must be zero or a "
                        "positive whole number; found \"x\""),
                  26},
        ErrorCase{"data after NOP", "nop 1\n",
                  error("21.1", 1, "Invalid data on end of clause",
                        "The clause ended at an unexpected token; found \"1\""),
                  21},
        ErrorCase{"assignment to a number", "1 = 2\n",
                  error("31.1", 1, "Name starts with number or \".\"",
                        "A value cannot be assigned to a number; found \"1\""),
                  31},
        ErrorCase{"assignment to a constant symbol that starts with a digit", "3x = 2\n",
                  error("31.2", 1, "Name starts with number or \".\"",
                        "Variable symbol must not start with a number; found \"3x\""),
                  31},
        ErrorCase{"a symbol longer than 250 characters", std::string(251, 'a') + " = 1\n",
                  error("30.1", 1, "Name or string too long", "Name exceeds 250 characters"), 30},
        // END is the clause that passes the limit: DO and END take turns.
        ErrorCase{"a loop that never ends is stopped", "do i = 1 by 0\nend\n",
                  error("5.1", 2, "System resources exhausted",
                        "System resources exhausted: more than 1000 clauses (--max-clauses)"),
                  5},
        ErrorCase{"parentheses nested too deep",
                  "say " + std::string(300, '(') + "1" + std::string(300, ')') + "\n",
                  error("11", 1, "Control stack full"), 11},
        ErrorCase{
            "an expression too long to evaluate safely",
            "say 1" +
                [] {
                  // A loop cannot stand inside an initialiser, so a lambda called on the spot
                  // builds the text. It returns a std::string, which also lets the literals on
                  // both sides be joined with +.
                  std::string terms;
                  for (int i = 0; i < 1500; ++i) terms += "+1";
                  return terms;
                }() +
                "\n",
            error("11", 1, "Control stack full"), 11},
        ErrorCase{
            "two minus signs, a line comment to some interpreters", "say 1\nsay --5\n",
            error("49.1", 2, "Interpretation Error",
                  "Interpretation Error: \"--\" has two meanings; write \"- -\" or \"/* */\""),
            49},
        ErrorCase{"a continuation comma on the last line", "say 'a',\n",
                  error("37.1", 1, "Unexpected \",\" or \")\"", "Unexpected \",\""), 37},
        ErrorCase{"a continuation comma at the very end", "say 'a',",
                  error("37.1", 1, "Unexpected \",\" or \")\"", "Unexpected \",\""), 37}),
    LabelName());

// Covers the command line itself, so no run needs a program: the empty list leaves the fresh
// directory without files. Requested text goes to standard output, while complaints about usage go
// to standard error with exit code 2.
TEST(OmbrixCommand, HelpVersionAndUsage) {
  const CommandRun help = run_in_fresh_directory(ombrix_command + " --help", {});
  // Only the first line is compared, so the list of options below it can grow without touching
  // this test. The whole output is printed if the check fails.
  EXPECT_TRUE(help.out.starts_with("Usage: ombrix [OPTION]... PROGRAM [ARGS]...\n")) << help.out;
  EXPECT_EQ(help.code, 0);
  const CommandRun version = run_in_fresh_directory(ombrix_command + " --version", {});
  // Compared as a whole, so nothing may follow the version line. QALPIK_VERSION is joined to its
  // neighbours by the compiler and therefore has to be defined as a string literal.
  EXPECT_EQ(version.out, "ombrix " QALPIK_VERSION "\n");
  // There is no prog.rexx in the directory. The option must be rejected before the program is
  // looked for, or the run would end with 3, the code for a program that cannot be read.
  const CommandRun unknown = run_in_fresh_directory(ombrix_command + " --frobnicate prog.rexx", {});
  EXPECT_EQ(unknown.code, 2);
  EXPECT_TRUE(unknown.err.starts_with("ombrix: unknown option --frobnicate\n")) << unknown.err;
  // Without a program the usage text appears again, but now as an error: on the error stream and
  // with code 2, where --help prints it to standard output and returns 0.
  const CommandRun no_program = run_in_fresh_directory(ombrix_command, {});
  EXPECT_EQ(no_program.code, 2);
  EXPECT_TRUE(no_program.err.starts_with("Usage: ombrix")) << no_program.err;
}

// A program that cannot be read is told apart from wrong usage: the command line is well formed,
// so the exit code is 3 and not 2. The report has the two-part form of a REXX error, a line with
// the main number and one with the sub-code.
TEST(OmbrixCommand, ProgramThatCannotBeRead) {
  // The name is relative and the directory is fresh, so the file is certain to be absent.
  const CommandRun run = run_in_fresh_directory(ombrix_command + " missing.rexx", {});
  EXPECT_EQ(run.code, 3);
  // The message repeats the name as it was typed, not an absolute path, which is why the text can
  // be compared exactly although the directory differs between runs. It names no line of the
  // program, since none was read.
  EXPECT_EQ(run.err,
            "Error 3 running \"missing.rexx\": Failure during initialization\n"
            "Error 3.1: Failure during initialization: program \"missing.rexx\" cannot be "
            "read\n");
}

// One setting under which the demo is run. Plain pointers are enough here because the rows hold
// string literals, which live as long as the program.
struct HostReading {
  // LabelName() is given to the suite as its name generator, and GoogleTest demands unique names
  // within a suite, so two rows should not share a label.
  const char *label;
  // Placed between single quotes in a shell command, so the value must not contain a single quote
  // itself. The empty string still sets the variable, to nothing, and selects the default
  // readings.
  const char *variants;  // OMBRIX_VARIANTS
};

// Adds nothing to the base class but the parameter type. The runs share no state: each gets its
// own directory and its own process.
class Demo : public ::testing::TestWithParam<HostReading> {};

// The demo, run as README's first command runs it: ombrix finds the packages beside itself.
// Its transcript is the same whichever reading a sound host takes.
TEST_P(Demo, TranscriptMatchesTheGoldenOne) {
  // env -u removes an OMBRIX_PATH inherited from the caller, so a package directory set up on the
  // developer's machine cannot stand in for the one beside ombrix. The demo is named by its place
  // in the source tree because the command runs in a fresh directory, and the single quotes keep a
  // source path with blanks in one piece.
  const CommandRun run = run_in_fresh_directory(
      "env -u OMBRIX_PATH OMBRIX_VARIANTS='" + std::string(GetParam().variants) + "' " +
          ombrix_command + " '" QALPIK_SOURCE_DIR "/examples/demo.rexx'",
      {});
  // Checked first so that a failing run shows its error message ahead of the long transcript
  // difference. The checks do not stop the test, so the exit code and the transcript are reported
  // as well.
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.code, 0);
  // Build stamps change from one build to the next, so they are masked in the output before it is
  // compared, and the golden file has to contain the masked form. It is read from the source tree,
  // so an edit to it counts at the next run without a rebuild. A deliberate change to the demo's
  // output needs the same change there.
  EXPECT_EQ(masked_build_stamps(run.out),
            file_text(QALPIK_SOURCE_DIR "/tests/golden/demo.transcript"));
}

// The first row uses the defaults and each later row changes exactly one reading, so if a single
// row fails, its label tells which reading alters the demo's output. All rows are held against the
// same golden file; a demo that came to depend on a reading would fail here.
INSTANTIATE_TEST_SUITE_P(EveryHostReading, Demo,
                         ::testing::Values(HostReading{"the default readings", ""},
                                           HostReading{"a SET without a value left unset",
                                                       "null-value=unset"},
                                           HostReading{"missing routines refused at registration",
                                                       "missing-routine=at-registration"}),
                         LabelName());

// Where sound hosts differ, ombrix takes either reading when asked.
struct VariantCase {
  // Must differ from the other labels of the suite, because the test names are generated through
  // LabelName().
  const char *label;
  // The value for OMBRIX_VARIANTS, written as name=value; empty asks for the defaults. It too is
  // put between single quotes for the shell.
  std::string variants;
  // The text is stored as prog.rexx in the run's directory.
  std::string program;
  // The expected output, with build stamps masked. It is an owning string because some rows join
  // two pieces to make it; a plain pointer would be left pointing into a temporary that is gone
  // before the test runs.
  std::string out;
};

// Carries only the parameter. The rows that feed it are in the Readings suite below, next to the
// programs they share.
class HostVariant : public ::testing::TestWithParam<VariantCase> {};

// Writes the row's program to a file, runs it under the row's reading and compares everything the
// run leaves behind: output, error stream and exit code.
TEST_P(HostVariant, TakesTheReadingAsked) {
  // The assignment in front of the command holds for this one process only, so a reading cannot
  // leak into another row or test.
  const CommandRun run = run_in_fresh_directory(
      "OMBRIX_VARIANTS='" + GetParam().variants + "' " + ombrix_command + " prog.rexx",
      {{"prog.rexx", GetParam().program}});
  // The present rows register their routines one by one instead of calling the package's loading
  // routine, and expect no build line. The masking keeps the comparison stable for a row that does
  // load the package.
  EXPECT_EQ(masked_build_stamps(run.out), GetParam().out);
  // Both readings count as normal operation. Even where a registration is refused, the program
  // just receives a code such as 40 as the function's value, so the error stream stays empty and
  // the exit code stays 0.
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.code, 0);
}

const std::string omitted_second_argument =
    "call RxFuncAdd 'Test1Function1', 'qalpik1', 'Test1Function1'\n"
    "test1function1.2 = 'earlier'\n"
    "call Test1Function1 'Test1Function1', , 'c'\n"
    "say test1function1.0 '['test1function1.2']' test1function1.3\n";
// Registers a routine from a module that does not exist, one whose entry point does not exist and
// one that is complete, then asks whether the first two are known. The complete one is the
// control: it must answer 0 under both readings, which shows that the stricter one does not refuse
// everything. A query answers 0 for a registered name and 1 for an unknown one. The comma that
// ends the first line continues the clause, so all five answers come out on one line, and the
// queries rely on the registrations to their left having been evaluated first.
const std::string missing_routines =
    "say rxfuncadd('M', 'qalpik9', 'Test9Function1') rxfuncadd('E', 'qalpik1', 'Nothing'),\n"
    "  rxfuncadd('F', 'qalpik1', 'Test1Function1') rxfuncquery('M') rxfuncquery('E')\n";
// What the routine itself prints during the call, before the program's SAY. It is the same under
// both readings, as the omitted argument shows up as <> either way; the setting changes only what
// is stored in the variable afterwards. The rows therefore share this text and append their own
// last line.
const std::string trace_of_omitted_call =
    "qalpik1(Test1Function1): Arg: 0 <Test1Function1>\n"
    "qalpik1(Test1Function1): Arg: 1 <>\n"
    "qalpik1(Test1Function1): Arg: 2 <c>\n";

// Each of the two programs runs twice, once with the defaults and once with the setting that
// concerns it, so a pair differs only in the reading. For the missing routines the default gives 0
// 0 0 0 0: all are accepted and both queries find their name. Refusal at registration gives 40 50
// 0 1 1: 40 for the missing module, 50 for the missing entry point, 0 for the complete routine,
// and then two names that were not registered.
INSTANTIATE_TEST_SUITE_P(
    Readings, HostVariant,
    ::testing::Values(VariantCase{"a SET without a value stores the empty string by default", "",
                                  omitted_second_argument, trace_of_omitted_call + "3 [] c\n"},
                      VariantCase{"a SET without a value can leave the variable unset",
                                  "null-value=unset", omitted_second_argument,
                                  trace_of_omitted_call + "3 [TEST1FUNCTION1.2] c\n"},
                      VariantCase{"missing modules and entry points are registered by default", "",
                                  missing_routines, "0 0 0 0 0\n"},
                      VariantCase{"missing modules and entry points can be refused at registration",
                                  "missing-routine=at-registration", missing_routines,
                                  "40 50 0 1 1\n"}),
    LabelName());

// A plain TEST can use this name beside the parameterised tests because GoogleTest puts the
// instantiation's prefix before theirs, as in Readings/HostVariant, which makes them a separate
// suite.
TEST(HostVariant, AnUnknownReadingIsRefused) {
  // The program exists and would print if it were started, so the failure can come only from the
  // setting and not from a missing file. The value has no blanks and needs no quotes in the shell.
  const CommandRun run =
      run_in_fresh_directory("OMBRIX_VARIANTS=null-value=maybe " + ombrix_command + " prog.rexx",
                             {{"prog.rexx", "say 'never'\n"}});
  // Empty output shows that the setting is checked before the first clause runs; a program is not
  // started under a reading that ombrix does not know.
  EXPECT_EQ(run.out, "");
  // The message quotes the whole name=value pair and lists what is accepted, including empty and
  // at-call, the names of the defaults that the rows above get by leaving the variable empty. A
  // new variant or value that is added to this list has to be added here too.
  EXPECT_EQ(run.err,
            "ombrix: OMBRIX_VARIANTS: unknown variant \"null-value=maybe\"; known are "
            "null-value=empty|unset and missing-routine=at-call|at-registration\n");
  // The same code as for an unknown option: a wrong setting counts as wrong usage, distinct from 3
  // for a program that cannot be read.
  EXPECT_EQ(run.code, 2);
}

}  // namespace
}  // namespace qalpik_test
