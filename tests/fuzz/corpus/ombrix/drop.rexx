a = 1; b.1 = 2; b.x = 3; c = 'a b.1'
drop (c) b.
say symbol('a') symbol('b.1') b.x
list = 'v w'
call sub
exit
sub: procedure expose (list) b.1 z.
  v = 1; w = 2; z.3 = 4
  options 'anything'
  nop
  return
