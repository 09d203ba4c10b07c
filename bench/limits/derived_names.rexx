/* Compounds whose derived names are a 16 MB value taken many times. */
t = copies('x', 16000000)
do i = 1 to 1000
  s.t.t.i = 1
end
say 'assigned'
