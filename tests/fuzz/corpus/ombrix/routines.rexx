say fact(6) count(1, , 3) twice(4)
call show 'a', 'b'
say result sigl
names = 'x s.'; x = 1; s.1 = 'one'
call share
say x s.1 value('S.1') value('x', 'new') x
call 'LENGTH' 'xyz'; say result
exit
fact: procedure
  arg n
  if n <= 1 then return 1
  return n * fact(n - 1)
count: return arg() arg(2, 'E') arg(3, 'O')
twice: procedure expose x
  return arg(1) * 2
show:
  say arg(1) arg(2)
  return arg()
share: procedure expose (names)
  x = x + 1; s.1 = 'uno'
  return
