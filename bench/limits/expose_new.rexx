/* A procedure that exposes ten million new names. */
list = ''
do i = 1 to 1000000
  list = list 'V'i
end
do level = 1 to 10
  call f
end
say 'exposed'
exit
f: procedure expose (list)
  return
