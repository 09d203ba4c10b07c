/* Decimal arithmetic at the default nine digits: an addition of 1.1, a division by 7, a
   power and a remainder on each of n passes (default 100000). */
parse arg n
if n = '' then n = 100000
x = 0
y = 0
z = 0
do i = 1 to n
  x = x + 1.1
  y = y + i / 7
  z = (i // 10 + 0.5) ** 3 + x // 7
end
say x y z
