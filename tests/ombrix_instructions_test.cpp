// The instructions of the language beyond the basics: SIGNAL and the
// conditions, labels in groups, INTERPRET, NUMERIC, TRACE, the external data queue, PARSE's
// other sources, ADDRESS and commands, DROP and EXPOSE of lists and compounds, HALT. Each
// program's output is what section 8 of the standard makes of it.
#include <gtest/gtest.h>

#include "support/rexx_cases.hpp"

namespace qalpik_test {
namespace {

using qalpik_test::PrintTo;

// SIGNAL abandons the loops and groups it leaves but not the call it is made in, so g's RETURN
// still answers f(), and 'from g' reaches the SAY. In the loop row i stays 3 after the jump, since
// nothing steps it again, and the second loop starts from its own 1. The VALUE row jumps
// backwards: 'second' is said, WHERE becomes 'FIRST', the jump says 'first', and control then
// falls through the next label to say 'second' once more. By then WHERE is no longer 'SECOND', so
// the IF fails and the program ends; without that assignment it would never stop.
INSTANTIATE_TEST_SUITE_P(
    Signal, Construct,
    ::testing::Values(
        ProgramCase{"SIGNAL goes on at the label and sets SIGL",
                    "say 'a'\nsignal next\nsay 'skipped'\nnext: say 'b' sigl\n", "a\nb 2\n"},
        ProgramCase{"SIGNAL out of a loop ends it, and the loop runs anew after",
                    "do i = 1 to 5\n"
                    "  if i = 3 then signal done\n"
                    "  say i\n"
                    "end\n"
                    "done: say 'left at' i\n"
                    "do i = 1 to 2; say 'again' i; end\n",
                    "1\n2\nleft at 3\nagain 1\nagain 2\n"},
        ProgramCase{"SIGNAL out of SELECT and IF ends them",
                    "select\n  when 1 then do\n    if 1 then signal out\n  end\n"
                    "  otherwise nop\nend\nout: say 'out'\n",
                    "out\n"},
        ProgramCase{"SIGNAL VALUE, and a parenthesis implying VALUE, name the label",
                    "where = 'SECOND'\nsignal value where\nfirst: say 'first'\n"
                    "second: say 'second'\nif where = 'SECOND' then do; where = 'FIRST'; "
                    "signal (where); end\n",
                    "second\nfirst\nsecond\n"},
        ProgramCase{"a label inside a group is passed over as the program runs",
                    "do i = 1 to 2\n  inside: say i\nend\nif 1 then do\n  also: say 'x'\nend\n",
                    "1\n2\nx\n"},
        ProgramCase{"SIGNAL in a routine goes on in the routine, at a label of the program",
                    "say f()\nexit\nf: signal g\ng: return 'from g'\n", "from g\n"}),
    LabelName());

INSTANTIATE_TEST_SUITE_P(
    Conditions, Construct,
    ::testing::Values(
        ProgramCase{"SIGNAL ON SYNTAX traps an error: RC, SIGL, .MN and CONDITION",
                    "signal on syntax\n"
                    "say 'start'\n"
                    "x = 1 + 'a'\n"
                    "say 'never'\n"
                    "exit\n"
                    "syntax:\n"
                    "say rc sigl condition('C') condition('I') condition('S')\n"
                    "say condition('D')\n"
                    "say errortext(rc)\n"
                    "say .mn\n",
                    "start\n41 3 SYNTAX SIGNAL OFF\n"
                    "Non-numeric value (\"a\") to right of arithmetic operation \"+\"\n"
                    "Bad arithmetic conversion\n41.2\n"},
        ProgramCase{"SIGNAL ON SYNTAX NAME traps a package's failure and a missing routine",
                    "call RxFuncAdd 'Failing', 'pool_probe', 'Failing'\n"
                    "signal on syntax name bad\n"
                    "x = Failing()\n"
                    "exit\n"
                    "bad:\n"
                    "say rc condition('D')\n"
                    "signal on syntax name missing\n"
                    "call NoSuchRoutine 1\n"
                    "exit\n"
                    "missing: say rc condition('D')\n",
                    "40 External routine \"FAILING\" failed\n"
                    "43 Could not find routine \"NOSUCHROUTINE\"\n"},
        ProgramCase{"a SYNTAX trap catches a built-in's argument error",
                    "signal on syntax\nsay substr('abc', 0)\nexit\n"
                    "syntax: say rc condition('D')\n",
                    "40 SUBSTR argument 2 must be positive; found \"0\"\n"},
        ProgramCase{"an error in a routine is trapped in the routine, which inherited the trap",
                    "signal on syntax\ncall sub\nsay 'back'\nexit\n"
                    "sub: x = 1 / 0\nsay 'no'\n"
                    "syntax: say 'trapped at' sigl rc; return\n",
                    "trapped at 5 42\nback\n"},
        // A routine starts with its caller's traps and environment; what it changes of them
        // is its own.
        ProgramCase{"a routine's trap and ADDRESS changes stay its own",
                    "address ALPHA\nsignal on novalue name outer\ncall inner\n"
                    "say 'back in' address()\nsay undefined_name_here\nexit\n"
                    "inner: say 'inner sees' address()\naddress BETA\nsignal off novalue\n"
                    "say 'inner' v address()\nreturn\n"
                    "outer: say 'outer trapped' condition('D')\n",
                    "inner sees ALPHA\ninner V BETA\nback in ALPHA\n"
                    "outer trapped UNDEFINED_NAME_HERE\n"},
        ProgramCase{"NOVALUE for a simple variable and a compound, with its derived name",
                    "signal on novalue\nx = 1\nsay x\nsay y\nexit\n"
                    "novalue: say 'novalue' condition('D') sigl\n"
                    "signal on novalue name again\ni = 3\nsay a.i\nexit\n"
                    "again: say condition('D')\n",
                    "1\nnovalue Y 4\nA.3\n"},
        ProgramCase{"LOSTDIGITS names the operand as written",
                    "signal on lostdigits\nnumeric digits 5\nx = 1234567 + 1\nexit\n"
                    "lostdigits: say condition('C') condition('D')\n",
                    "LOSTDIGITS 1234567\n"},
        ProgramCase{"CALL ON ERROR: a command's RC, the handler at the clause's end",
                    "call on error\n'exit 3'\nsay 'after' rc\nexit\n"
                    "error: say 'error' rc condition('C') condition('I') condition('D'); return\n",
                    "error 3 ERROR CALL exit 3\nafter 3\n"},
        ProgramCase{"CALL ON FAILURE: a program COMMAND cannot start",
                    "trace off\naddress command\ncall on failure name nope\n"
                    "'/nonexistent/program'\nsay 'rc' rc\nexit\n"
                    "nope: say 'failure' rc condition('S'); return\n",
                    "failure -3 DELAYED\nrc -3\n"},
        ProgramCase{"under SYSTEM a program not found is the shell's status 127, an ERROR",
                    "call on error\n'nonexistent_command_qalpik 2>/dev/null'\nsay rc\nexit\n"
                    "error: say 'error'; return\n",
                    "error\n127\n"},
        ProgramCase{"CALL OFF and SIGNAL OFF turn a trap off again",
                    "call on error\ncall off error\n'exit 1'\nsignal on novalue\n"
                    "signal off novalue\nsay rc undefined\n",
                    "1 UNDEFINED\n"},
        ProgramCase{"CONDITION gives nulls before any condition",
                    "say '['condition()']['condition('C')']['condition('D')']'\n", "[][][]\n"}),
    LabelName());

INSTANTIATE_TEST_SUITE_P(
    Interpret, Construct,
    ::testing::Values(ProgramCase{"INTERPRET runs instructions built as strings",
                                  "interpret 'say 1+1'\nx = 'y = 5'\ninterpret x\nsay y\n"
                                  "interpret 'do i = 1 to 3; say i; end'\n"
                                  "code = 'say \"a\"; say \"b\"'\ninterpret code\n",
                                  "2\n5\n1\n2\n3\na\nb\n"},
                      ProgramCase{
                          "RETURN and SIGNAL in interpreted text act on the routine and program",
                          "say f()\ninterpret 'signal there'\nsay 'no'\nthere: say 'yes'\nexit\n"
                          "f: interpret 'return 7'\n",
                          "7\nyes\n"},
                      ProgramCase{"a syntax error in interpreted text is trapped as SYNTAX",
                                  "signal on syntax\ninterpret 'say (1'\nexit\n"
                                  "syntax: say rc condition('D')\n",
                                  "36 Unmatched \"(\" in expression\n"}),
    LabelName());

// Twenty digits are exactly what 2**64 needs; with fewer it would be rounded. NUMERIC DIGITS and
// NUMERIC FUZZ with no value go back to their defaults, 9 and 0. FUZZ 1 compares at 9 - 1 = 8
// digits, so two numbers that differ in the ninth are equal. The product 1.5e10 has eleven digits
// before its point, more than nine, so it is shown with an exponent, which ENGINEERING keeps to a
// multiple of three: 15E+9. Multiplying by 1 matters, for a number merely said keeps the form it
// was written in. 2 ** 1000 has 302 digits, within the thousand, so both its ends must be exact.
INSTANTIATE_TEST_SUITE_P(
    Numeric, Construct,
    ::testing::Values(
        ProgramCase{"NUMERIC DIGITS, FUZZ and FORM change arithmetic and comparison",
                    "numeric digits 20\nsay 2**64 digits()\nsay 1/3\n"
                    "numeric digits\nsay 1/3 digits()\n"
                    "numeric fuzz 1\nsay (1.00000001 = 1.00000002) fuzz()\nnumeric fuzz\n"
                    "numeric form engineering\nsay 1.5e10 * 1 form()\n"
                    "numeric form scientific\nsay 1.5e10 * 1\n"
                    "numeric form value 'E'\nsay form()\n",
                    "18446744073709551616 20\n0.33333333333333333333\n0.333333333 9\n1 1\n"
                    "15E+9 ENGINEERING\n1.5E+10\nENGINEERING\n"},
        ProgramCase{"the settings are saved and restored across a routine's call",
                    "numeric digits 5\ncall f\nsay digits()\nexit\n"
                    "f: numeric digits 12; say digits(); return\n",
                    "12\n5\n"},
        ProgramCase{"DIGITS of a thousand",
                    "numeric digits 1000\nx = 2 ** 1000\nsay length(x) left(x, 10) right(x, 10)\n",
                    "302 1071508607 5668069376\n"}),
    LabelName());

// PUSH puts its line at the front and QUEUE at the back, so the first row holds zero, first,
// second. PULL takes 'zero' and makes it upper case, PARSE PULL takes 'first' as it stands, and
// one line is left. In the second row the last string is the program's standard input, and it is
// reached when the queue has run dry: two lines are read from it, then d is null, which shows as
// two blanks between the last bars. The brackets in the LINEIN row would show a line end or blank
// left on the value that was read.
INSTANTIATE_TEST_SUITE_P(
    Queue, Construct,
    ::testing::Values(
        ProgramCase{"PUSH, QUEUE, PULL and PARSE PULL; QUEUED counts what is left",
                    "queue 'first'\nqueue 'second'\npush 'zero'\nsay queued()\n"
                    "pull a\nparse pull b\nsay a b queued()\n",
                    "3\nZERO first 1\n"},
        ProgramCase{"PULL reads standard input when the queue is empty, then the null string",
                    "queue 'queued'\npull a\npull b\nparse pull c\npull d\n"
                    "say a '|' b '|' c '|' d '|'\n",
                    "QUEUED | FROM INPUT | second line |  |\n", "", "from input\nsecond line\n"},
        ProgramCase{"PARSE LINEIN reads the default input stream",
                    "parse linein x\nsay '[' || x || ']'\n", "[a line]\n", "", "a line\n"}),
    LabelName());

// What varies between builds is kept out of the expected text: LEFT cuts the language name to
// twelve characters, and the date is counted as three words instead of being printed. A missing
// part of the date would lower that count, while any extra words would fall into y, the template's
// last variable, and raise it. In the second row UPPER has to act on three different sources: the
// value of an expression, the source string, whose third word is the program's file name, and a
// line taken from the queue. Its 'low' must be queued first, or PULL would turn to standard input.
INSTANTIATE_TEST_SUITE_P(
    Parse, Construct,
    ::testing::Values(
        ProgramCase{"PARSE SOURCE and PARSE VERSION",
                    "parse source sys how name\nsay sys how name\n"
                    "parse version lang level d m y\nsay left(lang, 12) level words(d m y)\n",
                    "LINUX COMMAND prog.rexx\nREXX-ombrix_ 5.00 3\n"},
        ProgramCase{"PARSE UPPER of every source",
                    "parse upper value 'abc' with x\nparse upper source s\n"
                    "queue 'low'\nparse upper pull p\nsay x word(s, 3) p\n",
                    "ABC PROG.REXX LOW\n"}),
    LabelName());

INSTANTIATE_TEST_SUITE_P(
    Commands, Construct,
    ::testing::Values(ProgramCase{"commands set RC; ADDRESS changes and swaps the environment",
                                  "'true'; say rc\naddress system 'exit 5'; say rc\nsay address()\n"
                                  "address command\nsay address()\naddress\nsay address()\n",
                                  "0\n5\nSYSTEM\nCOMMAND\nSYSTEM\n"},
                      ProgramCase{"a command's output comes in order with the program's",
                                  "say 'a'\n'echo b'\nsay 'c'\n", "a\nb\nc\n"},
                      ProgramCase{"COMMAND passes the words as arguments, without a shell",
                                  "address command 'echo $HOME'\n", "$HOME\n"},
                      ProgramCase{"ADDRESS WITH INPUT and OUTPUT stems",
                                  "in.0 = 2; in.1 = 'b'; in.2 = 'a'\n"
                                  "address system 'sort' with input stem in. output stem out.\n"
                                  "say out.0 out.1 out.2\n"
                                  "address system 'printf \"x\\ny\\n\"' with output stem out.\n"
                                  "say out.0 out.1 out.2\n",
                                  "2 a b\n2 x y\n"},
                      ProgramCase{"ADDRESS VALUE names the environment by an expression",
                                  "env = 'COMMAND'\naddress value env\nsay address()\n",
                                  "COMMAND\n"}),
    LabelName());

// Dropped variables give their own names again, hence the upper-case A and B, while NAMES still
// holds the 'a b' it was given. For EXPOSE the order counts, since names are taken from left to
// right: i is exposed before a.i, so the tail is 2 and A.2 is shared. With a.i first, i would have
// no value in the routine yet, and another compound would be exposed. The routine's a.1 is its
// own, so the caller still says 'one'. The list 'j s.j' follows the same rule, with j first making
// s.j the caller's S.1.
INSTANTIATE_TEST_SUITE_P(
    Names, Construct,
    ::testing::Values(
        ProgramCase{"DROP of a list drops the names in its value, not the list",
                    "a = 1; b = 2; names = 'a b'\ndrop (names)\nsay a b names\n", "A B a b\n"},
        ProgramCase{"EXPOSE of a compound exposes that one compound",
                    "a.1 = 'one'; a.2 = 'two'; i = 2\ncall sub\nsay a.1 a.2\nexit\n"
                    "sub: procedure expose i a.i\n  a.i = 'TWO'; a.1 = 'x'\n  return\n",
                    "one TWO\n"},
        ProgramCase{"EXPOSE of a list exposes it, then each name in it, compounds too",
                    "j = 1; s.1 = 'a'; list = 'j s.j'\ncall p\nsay s.1\nexit\n"
                    "p: procedure expose (list)\n  s.j = 'b'\n  return\n",
                    "b\n"},
        ProgramCase{"OPTIONS is accepted and NOP does nothing", "options 'ETMODE'; nop; say 'ok'\n",
                    "ok\n"}),
    LabelName());

INSTANTIATE_TEST_SUITE_P(
    Instructions, ErrorReport,
    ::testing::Values(
        ErrorCase{"SIGNAL to a label that is not there", "signal nowhere\n",
                  error("16.1", 1, "Label not found", "Label \"NOWHERE\" not found"), 16},
        ErrorCase{"SIGNAL to a label inside a group", "signal inner\ndo\n  inner: say 'x'\nend\n",
                  error("16.2", 1, "Label not found",
                        "Cannot SIGNAL to label \"INNER\" because it is inside an IF, SELECT or "
                        "DO group"),
                  16},
        ErrorCase{"CALL of a label inside a group", "call inner\nif 1 then do\n  inner: nop\nend\n",
                  error("16.3", 1, "Label not found",
                        "Cannot invoke label \"INNER\" because it is inside an IF, SELECT or DO "
                        "group"),
                  16},
        ErrorCase{"a label in interpreted text", "interpret 'here: say 1'\n",
                  error("47.1", 1, "Unexpected label",
                        "INTERPRET data must not contain labels; found \"HERE\""),
                  47},
        ErrorCase{"PROCEDURE not first in a routine", "call f\nexit\nf: say 1\nprocedure\n",
                  error("17.1", 4, "Unexpected PROCEDURE",
                        "PROCEDURE is valid only when it is the first instruction executed after "
                        "an internal CALL or function invocation"),
                  17, "1\n"},
        ErrorCase{"PROCEDURE in the main program", "procedure\n",
                  error("17.1", 1, "Unexpected PROCEDURE",
                        "PROCEDURE is valid only when it is the first instruction executed after "
                        "an internal CALL or function invocation"),
                  17},
        ErrorCase{"an unknown TRACE setting", "trace x\n",
                  error("24.1", 1, "Invalid TRACE request",
                        "TRACE request letter must be one of \"ACEFILNOR\"; found \"X\""),
                  24},
        ErrorCase{"NUMERIC DIGITS that is not a whole number", "numeric digits 'a'\n",
                  error("26.5", 1, "Invalid whole number",
                        "NUMERIC DIGITS value must be a positive whole number; found \"a\""),
                  26},
        ErrorCase{"NUMERIC DIGITS not above FUZZ", "numeric digits 0\n",
                  error("33.1", 1, "Invalid expression result",
                        "Value of NUMERIC DIGITS (\"0\") must exceed value of NUMERIC FUZZ "
                        "\"(0)\""),
                  33},
        ErrorCase{"NUMERIC DIGITS past the largest", "numeric digits 100000\n",
                  error("33.2", 1, "Invalid expression result",
                        "Value of NUMERIC DIGITS (\"100000\") must not exceed 99999"),
                  33},
        ErrorCase{"NUMERIC FORM VALUE of neither E nor S", "numeric form value 'x'\n",
                  error("33.3", 1, "Invalid expression result",
                        "Result of expression following NUMERIC FORM must start with \"E\" or "
                        "\"S\"; found \"x\""),
                  33},
        ErrorCase{"NUMERIC FUZZ not below DIGITS", "numeric fuzz 9\n",
                  error("33.1", 1, "Invalid expression result",
                        "Value of NUMERIC DIGITS (\"9\") must exceed value of NUMERIC FUZZ "
                        "\"(9)\""),
                  33},
        ErrorCase{"NUMERIC FUZZ below zero", "numeric fuzz -1\n",
                  error("26.6", 1, "Invalid whole number",
                        "NUMERIC FUZZ value must be zero or a positive whole number; found "
                        "\"-1\""),
                  26},
        ErrorCase{"NUMERIC followed by something else", "numeric precision 5\n",
                  error("25.15", 1, "Invalid sub-keyword found",
                        "NUMERIC must be followed by one of the keywords DIGITS, FORM, or FUZZ; "
                        "found \"precision\""),
                  25},
        ErrorCase{"NUMERIC FORM followed by something else", "numeric form exotic\n",
                  error("25.11", 1, "Invalid sub-keyword found",
                        "NUMERIC FORM must be followed by one of the keywords ENGINEERING, "
                        "SCIENTIFIC, or VALUE; found \"exotic\""),
                  25},
        ErrorCase{"CALL ON of a condition CALL cannot trap", "call on novalue\n",
                  error("25.1", 1, "Invalid sub-keyword found",
                        "CALL ON must be followed by one of the keywords ERROR, FAILURE, HALT, "
                        "or NOTREADY; found \"novalue\""),
                  25},
        ErrorCase{"SIGNAL ON of no condition", "signal on nothing\n",
                  error("25.3", 1, "Invalid sub-keyword found",
                        "SIGNAL ON must be followed by one of the keywords ERROR, FAILURE, HALT, "
                        "LOSTDIGITS, NOTREADY, NOVALUE, or SYNTAX; found \"nothing\""),
                  25},
        ErrorCase{"SIGNAL without a name", "signal ,\n",
                  error("19.4", 1, "String or symbol expected",
                        "String or symbol expected after SIGNAL keyword; found \",\""),
                  19},
        ErrorCase{"a trap's NAME without a name", "signal on error name ,\n",
                  error("19.3", 1, "String or symbol expected",
                        "String or symbol expected after NAME keyword; found \",\""),
                  19},
        ErrorCase{"a syntax error stops the program before it runs, trapped or not",
                  "signal on syntax name handler\nx = 1 +\n",
                  error("35.1", 2, "Invalid expression",
                        "Invalid expression detected at \"end-of-line\""),
                  35},
        ErrorCase{"a SYNTAX trap whose label is missing", "signal on syntax name gone\nsay 1/0\n",
                  error("16.1", 2, "Label not found", "Label \"GONE\" not found"), 16},
        ErrorCase{
            "a reserved symbol that does not exist", ".x = 5\n",
            error("50.1", 1, "Unrecognized reserved symbol", "Unrecognized reserved symbol \".x\""),
            50},
        ErrorCase{"an assignment to a reserved symbol", ".rc = 5\n",
                  error("31.3", 1, "Name starts with number or \".\"",
                        "Variable symbol must not start with a \".\"; found \".rc\""),
                  31},
        ErrorCase{"an unquoted function name that ends in a period", "say a.(1)\n",
                  error("51.1", 1, "Invalid function name",
                        "Unquoted function names must not end with a period; found \"a.\""),
                  51},
        ErrorCase{"DROP of a constant", "drop 5\n",
                  error("20.1", 1, "Name expected", "Name required; found \"5\""), 20},
        ErrorCase{"EXPOSE of a constant", "call f\nexit\nf: procedure expose a 1x\n",
                  error("20.1", 3, "Name expected", "Name required; found \"1x\""), 20},
        ErrorCase{"a DROP list's value holding what is no name", "l = 'a 1b'\ndrop (l)\n",
                  error("20.1", 2, "Name expected", "Name required; found \"1B\""), 20},
        ErrorCase{"a position in a template that is not a whole number",
                  "s = 'abc'\nparse var s a 2.5 b\n",
                  error("26.4", 2, "Invalid whole number",
                        "Positional pattern of parsing template must be a whole number; found "
                        "\"2.5\""),
                  26}),
    LabelName());

INSTANTIATE_TEST_SUITE_P(
    Trace, Traced,
    ::testing::Values(
        TraceCase{"TRACE R traces each clause and its results", "trace r\nx = 1 + 2\nsay x\n",
                  "2 *-* x = 1 + 2\n  >=>   \"3\"\n3 *-* say x\n  >>>   \"3\"\n", "3\n"},
        TraceCase{"TRACE I traces the intermediate results", "trace i\nx = 2\ny = x * 3\n",
                  "2 *-* x = 2\n  >L>   \"2\"\n  >=>   \"2\"\n3 *-* y = x * 3\n  >V>   \"2\"\n"
                  "  >L>   \"3\"\n  >O>   \"6\"\n  >=>   \"6\"\n"},
        TraceCase{"TRACE A traces clauses; a clause line's other clauses are blanked",
                  "trace a; say 'one'; say 'two'\n",
                  "1 *-*          say 'one'\n  *-*                     say 'two'\n", "one\ntwo\n"},
        TraceCase{"TRACE L traces labels only", "trace l\ncall f\nexit\nf: return\n", "4 *-* f:\n"},
        TraceCase{"a command that fails is traced under the default TRACE N",
                  "address command\n'/nonexistent/x'\nsay rc\n",
                  "2 >>>   \"/nonexistent/x\"\n  +++   RC \"-3\"\n", "-3\n"},
        TraceCase{"an error's clause and the calls active are traced before its message",
                  "call f\nexit\nf:\n  x = g()\n  return\ng: return 1 + 'a'\n",
                  "6 *-*    return 1 + 'a'\n"
                  "4 +++   x = g()\n"
                  "1 +++ call f\n"
                  "Error 41 running \"prog.rexx\", line 6: Bad arithmetic conversion\n"
                  "Error 41.2: Non-numeric value (\"a\") to right of arithmetic operation "
                  "\"+\"\n",
                  "", 41},
        TraceCase{"a TRACE with no setting is TRACE N", "trace r\ntrace\nx = 1\nsay x\n",
                  "2 *-* trace\n", "1\n"},
        TraceCase{"TRACE() gives the setting and sets another",
                  "say trace()\nold = trace('O')\nsay old trace()\n", "", "N\nN O\n"}),
    LabelName());

}  // namespace
}  // namespace qalpik_test
