a = 'say 1; do i = 1 to 2; say i; end'
interpret a
interpret 'b = 3' ';' "c = b * 2"
interpret 'select; when c = 6 then say "six"; otherwise nop; end'
q = 'interpret "say 9"'
interpret q
interpret 'call sub 1, 2'
exit
sub: procedure expose c
  interpret 'say arg(1) arg(2) c'
  return
