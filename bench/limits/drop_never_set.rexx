/* Drops ten million never-set compounds of an assigned stem: each leaves an entry. */
s. = 0
do i = 1 to 10000000
  drop s.i
end
say 'all dropped'
