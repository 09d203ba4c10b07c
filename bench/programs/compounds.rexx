/* Compound variables with numeric tails: n entries (default 100000), s.i = i, then each
   read back. */
parse arg n
if n = '' then n = 100000
do i = 1 to n
  s.i = i
end
t = 0
do i = 1 to n
  t = t + s.i
end
say t
