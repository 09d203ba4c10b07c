/* COPIES of the null string a billion times, over and over. */
do forever
  x = copies('', 999999999)
end
