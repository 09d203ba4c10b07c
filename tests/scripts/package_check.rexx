/* package_check.rexx: a package's test script as its author writes one for any REXX host:
   a check routine of its own, traps around the calls that must fail, arithmetic at more
   digits, the queue, a command, and a log written to a file and read back. Its argument is
   the log file's name; it exits with the number of checks that failed. */
parse arg log
signal on novalue name unset
numeric digits 20
passed = 0
failed = 0
call lineout log, 'package_check started'

/* The package registers its functions, which set a stem in the caller. */
call RxFuncAdd 'Test1LoadFuncs', 'qalpik1', 'Test1LoadFuncs'
call check 'registered', RxFuncQuery('Test1LoadFuncs') = 0
call Test1LoadFuncs
r = Test1Function1('Test1Function1', 'abc', 'de f')
call check 'result', r == 0
call check 'stem', test1function1.0 = 3 & test1function1.3 == 'de f'

/* A call the package refuses is Error 40; one of a missing entry point is Error 43. */
call RxFuncAdd 'Failing', 'pool_probe', 'Failing'
call RxFuncAdd 'Missing', 'pool_probe', 'NoSuchEntry'
call expect_error 'Failing', 40
call expect_error 'Missing', 43
call check 'the text of 40', errortext(40) == 'Incorrect call to routine'

/* Arithmetic at twenty digits, and INTERPRET. */
call check 'digits', 2**64 = 18446744073709551616 & digits() = 20
call check 'division', 1/3 == '0.33333333333333333333'
interpret 'sum = 0; do i = 1 to 10; sum = sum + i; end'
call check 'interpret', sum = 55
call check 'novalue', novalue_trapped()

/* The queue: PUSH goes in front, QUEUE behind. */
queue 'second'
push 'first'
call check 'queued', queued() = 2
pull a
parse pull b
call check 'queue order', a == 'FIRST' & b == 'second'

/* A command's return code. */
address system 'exit 3'
call check 'command rc', rc = 3

/* The date and time of this run, in forms that convert into each other. */
today = date('S')
call check 'date', date('S', date('B'), 'B') == today & length(date()) >= 10
parse value time() with hours ':' minutes ':' seconds
call check 'time', datatype(hours minutes seconds, 'W') = 0 & hours < 24
say 'ran on' date() 'at' time()

call lineout log, passed 'passed,' failed 'failed'
call lineout log
/* The log reads back as it was written. */
call check 'log', linein(log) == 'package_check started'
call lineout log
say passed 'passed,' failed 'failed'
exit failed

check: procedure expose passed failed log
  parse arg what, holds
  if holds then passed = passed + 1
  else do
    failed = failed + 1
    say 'FAIL' what
    call lineout log, 'FAIL' what
  end
  return

expect_error: procedure expose passed failed log
  parse arg routine, code
  signal on syntax name caught
  interpret 'call' routine "'x'"
  call check routine 'did not fail', 0
  return
caught:
  call check routine 'fails with' code, rc = code & condition('C') == 'SYNTAX'
  return

novalue_trapped: procedure
  signal on novalue name unset_here
  x = never_set
  return 0
unset_here:
  return condition('D') == 'NEVER_SET'

unset:
  say 'a variable was used unset on line' sigl':' condition('D')
  exit 99
