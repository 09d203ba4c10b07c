/* WORDPOS of a missing word in a string of eight million words. */
s = copies('a ', 8000000)
do forever
  x = wordpos('b', s)
end
