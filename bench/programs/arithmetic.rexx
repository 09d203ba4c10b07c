/* Whole-number arithmetic: a million iterations of an addition and a remainder. */
s = 0
do i = 1 to 1000000
  s = s + i // 3
end
say s
