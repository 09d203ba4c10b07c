x = 'a' || '00'x
do i = 1 to 3 by 1
  if i // 2 = 0 then say i x; else nop
end i
s.1 = 7; drop s.
call length 'abc'
say result c2x('ff'x) 7/3 (1 = 1.0)
