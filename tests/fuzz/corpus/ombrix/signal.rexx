signal on syntax name bad
signal on novalue
call on error name err
x = 1
signal next
say 'skipped'
next: do i = 1 to 3
  if i = 2 then signal value 'OUT'
end
out: say condition('C') condition('I') condition('S') sigl
call on halt
call on notready name nr
signal off error
interpret 'y = 1 +'
exit
bad: say rc errortext(rc) condition('D')
interpret 'z = novar'
exit 0
novalue: say 'novalue' condition('D'); return
err: return
nr: return
