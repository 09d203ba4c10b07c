/* host-check.rexx: checks a REXX interpreter's external-function services with the qalpik
   packages. It prints one line per check, "PASS name" or "FAIL name: what was seen", and
   ends with "N passed, N failed". What the packages themselves print cannot be seen from
   REXX: check-host compares the whole output with host-check.expected. */
passed = 0
failed = 0

say '-- registering each LoadFuncs entry point and calling it'
r = RxFuncAdd('Test1LoadFuncs', 'qalpik1', 'Test1LoadFuncs')
if r == 0 then do; passed = passed + 1; say 'PASS rxfuncadd-qalpik1'; end
else do; failed = failed + 1; say 'FAIL rxfuncadd-qalpik1: RXFUNCADD gave "'r'"'; end
r = RxFuncAdd('Test2LoadFuncs', 'qalpik2', 'Test2LoadFuncs')
if r == 0 then do; passed = passed + 1; say 'PASS rxfuncadd-qalpik2'; end
else do; failed = failed + 1; say 'FAIL rxfuncadd-qalpik2: RXFUNCADD gave "'r'"'; end
r = Test1LoadFuncs()
if r == 0 then do; passed = passed + 1; say 'PASS loadfuncs-qalpik1'; end
else do; failed = failed + 1; say 'FAIL loadfuncs-qalpik1: Test1LoadFuncs gave "'r'"'; end
r = Test2LoadFuncs()
if r == 0 then do; passed = passed + 1; say 'PASS loadfuncs-qalpik2'; end
else do; failed = failed + 1; say 'FAIL loadfuncs-qalpik2: Test2LoadFuncs gave "'r'"'; end

say '-- the functions LoadFuncs registered'
q = RxFuncQuery('Test1Function1') RxFuncQuery('Test1Function2') RxFuncQuery('Test1DropFuncs')
if q == '0 0 0' then do; passed = passed + 1; say 'PASS registered-qalpik1'; end
else do; failed = failed + 1; say 'FAIL registered-qalpik1: RXFUNCQUERY gave "'q'"'; end
q = RxFuncQuery('Test2Function1') RxFuncQuery('Test2Function2') RxFuncQuery('Test2DropFuncs')
if q == '0 0 0' then do; passed = passed + 1; say 'PASS registered-qalpik2'; end
else do; failed = failed + 1; say 'FAIL registered-qalpik2: RXFUNCQUERY gave "'q'"'; end
r = Test1LoadFuncs()
if r \== 0 then do; passed = passed + 1; say 'PASS loadfuncs-twice-qalpik1'; end
else do; failed = failed + 1; say 'FAIL loadfuncs-twice-qalpik1: a second LoadFuncs gave "0"'; end

say '-- arguments, result and stem, invoked in mixed case'
r = Test1Function1('Test1Function1', 'abc')
if r == 0 then do; passed = passed + 1; say 'PASS result-function1'; end
else do; failed = failed + 1; say 'FAIL result-function1: Test1Function1 gave "'r'"'; end
s = test1function1.0 test1function1.1 test1function1.2
if s == '2 Test1Function1 abc' then do; passed = passed + 1; say 'PASS stem-mixed-case'; end
else do; failed = failed + 1; say 'FAIL stem-mixed-case: TEST1FUNCTION1.0 to .2 hold "'s'"'; end

say '-- invoked through a quoted name'
r = 'Test2Function2'('Test2Function2', 'q')
if r == 0 then do; passed = passed + 1; say 'PASS result-quoted-name'; end
else do; failed = failed + 1; say 'FAIL result-quoted-name: Test2Function2 gave "'r'"'; end
s = test2function2.0 test2function2.1 test2function2.2
if s == '2 Test2Function2 q' then do; passed = passed + 1; say 'PASS stem-quoted-name'; end
else do; failed = failed + 1; say 'FAIL stem-quoted-name: TEST2FUNCTION2.0 to .2 hold "'s'"'; end

say '-- an empty argument'
call Test1Function2 'Test1Function2', ''
if result == 0 then do; passed = passed + 1; say 'PASS result-function2'; end
else do; failed = failed + 1; say 'FAIL result-function2: Test1Function2 gave "'result'"'; end
if test1function2.0 == 2 & test1function2.2 == '' then do
  passed = passed + 1; say 'PASS empty-argument'; end
else do
  failed = failed + 1
  say 'FAIL empty-argument: TEST1FUNCTION2.0 is "'test1function2.0'", .2 is "'test1function2.2'"'
end

