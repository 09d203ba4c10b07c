/* Compound variables with tails that are names: n entries (default 100000), k = 'k'i and
   s.k = i, then each read back. */
parse arg n
if n = '' then n = 100000
do i = 1 to n
  k = 'k'i
  s.k = i
end
t = 0
do i = 1 to n
  k = 'k'i
  t = t + s.k
end
say t
