/* Storing and reading compound variables: a stem of a hundred thousand entries, written
   once and read back twice. */
do i = 1 to 100000
  a.i = i // 100
end
t = 0
do j = 1 to 2
  do i = 1 to 100000
    t = t + a.i
  end
end
say t