say '-- an argument holding a NUL character'
x = 'a' || '00'x || 'b'
r = Test2Function1('Test2Function1', x)
if r == 0 & test2function1.2 == x then do; passed = passed + 1; say 'PASS nul-argument'; end
else do
  failed = failed + 1
  say 'FAIL nul-argument: TEST2FUNCTION1.2 holds' c2x(test2function1.2)'x, not 610062x'
end

say '-- an omitted argument'
/* An omitted argument reaches the package as a null string, which it passes on in its SET.
   SAA tells a null string from an empty one, and sound hosts read that SET either way: the
   variable is stored empty, or left uninitialised. Either is accepted and named on a line of
   its own; an earlier value must not survive. */
drop test1function2.
test1function2.2 = 'earlier'
r = Test1Function2('Test1Function2', , 'c')
s = test1function2.0 test1function2.1 test1function2.3
if s == '3 Test1Function2 c' & test1function2.2 == '' then do
  passed = passed + 1; say 'PASS omitted-argument'; say 'VARIANT omitted-argument: stored empty'
end
else if s == '3 Test1Function2 c' & test1function2.2 == 'TEST1FUNCTION2.2' then do
  passed = passed + 1; say 'PASS omitted-argument'; say 'VARIANT omitted-argument: left unset'
end
else do
  failed = failed + 1
  say 'FAIL omitted-argument: TEST1FUNCTION2.0 to .3 hold "'test1function2.0,
    test1function2.1 test1function2.2 test1function2.3'"'
end

say '-- no arguments'
drop test1function1.
r = Test1Function1()
if r == 0 & test1function1.0 == 0 then do; passed = passed + 1; say 'PASS no-arguments'; end
else do
  failed = failed + 1; say 'FAIL no-arguments: result "'r'", TEST1FUNCTION1.0 "'test1function1.0'"'
end

say '-- both packages side by side, each with a mismatching first argument'
r = Test1Function1('Test2Function1') Test2Function1('Test1Function1')
q = RxFuncQuery('Test1Function1') RxFuncQuery('Test2Function1')
if r == '0 0' & q == '0 0' then do; passed = passed + 1; say 'PASS side-by-side'; end
else do; failed = failed + 1; say 'FAIL side-by-side: results "'r'", RXFUNCQUERY "'q'"'; end

say '-- a module and an entry point that cannot be found'
/* Sound hosts look for them at RXFUNCADD, answering 40 or 50 and registering nothing, or
   register the name and refuse the first call; check-host checks that call with
   missing-call.rexx, since the error it raises stops the program. */
m = RxFuncAdd('QalpikNoModule', 'qalpik9', 'Test9Function1')
e = RxFuncAdd('QalpikNoEntry', 'qalpik1', 'Test1Function9')
q = RxFuncQuery('QalpikNoModule') RxFuncQuery('QalpikNoEntry')
if m e q == '40 50 1 1' then do
  passed = passed + 1; say 'PASS missing-routine'
  say 'VARIANT missing-routine: refused at registration'
end
else if m e q == '0 0 0 0' then do
  passed = passed + 1; say 'PASS missing-routine'
  say 'VARIANT missing-routine: refused at the first call'
  call RxFuncDrop 'QalpikNoModule'
  call RxFuncDrop 'QalpikNoEntry'
end
else do
  failed = failed + 1
  say 'FAIL missing-routine: RXFUNCADD gave "'m e'", RXFUNCQUERY "'q'"'
end

say '-- dropping and loading again'
r = Test1DropFuncs() Test2DropFuncs()
if r == '0 0' then do; passed = passed + 1; say 'PASS dropfuncs'; end
else do; failed = failed + 1; say 'FAIL dropfuncs: DropFuncs gave "'r'"'; end
q = RxFuncQuery('Test1Function1') RxFuncQuery('Test1Function2') RxFuncQuery('Test1DropFuncs'),
  RxFuncQuery('Test2Function1') RxFuncQuery('Test2Function2') RxFuncQuery('Test2DropFuncs')
if q == '1 1 1 1 1 1' then do; passed = passed + 1; say 'PASS dropped'; end
else do; failed = failed + 1; say 'FAIL dropped: RXFUNCQUERY gave "'q'"'; end
r = Test1LoadFuncs()
q = RxFuncQuery('Test1Function1') RxFuncQuery('Test1Function2') RxFuncQuery('Test1DropFuncs')
if r == 0 & q == '0 0 0' then do; passed = passed + 1; say 'PASS reload'; end
else do; failed = failed + 1; say 'FAIL reload: LoadFuncs gave "'r'", RXFUNCQUERY "'q'"'; end
call Test1DropFuncs

say passed 'passed,' failed 'failed'
exit failed > 0
