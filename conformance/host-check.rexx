/* host-check.rexx: checks a REXX interpreter's external-function services with the qalpik
   packages. It prints one line per check, "PASS name" or "FAIL name: what was seen", and
   ends with "N passed, N failed". What the packages themselves print cannot be seen from
   REXX: check-host compares the whole output with host-check.expected. */
passed = 0
failed = 0

say '-- registering each LoadFuncs entry point and calling it'
r = RxFuncAdd('Test1LoadFuncs', 'qalpik1', 'Test1LoadFuncs')
call check 'rxfuncadd-qalpik1', r == 0, 'RXFUNCADD gave "'r'"'
r = RxFuncAdd('Test2LoadFuncs', 'qalpik2', 'Test2LoadFuncs')
call check 'rxfuncadd-qalpik2', r == 0, 'RXFUNCADD gave "'r'"'
r = Test1LoadFuncs()
call check 'loadfuncs-qalpik1', r == 0, 'Test1LoadFuncs gave "'r'"'
r = Test2LoadFuncs()
call check 'loadfuncs-qalpik2', r == 0, 'Test2LoadFuncs gave "'r'"'

say '-- the functions LoadFuncs registered'
q = RxFuncQuery('Test1Function1') RxFuncQuery('Test1Function2') RxFuncQuery('Test1DropFuncs')
call check 'registered-qalpik1', q == '0 0 0', 'RXFUNCQUERY gave "'q'"'
q = RxFuncQuery('Test2Function1') RxFuncQuery('Test2Function2') RxFuncQuery('Test2DropFuncs')
call check 'registered-qalpik2', q == '0 0 0', 'RXFUNCQUERY gave "'q'"'
r = Test1LoadFuncs()
call check 'loadfuncs-twice-qalpik1', r \== 0, 'a second LoadFuncs gave "0"'

say '-- arguments, result and stem, invoked in mixed case'
r = Test1Function1('Test1Function1', 'abc')
call check 'result-function1', r == 0, 'Test1Function1 gave "'r'"'
s = test1function1.0 test1function1.1 test1function1.2
call check 'stem-mixed-case', s == '2 Test1Function1 abc', 'TEST1FUNCTION1.0 to .2 hold "'s'"'

say '-- invoked through a quoted name'
r = 'Test2Function2'('Test2Function2', 'q')
call check 'result-quoted-name', r == 0, 'Test2Function2 gave "'r'"'
s = test2function2.0 test2function2.1 test2function2.2
call check 'stem-quoted-name', s == '2 Test2Function2 q', 'TEST2FUNCTION2.0 to .2 hold "'s'"'

say '-- an empty argument'
call Test1Function2 'Test1Function2', ''
call check 'result-function2', result == 0, 'Test1Function2 gave "'result'"'
call check 'empty-argument', test1function2.0 == 2 & test1function2.2 == '',,
  'TEST1FUNCTION2.0 is "'test1function2.0'", .2 is "'test1function2.2'"'

say '-- an argument holding a NUL character'
x = 'a' || '00'x || 'b'
r = Test2Function1('Test2Function1', x)
call check 'nul-argument', r == 0 & test2function1.2 == x,,
  'TEST2FUNCTION1.2 holds' c2x(test2function1.2)'x, not 610062x'

say '-- an omitted argument'
/* An omitted argument reaches the package as a null string, which it passes on in its SET.
   SAA tells a null string from an empty one, and sound hosts read that SET either way: the
   variable is stored empty, or left uninitialised. Either is accepted and named on a line of
   its own; an earlier value must not survive. */
drop test1function2.
test1function2.2 = 'earlier'
r = Test1Function2('Test1Function2', , 'c')
s = test1function2.0 test1function2.1 test1function2.3
reading = ''
if s == '3 Test1Function2 c' then select
  when test1function2.2 == '' then reading = 'stored empty'
  when test1function2.2 == 'TEST1FUNCTION2.2' then reading = 'left unset'
  otherwise nop
end
call variant 'omitted-argument', reading, 'TEST1FUNCTION2.0 to .3 hold "'test1function2.0,
  test1function2.1 test1function2.2 test1function2.3'"'

say '-- no arguments'
drop test1function1.
r = Test1Function1()
call check 'no-arguments', r == 0 & test1function1.0 == 0,,
  'result "'r'", TEST1FUNCTION1.0 "'test1function1.0'"'

say '-- both packages side by side, each with a mismatching first argument'
r = Test1Function1('Test2Function1') Test2Function1('Test1Function1')
q = RxFuncQuery('Test1Function1') RxFuncQuery('Test2Function1')
call check 'side-by-side', r == '0 0' & q == '0 0', 'results "'r'", RXFUNCQUERY "'q'"'

say '-- a module and an entry point that cannot be found'
/* Sound hosts look for them at RXFUNCADD, answering 40 or 50 and registering nothing, or
   register the name and refuse the first call; check-host checks that call with
   missing-call.rexx, since the error it raises stops the program. */
m = RxFuncAdd('QalpikNoModule', 'qalpik9', 'Test9Function1')
e = RxFuncAdd('QalpikNoEntry', 'qalpik1', 'Test1Function9')
q = RxFuncQuery('QalpikNoModule') RxFuncQuery('QalpikNoEntry')
select
  when m e q == '40 50 1 1' then reading = 'refused at registration'
  when m e q == '0 0 0 0' then do
    reading = 'refused at the first call'
    call RxFuncDrop 'QalpikNoModule'
    call RxFuncDrop 'QalpikNoEntry'
  end
  otherwise reading = ''
end
call variant 'missing-routine', reading, 'RXFUNCADD gave "'m e'", RXFUNCQUERY "'q'"'

say '-- dropping and loading again'
r = Test1DropFuncs() Test2DropFuncs()
call check 'dropfuncs', r == '0 0', 'DropFuncs gave "'r'"'
q = RxFuncQuery('Test1Function1') RxFuncQuery('Test1Function2') RxFuncQuery('Test1DropFuncs'),
  RxFuncQuery('Test2Function1') RxFuncQuery('Test2Function2') RxFuncQuery('Test2DropFuncs')
call check 'dropped', q == '1 1 1 1 1 1', 'RXFUNCQUERY gave "'q'"'
r = Test1LoadFuncs()
q = RxFuncQuery('Test1Function1') RxFuncQuery('Test1Function2') RxFuncQuery('Test1DropFuncs')
call check 'reload', r == 0 & q == '0 0 0', 'LoadFuncs gave "'r'", RXFUNCQUERY "'q'"'
call Test1DropFuncs

say passed 'passed,' failed 'failed'
exit failed > 0

/* Records a check: "PASS name" when it holds, else "FAIL name: " and what was seen. */
check: procedure expose passed failed
  parse arg name, holds, seen
  if holds then do
    passed = passed + 1
    say 'PASS' name
  end
  else do
    failed = failed + 1
    say 'FAIL' name':' seen
  end
  return

/* A check that sound hosts pass in more than one way: the reading seen is named on a line
   of its own; an empty one is a failure. */
variant: procedure expose passed failed
  parse arg name, reading, seen
  call check name, reading \== '', seen
  if reading \== '' then say 'VARIANT' name':' reading
  return
