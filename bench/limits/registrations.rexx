/* Registers a hundred functions, each naming a 16 MB module. */
m = copies('m', 16000000)
do i = 1 to 100 until r \= 0
  r = rxfuncadd('F'i, m, 'E')
end
say 'registration' i 'answered' r
