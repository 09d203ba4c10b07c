/* WORD over a string of n words (default 10000): every word in turn, or, with a second
   argument c, c words at places spread evenly over the string. */
parse arg n c
if n = '' then n = 10000
s = ''
do i = 1 to n
  s = s || 'w' || i || ' '
end
if c = '' then c = n
total = 0
do j = 1 to c
  total = total + length(word(s, (j * n + c - 1) % c))
end
say total
