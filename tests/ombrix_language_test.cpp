// The parts of standard REXX beyond the basics: internal routines, VALUE, PARSE, the
// loops of DO and SELECT. Each program's output is what a standard REXX prints for it.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/rexx_cases.hpp"

namespace qalpik_test {
namespace {

using qalpik_test::PrintTo;

// A concatenation of two literals or variables is written into its target's own text: the
// target among the operands, or an operand without a value, take the general path.
INSTANTIATE_TEST_SUITE_P(JoinedInPlace, Construct,
                         ::testing::Values(ProgramCase{
                             "concatenations assigned in place",
                             "a = 'x'; b = a a; c = a'1'; d = a || b; a = 'y' || a; e = a 5\n"
                             "say '[' || b || ']' c d a e\nsignal on novalue\nf = zz || 'q'\nexit\n"
                             "novalue: say 'NOVALUE' condition('D') symbol('F')\n",
                             "[x x] x1 xx x yx yx 5\nNOVALUE ZZ LIT\n"}),
                         LabelName());

// A variable keeps the whole number an arithmetic result or a copy gave it, and a counting
// loop adds to its control variable's text in place: what they keep must be the value's own.
INSTANTIATE_TEST_SUITE_P(
    KeptWholeNumbers, Construct,
    ::testing::Values(
        ProgramCase{"an operation on a sum is not the sum",
                    "x = (1+2)||5; y = \\(1+2=3)\n"
                    "z = (2*3) 4; w = -(1+1 = 2)\nsay x + 0 y + 1 z w\n",
                    "35 1 6 4 -1\n"},
        ProgramCase{"a copy keeps its text, and its number",
                    "a = ' 7'; b = a; c = 007; d = c\n"
                    "e = 5; f = e; e = 6\nsay '[' || b || ']' b + 1 d d + 1 f + 0 e\n",
                    "[ 7] 8 007 8 5 6\n"},
        ProgramCase{"a compound's own number, its stem's, or none",
                    "s. = 4; s.1 = 6; drop s.2; x = 12; k = 3; s.k = x; x = 1\n"
                    "say s.1 + s.5 s.3 + 1 s.k\nsignal on novalue\nsay s.2 + 1\nexit\n"
                    "novalue: say 'NOVALUE' condition('D')\n",
                    "10 13 12\nNOVALUE S.2\n"},
        // A tail that is a variable's whole number finds the compound its digits name.
        ProgramCase{"a compound found by its tail's number and by its text",
                    "s.5 = 'five'; i = 5; j = '5'; k = ' 5'; m = 4 + 1; n = 05\n"
                    "say s.i s.j s.k s.m s.n\ndo i = 1 to 3; t.i = i * i; end\n"
                    "i = 2; call p; say t.2; exit\np: procedure expose i t.i\n"
                    "say t.i; t.i = 'y'; return\n",
                    "five five S. 5 five S.05\n4\ny\n"},
        ProgramCase{"a counting loop across carries and signs",
                    "do i = 8 to 11; end; say i\n"
                    "do i = 98 to 101; x = i; end; say x i\n"
                    "do i = -2 to 1; end; say i\n"
                    "do i = 007 to 9; say i; end\n"
                    "do i = 999 to 1000 by 1; end; say i\n"
                    "do i = 10 to 1 by -3; end; say i\n",
                    "12\n101 102\n2\n007\n8\n9\n1001\n-2\n"},
        // Past DIGITS the control variable is in exponential notation; the test is the
        // comparison ">", at DIGITS - FUZZ digits, as an IF makes it.
        ProgramCase{"a counting loop under DIGITS and FUZZ",
                    "numeric digits 3\ndo i = 990 to 1000 by 5; end; say i\n"
                    "numeric fuzz 1\n"
                    "do i = 5 to 12; end; j = 5; do forever; if j > 12 then leave; j = j + 1; end\n"
                    "do k = 95 to 100; end; m = 95; do forever; if m > 100 then leave; m = m + 1; "
                    "end\nsay i j (k = m)\n",
                    "1.01E+3\n13 13 1\n"},
        ProgramCase{"a control variable changed or dropped in the loop",
                    "do i = 1 to 5; i = i || ''; end; say i\n"
                    "do i = 1 to 3; if i = 2 then i = ' 2 '; say '['i']'; end\n",
                    "6\n[1]\n[ 2 ]\n[3]\n"}),
    LabelName());

// An unset variable prints its own name in upper case, so B, C, SIGL, OWN or RESULT in an expected
// line means that no value was set in the variables being read. In the factorial, a single shared
// N would be 0 after the deepest call; each pending multiplication would read that 0, and fact(5)
// would print 0 instead of 120, while fact(0) would still print 1. A quoted name goes past the
// labels: 'LENGTH'('abc') gives 3 where length('abc') gives mine. Omitted arguments count when a
// later one is given, so count(1, , 3) is 3 and count() is 0. The optional fourth string is the
// program's own argument.
INSTANTIATE_TEST_SUITE_P(
    Routines, Construct,
    ::testing::Values(
        // The recursive call comes before N is read: only PROCEDURE keeps each level's N.
        ProgramCase{"a recursive factorial keeps its own variables",
                    "say fact(5) fact(1) fact(0)\n"
                    "exit\n"
                    "fact: procedure\n"
                    "  parse arg n\n"
                    "  if n = 0 then return 1\n"
                    "  return fact(n - 1) * n\n",
                    "120 1 1\n"},
        // The tail of an exposed stem's compound is the routine's own I.
        ProgramCase{"PROCEDURE hides the caller's variables and EXPOSE shares names and stems",
                    "a = 1; b = 2; i = 2; s.1 = 'one'; s.2 = 'two'\n"
                    "call sub\n"
                    "say a b c i s.1 s.2\n"
                    "exit\n"
                    "sub: procedure expose a s.\n"
                    "  say a b i s.1 s.2\n"
                    "  a = 'A2'; b = 'B2'; c = 'C2'; i = 1; s.i = 'uno'\n"
                    "  return\n",
                    "1 B I one two\nA2 2 C 2 uno two\n"},
        ProgramCase{"EXPOSE of a parenthesised name exposes it and then the names in its value",
                    "names = 'x s.'; x = 1; s.1 = 'a'; y = 2\n"
                    "call sub\n"
                    "say x s.1 y names\n"
                    "exit\n"
                    "sub: procedure expose (names)\n"
                    "  say names x s.1 y\n"
                    "  x = 10; s.1 = 'b'; y = 20\n"
                    "  return\n",
                    "x s. 1 a Y\n10 b 2 x s.\n"},
        ProgramCase{"EXPOSE shares the immediate caller's variables, not the program's",
                    "x = 1\n"
                    "call outer\n"
                    "say x\n"
                    "exit\n"
                    "outer: procedure\n"
                    "  x = 'outer'\n"
                    "  call inner\n"
                    "  say x\n"
                    "  return\n"
                    "inner: procedure expose x\n"
                    "  x = x '+ inner'\n"
                    "  return\n",
                    "outer + inner\n1\n"},
        ProgramCase{"CALL sets RESULT or drops it; a function call leaves it alone",
                    "result = 'old'\n"
                    "call twice 21; say result\n"
                    "call nothing; say result\n"
                    "result = 'kept'; x = twice(2); say x result\n"
                    "exit\n"
                    "twice: return arg(1) * 2\n"
                    "nothing: return\n",
                    "42\nRESULT\n4 kept\n"},
        // SIGL is set before the routine runs, so a PROCEDURE sees it only when it exposes it.
        ProgramCase{"SIGL is the line of the call, set in the caller's variables",
                    "call where\n"
                    "say result sigl\n"
                    "say hidden() exposed()\n"
                    "exit\n"
                    "where: return sigl\n"
                    "hidden: procedure\n"
                    "  return sigl\n"
                    "exposed: procedure expose sigl\n"
                    "  return sigl\n",
                    "1 1\nSIGL 3\n"},
        ProgramCase{
            "internal routines come before built-in and external ones; quoted names skip them",
            "call RxFuncAdd 'NoValue', 'pool_probe', 'NoValue'\n"
            "say length('abc') 'LENGTH'('abc') novalue()\n"
            "result = 'set'; call 'NOVALUE'; say result\n"
            "exit\n"
            "length: return 'mine'\n"
            "novalue: return 'internal'\n",
            "mine 3 internal\nRESULT\n"},
        ProgramCase{"the first of two labels is called; falling onto a label goes on; RETURN at "
                    "the top level ends the program",
                    "say 'start'\n"
                    "call twin\n"
                    "say 'fell onto' result\n"
                    "twin: say 'first'\n"
                    "  return\n"
                    "twin: say 'second'\n"
                    "  return\n",
                    "start\nfirst\nfell onto RESULT\nfirst\n"},
        // FETCH, SET and NEXTV (codes 1, 0 and 6) from a package called in a procedure.
        ProgramCase{"a package called from a procedure sees its variables and those it exposes",
                    "call RxFuncAdd 'PoolRequest', 'pool_probe', 'PoolRequest'\n"
                    "shared = 'caller'; hidden = 'caller'\n"
                    "call sub\n"
                    "say shared hidden own\n"
                    "exit\n"
                    "sub: procedure expose shared\n"
                    "  own = 'mine'\n"
                    "  say PoolRequest(1, 'HIDDEN', 10)\n"
                    "  say PoolRequest(0, 'SHARED', 'set by package', 0, 'OWN', 'package')\n"
                    "  say PoolRequest(6, '', 20, 6, '', 20, 6, '', 20)\n"
                    "  return\n",
                    "1 1:HIDDEN=HIDDEN\n0 0:SHARED= 0:OWN=\n"
                    "2 0:OWN=package 0:SHARED=set by package 2:=\n"
                    "set by package caller OWN\n"},
        ProgramCase{"EXIT in a nested routine ends the whole program",
                    "say 'start'\n"
                    "x = outer()\n"
                    "say 'never'\n"
                    "exit\n"
                    "outer: call inner; return 1\n"
                    "inner: say 'inner'; exit\n",
                    "start\ninner\n"},
        ProgramCase{"reaching the end of the program inside a routine ends it",
                    "call last\nsay 'never'\nlast: say 'last'\n", "last\n"},
        ProgramCase{"ARG in a routine sees the routine's arguments, omitted ones too",
                    "say arg() arg(1)\n"
                    "call show 'a', , 'c'\n"
                    "call show\n"
                    "say count(1, , 3) count()\n"
                    "exit\n"
                    "show: say arg() '['arg(1)']' arg(2, 'E') arg(2, 'O') '['arg(3)']' arg(3, "
                    "'E')\n"
                    "  return\n"
                    "count: return arg()\n",
                    "1 top level\n3 [a] 0 1 [c] 1\n0 [] 0 1 [] 0\n3 0\n", "top level"}),
    LabelName());

// Positions are easiest to follow as a cursor. In '12345678' the 3 starts X at column 3, +2 ends
// it at 5 (34), +1 ends Y at 6 (5), and the 2 lies behind the cursor, so Z takes the rest (678)
// and W restarts at column 2 (2345678). With FROM 4 and WIDTH 2, M covers columns 4 and 5 (de),
// then -(width) goes from 6 back to 4, so N gets fgh and O gets defgh. A position past the end,
// such as 10 in 'abc', stops at the end and leaves V empty. The colour loop finishes because its
// last target, LIST, becomes empty once blue is taken.
INSTANTIATE_TEST_SUITE_P(
    Parse, Construct,
    ::testing::Values(
        // Each word but the last takes the blank after it; the last target keeps the rest as
        // it is, blanks included.
        ProgramCase{"words of the argument string; the last target takes the rest",
                    "parse arg first second rest\n"
                    "say '['first']['second']['rest']'\n"
                    "parse arg whole\n"
                    "say '['whole']'\n"
                    "parse arg a b c d e f\n"
                    "say '['d']['e']['f']'\n",
                    "[alpha][beta][gamma delta  ]\n[  alpha   beta gamma delta  ]\n[delta][][]\n",
                    "'  alpha   beta' gamma 'delta  '"},
        // The string parsed is the variable's value before the first assignment.
        ProgramCase{"a target that is the variable parsed or a pattern's variable",
                    "s = 'x y z'; parse var s a s b; say a s b\n"
                    "t = 'a, b'; parse var t u t; say u '|' t\n"
                    "x = 'one,two'; sep = ','; parse var x sep (sep) rest; say sep rest\n"
                    "s.1 = 'p q r'; parse var s.1 s.1 rest; say s.1 '|' rest\n"
                    "s.1 = 'p q'; parse var s.1 s. w; say s.1 s.2 w\n",
                    "x y z\na, | b\none two\np | q r\np p q\n"},
        ProgramCase{"ARG and UPPER upper-case the string parsed, not the variable; dots discard",
                    "line = 'Set colour Red now'\n"
                    "parse var line verb . what .\n"
                    "say verb what\n"
                    "parse upper var line verb .\n"
                    "say verb line\n"
                    "arg first\n"
                    "say first\n",
                    "Set Red\nSET Set colour Red now\nMIXED CASE\n", "mixed Case"},
        // A pattern that is not found matches at the end; +0 after a literal goes back to
        // the literal's start.
        ProgramCase{"literal and variable patterns",
                    "parse value 'key=value;rest' with k '=' v ';' r\n"
                    "say k '|' v '|' r\n"
                    "parse value 'no equals here' with k '=' v\n"
                    "say '['k']['v']'\n"
                    "parse value 'one,two' with a ',' +0 b\n"
                    "say a b\n"
                    "parse value 'a b, c d' with p ',' q r\n"
                    "say '['p']['q']['r']'\n"
                    "sep = '/'\n"
                    "parse value '2024/05/17' with year (sep) month (sep) day\n"
                    "say day month year\n",
                    "key | value | rest\n[no equals here][]\none ,two\n[a b][c][d]\n17 05 2024\n"},
        // Relative positions count from the previous pattern's start; a position at or before
        // the current one ends the section at the end of the string.
        ProgramCase{"absolute and relative positions, from numbers and variables",
                    "parse value '12345678' with 3 x +2 y +1 z 2 w\n"
                    "say x y z w\n"
                    "parse value 'abcdef' with 2 p =4 q\n"
                    "say p q\n"
                    "parse value 'a:b:c' with 3 s ':' t\n"
                    "say s t\n"
                    "from = 4; width = 2\n"
                    "parse value 'abcdefgh' with =(from) m +(width) n -(width) o\n"
                    "say m n o\n"
                    "parse value 'abc' with 1 u 10 v\n"
                    "say '['u']['v']'\n",
                    "34 5 678 2345678\nbc def\nb c\nde fgh defgh\n[abc][]\n"},
        ProgramCase{"comma-separated templates take the arguments; VAR and VALUE give the later "
                    "ones the empty string",
                    "call fields 'a b', 'c', , 'd'\n"
                    "s = 'x y'\n"
                    "parse var s m, n\n"
                    "say '['m']['n']'\n"
                    "m = 'old'\n"
                    "parse value with m n\n"
                    "say '['m']['n']'\n"
                    "exit\n"
                    "fields: parse arg p q, r, s, t\n"
                    "  say '['p']['q']['r']['s']['t']'\n"
                    "  arg u, w\n"
                    "  say u w\n"
                    "  return\n",
                    "[a][b][c][][d]\nA B C\n[x y][]\n[][]\n"},
        // Targets are assigned left to right, each compound's tail substituted as it is
        // assigned; the string parsed is taken before any of them.
        ProgramCase{"targets are assigned in order, the parsed variable among them",
                    "i = 1\n"
                    "parse value 'x 7 z' with s.i i s.i\n"
                    "say s.1 i s.7\n"
                    "list = 'red green blue'\n"
                    "do while list \\= ''\n"
                    "  parse var list colour list\n"
                    "  say colour\n"
                    "end\n",
                    "x 7 z\nred\ngreen\nblue\n"}),
    LabelName());

INSTANTIATE_TEST_SUITE_P(
    Loops, Construct,
    ::testing::Values(
        ProgramCase{"WHILE is tested before each pass, UNTIL after it",
                    "n = 0\n"
                    "do while n < 3; n = n + 1; end\n"
                    "say n\n"
                    "do until n >= 3; say 'once'; n = n + 1; end\n"
                    "say n\n"
                    "do while 0; say 'never'; end\n"
                    "x = 0; do 5 until x = 2; x = x + 1; end; say x\n",
                    "3\nonce\n4\n2\n"},
        ProgramCase{"DO FOREVER ends by LEAVE; ITERATE skips the rest of a pass",
                    "n = 0\n"
                    "do forever\n"
                    "  n = n + 1\n"
                    "  if n // 2 = 0 then iterate\n"
                    "  if n > 7 then leave\n"
                    "  say n\n"
                    "end\n"
                    "say 'left at' n\n",
                    "1\n3\n5\n7\nleft at 9\n"},
        // The control variable is stepped before FOR's count is found used up.
        ProgramCase{"FOR counts passes and the control variable is stepped past the last",
                    "do i = 1 for 3; end; say i\n"
                    "do i = 10 by -3 for 3; say i; end; say 'then' i\n"
                    "do i = 1 for 5 to 2; say i; end; say 'then' i\n"
                    "do j = 1 to 3 for 0; say 'never'; end; say j\n",
                    "4\n10\n7\n4\nthen 1\n1\n2\nthen 3\n1\n"},
        ProgramCase{"TO, BY and FOR are evaluated once in the order written; WHILE after the "
                    "TO and FOR tests, UNTIL before the step",
                    "do i = note('start', 1) for note('for', 2) to note('to', 9) by note('by', 1)\n"
                    "  say 'body' i\n"
                    "end\n"
                    "say i\n"
                    "do i = 1 to 2 while note('while' i, 1)\n"
                    "  say 'body' i\n"
                    "end\n"
                    "do i = 1 for 2 until note('until' i, 0)\n"
                    "  say 'body' i\n"
                    "end\n"
                    "say i\n"
                    "exit\n"
                    "note: say arg(1); return arg(2)\n",
                    "start\nfor\nto\nby\nbody 1\nbody 2\n3\n"
                    "while 1\nbody 1\nwhile 2\nbody 2\n"
                    "body 1\nuntil 1\nbody 2\nuntil 2\n3\n"},
        // A plain DO group is no loop: LEAVE inside it leaves the loop around it.
        ProgramCase{"LEAVE and ITERATE by name reach an outer loop",
                    "do i = 1 to 3\n"
                    "  do j = 1 to 3\n"
                    "    if j = 2 then iterate i\n"
                    "    if i = 3 then leave i\n"
                    "    say i j\n"
                    "  end j\n"
                    "end i\n"
                    "say i j\n"
                    "do k = 1 to 3\n"
                    "  do\n"
                    "    if k = 2 then leave\n"
                    "  end\n"
                    "  say k\n"
                    "end\n"
                    "say k\n",
                    "1 1\n2 1\n3 1\n1\n2\n"}),
    LabelName());

// A WHEN that must not run is made visible by what it would print. In the first program N = 1
// satisfies two WHENs, but only the first one acts, so 'never' is missing; N = 3 and N = 4 both
// fall to OTHERWISE, which runs two instructions without a DO group. An OTHERWISE with nothing
// after it still counts as present: the second SELECT has only a false WHEN, yet it ends quietly
// and 'done' follows. In the second program a WHEN evaluated too many would show up as another
// "test 1" line. LEAVE skips the loop's step, so N is 4, not 5, after the last program.
INSTANTIATE_TEST_SUITE_P(
    Select, Construct,
    ::testing::Values(
        ProgramCase{"the first true WHEN runs; OTHERWISE takes several instructions or none",
                    "do n = 1 to 4\n"
                    "  select\n"
                    "    when n = 1 then say 'one'\n"
                    "    when n < 3\n"
                    "      then do; say 'two'; say 'still two'; end\n"
                    "    when n = 1 then say 'never'\n"
                    "    otherwise\n"
                    "      say 'other'\n"
                    "      say n\n"
                    "  end\n"
                    "end\n"
                    "select\n"
                    "  when 0 then nop\n"
                    "  otherwise\n"
                    "end\n"
                    "say 'done'\n",
                    "one\ntwo\nstill two\nother\n3\nother\n4\ndone\n"},
        ProgramCase{"WHEN expressions are evaluated only up to the first true one",
                    "select\n"
                    "  when test(0) then say 'a'\n"
                    "  when test(1) then say 'b'\n"
                    "  when test(1) then say 'c'\n"
                    "  otherwise say 'd'\n"
                    "end\n"
                    "exit\n"
                    "test: say 'test' arg(1); return arg(1)\n",
                    "test 0\ntest 1\nb\n"},
        ProgramCase{"LEAVE and ITERATE in a SELECT act on the loop around it",
                    "do n = 1 to 10\n"
                    "  select\n"
                    "    when n = 2 then iterate\n"
                    "    when n = 4 then leave\n"
                    "    otherwise say n\n"
                    "  end\n"
                    "end\n"
                    "say 'stopped at' n\n",
                    "1\n3\nstopped at 4\n"}),
    LabelName());

// SAY evaluates its terms from left to right, so a VALUE call with a new value shows the old one
// and the plain variable after it shows the new one: hello, then bye. A name never set gives its
// upper-case name as the old value, as with FRESH. Only the argument's value matters: value(name)
// reads GREETING because NAME holds that word. A derived name keeps its substituted tail as it is,
// so with I = 3 and J = 'x' the result is Q.3.x with a small x. When the new value is built from
// the variable itself, the old text has to survive the assignment: Y returns short and then holds
// hort.
INSTANTIATE_TEST_SUITE_P(
    Value, Construct,
    ::testing::Values(ProgramCase{
        "VALUE reads a variable by name and with a new value returns the old one",
        "greeting = 'hello'; name = 'greeting'\n"
        "say value('greeting') value(name) value('Nosuch')\n"
        "s. = 'dflt'; s.2 = 'two'\n"
        "say value('s.2') value('S.7') value('s.')\n"
        "say value('greeting', 'bye') greeting\n"
        "say value('fresh', 'new') fresh\n"
        // A compound's tail is substituted, as in the program: A.I is A.3, set through VALUE.
        "i = 3; a.3 = 'three'\n"
        "say value('a.i') value('a.i', 'new') a.3\n"
        // An uninitialised compound's value is its derived name.
        "j = 'x'; say value('q.i.j') q.i.j\n"
        // A new value that is the variable's own text, or a part of it.
        "x = 'abcdefghijklmnopqrstuvwxyz'; say value('x', x) x\n"
        "y = 'short'; say value('y', substr(y, 2)) y\n",
        "hello hello NOSUCH\ntwo dflt dflt\nhello bye\nFRESH new\nthree three new\n"
        "Q.3.x Q.3.x\nabcdefghijklmnopqrstuvwxyz abcdefghijklmnopqrstuvwxyz\nshort hort\n"}),
    LabelName());

// These four strings are the main messages given to error() by the cases below, each used with
// several sub-codes; this one goes with 34.2, 34.3 and 34.4 for WHEN, WHILE and UNTIL. The
// quotation marks around 0 and 1 are part of the text. A change of wording here changes the
// expectation of each case that uses the string. They have to be declared above the instantiations
// that name them, and the const at namespace scope keeps them local to this translation unit.
const std::string not_logical = "Logical value not \"0\" or \"1\"";
// Shared by 28.1 to 28.4. The sub-code carries the difference: 28.1 and 28.2 are a LEAVE and an
// ITERATE with no loop around them, 28.3 and 28.4 are the same two instructions with a name that
// matches no loop open at that point.
const std::string bad_leave = "Invalid LEAVE or ITERATE";
// Used for 10.1, an END that closes nothing, and for 10.4, an END that does close a SELECT but is
// followed by a name. A name is accepted after the END of a loop with that control variable, as in
// "end j" in the loop programs above.
const std::string unexpected_end = "Unexpected or unmatched END";
// Used for both 9.1 and 9.2: the main message names WHEN and OTHERWISE together, and the sub-code
// and the detail text tell which of the two was found without a SELECT.
const std::string unexpected_when = "Unexpected WHEN or OTHERWISE";

INSTANTIATE_TEST_SUITE_P(
    Routines, ErrorReport,
    ::testing::Values(
        ErrorCase{"PROCEDURE after another instruction of the routine",
                  "call sub\nexit\nsub:\n  x = 1\n  procedure\n",
                  error("17.1", 5, "Unexpected PROCEDURE",
                        "PROCEDURE is valid only when it is the first instruction executed after "
                        "an internal CALL or function invocation"),
                  17},
        ErrorCase{"PROCEDURE with no routine active", "say 'a'\nprocedure\n",
                  error("17.1", 2, "Unexpected PROCEDURE",
                        "PROCEDURE is valid only when it is the first instruction executed after "
                        "an internal CALL or function invocation"),
                  17, "a\n"},
        ErrorCase{"a routine called as a function returns no value", "say f()\nexit\nf: return\n",
                  error("45.1", 3, "No data specified on function RETURN",
                        "Data expected on RETURN instruction because routine \"F\" was called as "
                        "a function"),
                  45},
        ErrorCase{"a quoted name does not reach a label", "call 'sub'\nexit\nsub: return\n",
                  error("43.1", 1, "Routine not found", "Could not find routine \"sub\""), 43},
        ErrorCase{"recursion without end", "say f()\nexit\nf: return f()\n",
                  error("11", 3, "Control stack full"), 11, "", "--max-clauses 100000000"},
        ErrorCase{"VALUE of what is no symbol", "say value('a b')\n",
                  error("40.26", 1, "Incorrect call to routine",
                        "VALUE argument 1 must be a valid symbol; found \"a b\""),
                  40}),
    LabelName());

INSTANTIATE_TEST_SUITE_P(
    Parse, ErrorReport,
    ::testing::Values(
        // A syntax error: found before the first clause runs.
        ErrorCase{"PARSE VALUE without WITH", "say 'before'\nparse value 'x'\n",
                  error("38.3", 2, "Invalid template or pattern",
                        "PARSE VALUE instruction requires WITH keyword"),
                  38},
        ErrorCase{"PARSE with an unknown source", "parse words x\n",
                  error("25.12", 1, "Invalid sub-keyword found",
                        "PARSE must be followed by one of the keywords ARG, LINEIN, PULL, SOURCE, "
                        "VALUE, VAR, or VERSION; found \"words\""),
                  25},
        ErrorCase{"a position from a variable that is no whole number",
                  "p = 'x'\nparse value 'abc' with =(p) rest\n",
                  error("26.4", 2, "Invalid whole number",
                        "Positional pattern of parsing template must be a whole number; found "
                        "\"x\""),
                  26},
        ErrorCase{"a relative position that is a symbol", "parse arg a + b\n",
                  error("38.2", 1, "Invalid template or pattern",
                        "Invalid parsing position detected at \"b\""),
                  38},
        ErrorCase{"a template token that is no target or pattern", "parse arg a * b\n",
                  error("38.1", 1, "Invalid template or pattern",
                        "Invalid parsing template detected at \"*\""),
                  38}),
    LabelName());

INSTANTIATE_TEST_SUITE_P(
    Loops, ErrorReport,
    ::testing::Values(
        ErrorCase{"ITERATE in a plain DO group", "do\n  iterate\nend\n",
                  error("28.2", 2, bad_leave, "ITERATE is valid only within a repetitive DO loop"),
                  28},
        // A loop is the text's: the caller's loops are not the routine's, and this is found
        // before the program runs.
        ErrorCase{"LEAVE in a routine called from a loop",
                  "do i = 1 to 2\n  call sub\nend\nexit\nsub: leave\n",
                  error("28.1", 5, bad_leave, "LEAVE is valid only within a repetitive DO loop"),
                  28},
        ErrorCase{"LEAVE naming no loop's control variable", "do i = 1 to 2\n  leave j\nend\n",
                  error("28.3", 2, bad_leave,
                        "Symbol following LEAVE (\"j\") must either match control variable of a "
                        "current DO loop or be omitted"),
                  28},
        ErrorCase{"ITERATE naming a loop that has ended",
                  "do i = 1 to 2\nend\ndo 2\n  iterate i\nend\n",
                  error("28.4", 4, bad_leave,
                        "Symbol following ITERATE (\"i\") must either match control variable of "
                        "a current DO loop or be omitted"),
                  28},
        ErrorCase{"WHILE value that is not 0 or 1", "do while 2\nend\n",
                  error("34.3", 1, not_logical,
                        "Value of expression following WHILE keyword must be exactly \"0\" or "
                        "\"1\"; found \"2\""),
                  34},
        ErrorCase{"UNTIL value that is not 0 or 1, after the first pass",
                  "do until 'yes'; say 'body'; end\n",
                  error("34.4", 1, not_logical,
                        "Value of expression following UNTIL keyword must be exactly \"0\" or "
                        "\"1\"; found \"yes\""),
                  34, "body\n"},
        ErrorCase{"FOR value that is negative", "do i = 1 for -1\nend\n",
                  error("26.3", 1, "Invalid whole number",
                        "Value of FOR expression in DO instruction must be zero or a positive "
                        "whole number; found \"-1\""),
                  26},
        ErrorCase{
            "FOR twice, found before the program runs", "say 'before'\ndo i = 1 for 2 for 3\nend\n",
            error("27.1", 2, "Invalid DO syntax", "Invalid use of keyword \"for\" in DO clause"),
            27},
        ErrorCase{
            "WHILE and UNTIL together", "do while 1 until 1\nend\n",
            error("27.1", 1, "Invalid DO syntax", "Invalid use of keyword \"until\" in DO clause"),
            27},
        ErrorCase{
            "BY with no control variable", "n = 3\ndo n by 1\nend\n",
            error("27.1", 2, "Invalid DO syntax", "Invalid use of keyword \"by\" in DO clause"),
            27},
        ErrorCase{
            "TO with no control variable", "n = 3\ndo n to 5\nend\n",
            error("27.1", 2, "Invalid DO syntax", "Invalid use of keyword \"to\" in DO clause"),
            27},
        ErrorCase{"FOREVER followed by a count", "do forever 3\nend\n",
                  error("25.16", 1, "Invalid sub-keyword found",
                        "FOREVER must be followed by one of the keywords UNTIL or WHILE or "
                        "nothing; found \"3\""),
                  25}),
    LabelName());

INSTANTIATE_TEST_SUITE_P(
    Select, ErrorReport,
    ::testing::Values(
        // Raised after the last WHEN, the clause the SELECT was executing; the message names
        // the SELECT's own line.
        ErrorCase{"every WHEN false and no OTHERWISE",
                  "x = 3\nselect\n  when x = 1 then nop\n  when x = 2 then nop\nend\n",
                  error("7.3", 4, "WHEN or OTHERWISE expected",
                        "All WHEN expressions of SELECT on line 2 are false; OTHERWISE expected"),
                  7},
        ErrorCase{"WHEN outside SELECT", "when 1 then nop\n",
                  error("9.1", 1, unexpected_when, "WHEN has no corresponding SELECT"), 9},
        ErrorCase{"OTHERWISE in a DO group inside a WHEN",
                  "select\n  when 1 then do\n    otherwise nop\n  end\nend\n",
                  error("9.2", 3, unexpected_when, "OTHERWISE has no corresponding SELECT"), 9},
        ErrorCase{"SELECT without END", "select\n  when 1 then nop\n",
                  error("14.2", 1, "Incomplete DO/SELECT/IF",
                        "SELECT instruction requires a matching END"),
                  14},
        ErrorCase{"END of a SELECT followed by a name", "select\n  when 1 then nop\nend x\n",
                  error("10.4", 3, unexpected_end,
                        "END corresponding to SELECT on line 1 must not have a symbol following; "
                        "found \"x\""),
                  10},
        ErrorCase{"WHEN value that is not 0 or 1", "select\n  when 'x' then nop\nend\n",
                  error("34.2", 2, not_logical,
                        "Value of expression following WHEN keyword must be exactly \"0\" or "
                        "\"1\"; found \"x\""),
                  34},
        ErrorCase{"SELECT whose first clause is no WHEN", "select\n  say 'x'\nend\n",
                  error("7.1", 2, "WHEN or OTHERWISE expected",
                        "SELECT on line 1 requires WHEN; found \"say\""),
                  7},
        ErrorCase{"END with neither DO nor SELECT", "say 1\nend\n",
                  error("10.1", 2, unexpected_end, "END has no corresponding DO or SELECT"), 10}),
    LabelName());

}  // namespace
}  // namespace qalpik_test
