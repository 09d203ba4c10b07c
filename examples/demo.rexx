/* demo.rexx: loads both qalpik packages through their LoadFuncs entry points alone, calls
   their test functions, shows the stem variables each call sets, and drops them again.
   Runs under ombrix, and under any SAA REXX interpreter that finds libqalpik1.so and
   libqalpik2.so. */

say '== Registering each LoadFuncs entry point and calling it; each prints its build line'
call RxFuncAdd 'Test1LoadFuncs', 'qalpik1', 'Test1LoadFuncs'
call RxFuncAdd 'Test2LoadFuncs', 'qalpik2', 'Test2LoadFuncs'
say 'Test1LoadFuncs returned' Test1LoadFuncs()
say 'Test2LoadFuncs returned' Test2LoadFuncs()
say 'Test1Function1 registered (0 = yes):' RxFuncQuery('Test1Function1')
say 'Test2DropFuncs registered (0 = yes):' RxFuncQuery('Test2DropFuncs')

say
say '== Package 1, Function1: first argument is its own name, so both self-checks stay silent'
say 'Result:' Test1Function1('Test1Function1', 'abc')
call show 'TEST1FUNCTION1'

say
say '== Package 1, Function2: a mismatching first argument; (static) and (global) both report it'
call Test1Function2 'Test1Function1', 'x', ''
say 'Result:' result
call show 'TEST1FUNCTION2'

say
say '== Package 1, Function1 with no arguments: NAME.0 is 0, and both checks say so'
drop test1function1.
say 'Result:' Test1Function1()
call show 'TEST1FUNCTION1'

say
say '== Package 2, Function1: its lines are indented by three spaces'
say 'Result:' Test2Function1('Test2Function1', 'def', 'ghi')
call show 'TEST2FUNCTION1'

say
say '== Package 2, Function2: a mismatch; both lines come from qalpik2''s own routines'
say 'Result:' Test2Function2('test2function2', 'a' || '00'x || 'b')
call show 'TEST2FUNCTION2', 'hex'

say
say '== Package 2, Function2 with no arguments'
drop test2function2.
say 'Result:' Test2Function2()
call show 'TEST2FUNCTION2'

say
say '== Package 2, Function2 with a matching first argument'
say 'Result:' Test2Function2('Test2Function2')
call show 'TEST2FUNCTION2'

say
say '== Package 1, Function2 with a matching first argument and an omitted one'
drop test1function2.
say 'Result:' Test1Function2('Test1Function2', , 'z')
say 'TEST1FUNCTION2.0 =' test1function2.0
/* The omitted argument reaches the package as a null string, which it passes on in its SET
   of TEST1FUNCTION2.2; sound hosts store that variable empty or leave it uninitialised, so
   the demo shows only the entries that are the same under every host. */
say 'TEST1FUNCTION2.1 = "'test1function2.1'"'
say 'TEST1FUNCTION2.3 = "'test1function2.3'"'

say
say '== Package 2, Function1 with no arguments'
drop test2function1.
say 'Result:' Test2Function1()
call show 'TEST2FUNCTION1'

say
say '== Dropping both packages with their DropFuncs entry points'
say 'Test1DropFuncs returned' Test1DropFuncs()
say 'Test2DropFuncs returned' Test2DropFuncs()
say 'Test1Function1 registered (1 = no):' RxFuncQuery('Test1Function1')
say 'Test2Function2 registered (1 = no):' RxFuncQuery('Test2Function2')
say 'Test2DropFuncs registered (1 = no):' RxFuncQuery('Test2DropFuncs')
say 'Test1LoadFuncs stays registered (0 = yes):' RxFuncQuery('Test1LoadFuncs')
exit

/* Shows the stem a test function set, by the function's name: its count, then each entry;
   with 'hex', each entry's length and hexadecimal form instead, for entries holding
   characters a terminal does not show. */
show:
  parse arg stem, form
  say stem'.0 =' value(stem'.0')
  do i = 1 to value(stem'.0')
    entry = value(stem'.'i)
    if form = 'hex' then say stem'.'i 'holds' length(entry) 'characters, hex' c2x(entry)
    else say stem'.'i '= "'entry'"'
  end
  return
